#include "app/MainMenus.h"

#include <QMenu>

namespace {
void AddCommand(QMenu* menu, const QString& text, int command)
{
    QAction* action = menu->addAction(text);
    action->setData(command);
}

void AddOpenInBrowser(QMenu* menu)
{
    QMenu* open = menu->addMenu(QStringLiteral("Open in Browser"));
    AddCommand(open, QStringLiteral("Google"), ID_OPEN_GOOGLE);
    AddCommand(open, QStringLiteral("Yahoo"), ID_OPEN_YAHOO);
    AddCommand(open, QStringLiteral("Bing"), ID_OPEN_BING);
}

// The texts are the menus' own, their spellings included; "&&" shows one "&".
void FillKeywordsMenu(QMenu* menu)
{
    menu->setTitle(QStringLiteral("KEYWORDS"));
    QMenu* copy = menu->addMenu(QStringLiteral("Copy To Clipboard"));
    AddCommand(copy, QStringLiteral("All Keywords"), ID_COPY_ALL_KEYWORDS);
    AddCommand(copy, QStringLiteral("Selected Keywords"), ID_COPY_SELECTED_KEYWORDS);
    copy->addSeparator();
    AddCommand(copy, QStringLiteral("All Rows"), ID_COPY_ALL_ROWS);
    AddCommand(copy, QStringLiteral("Selected Rows"), ID_COPY_SELECTED_ROWS);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Select All"), ID_SELECT_ALL);
    AddCommand(menu, QStringLiteral("Unselect All"), ID_UNSELECT_ALL);
    AddCommand(menu, QStringLiteral("Invert Selection"), ID_INVERT_SELECTION);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Export Selected To My Keywords)"), ID_EXPORT_TO_MY_KEYWORDS);
    menu->addSeparator();
    AddOpenInBrowser(menu);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Colors && Fonts..."), ID_COLORS_AND_FONTS);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Analyze Keyword"), ID_ANALYZE_KEYWORD);
}

void FillMyKeywordsMenu(QMenu* menu)
{
    menu->setTitle(QStringLiteral("KEYWORDS"));
    QMenu* copy = menu->addMenu(QStringLiteral("Copy"));
    AddCommand(copy, QStringLiteral("All Keywords"), ID_COPY_ALL_KEYWORDS);
    AddCommand(copy, QStringLiteral("Selected Keywords"), ID_COPY_SELECTED_KEYWORDS);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Select ALl Rows"), ID_SELECT_ALL);
    AddCommand(menu, QStringLiteral("Unselect All Rows"), ID_UNSELECT_ALL);
    AddCommand(menu, QStringLiteral("Invert Selection"), ID_INVERT_SELECTION);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Delete Selected"), ID_DELETE_SELECTED);
    menu->addSeparator();
    AddOpenInBrowser(menu);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Colors && Fonts..."), ID_COLORS_AND_FONTS);
}

void FillExportMenu(QMenu* menu)
{
    menu->setTitle(QStringLiteral("EXPORT"));
    AddCommand(menu, QStringLiteral("To Text File"), ID_EXPORT_TEXT_FILE);
    AddCommand(menu, QStringLiteral("To My Keywords"), ID_EXPORT_TO_MY_KEYWORDS);
    AddCommand(menu, QStringLiteral("Selected (| - Seperator)"), ID_EXPORT_BAR_LIST);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Selected To CSV File"), ID_EXPORT_CSV_FILE);
    AddCommand(menu, QStringLiteral("All Columns To CSV File"), ID_EXPORT_ALL_COLUMNS_CSV);
}
}

QMenu* LoadMenu(int menuId, QWidget* parent)
{
    void (*fill)(QMenu*) = nullptr;
    switch (menuId) {
    case IDR_KEYWORDS: fill = FillKeywordsMenu; break;
    case IDR_MY_KEYWORDS: fill = FillMyKeywordsMenu; break;
    case IDR_EXPORT: fill = FillExportMenu; break;
    default: return nullptr;
    }
    auto* menu = new QMenu(parent);
    fill(menu);
    return menu;
}

QAction* FindMenuCommand(const QMenu* menu, int command)
{
    for (QAction* action : menu->actions()) {
        if (const QMenu* sub = action->menu()) {
            if (QAction* found = FindMenuCommand(sub, command))
                return found;
        } else if (!action->isSeparator() && action->data().toInt() == command) {
            return action;
        }
    }
    return nullptr;
}
