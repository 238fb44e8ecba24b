/*
 * Builds the context menus of the two lists and the Export menu, and finds entries in them by
 * command number. LoadMenu picks the fill function for a menu number, and that function adds
 * entries through AddCommand, which keeps each command number in data(). No entry is connected to
 * anything here: whoever loads a menu has to act on the number of the chosen entry.
 */
#include "app/MainMenus.h"

#include <QMenu>

namespace {
void AddCommand(QMenu* menu, const QString& text, int command)
{
    QAction* action = menu->addAction(text);
    action->setData(command);
}

// Both lists' menus share this submenu; it belongs to the menu it is added to and is destroyed
// with it.
void AddOpenInBrowser(QMenu* menu)
{
    QMenu* open = menu->addMenu(QStringLiteral("Open in Browser"));
    AddCommand(open, QStringLiteral("Google"), kOpenGoogle);
    AddCommand(open, QStringLiteral("Yahoo"), kOpenYahoo);
    AddCommand(open, QStringLiteral("Bing"), kOpenBing);
}

// The texts are the menus' own, their spellings included; "&&" shows one "&".
void FillKeywordsMenu(QMenu* menu)
{
    menu->setTitle(QStringLiteral("KEYWORDS"));
    QMenu* copy = menu->addMenu(QStringLiteral("Copy To Clipboard"));
    AddCommand(copy, QStringLiteral("All Keywords"), kCopyAllKeywords);
    AddCommand(copy, QStringLiteral("Selected Keywords"), kCopySelectedKeywords);
    copy->addSeparator();
    AddCommand(copy, QStringLiteral("All Rows"), kCopyAllRows);
    AddCommand(copy, QStringLiteral("Selected Rows"), kCopySelectedRows);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Select All"), kSelectAll);
    AddCommand(menu, QStringLiteral("Unselect All"), kUnselectAll);
    AddCommand(menu, QStringLiteral("Invert Selection"), kInvertSelection);
    AddCommand(menu, QStringLiteral("Delete Selected"), kDeleteSelected);
    menu->addSeparator();
    // Sends the same number as "To My Keywords" in the Export menu, so a handler that gets only
    // the number cannot tell which entry was chosen.
    AddCommand(menu, QStringLiteral("Export Selected To My Keywords"), kExportToMyKeywords);
    menu->addSeparator();
    AddOpenInBrowser(menu);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Colors && Fonts..."), kColorsAndFonts);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Analyze Keyword"), kAnalyzeKeyword);
}

// Unlike the results list's menu, this one has no row copies, no export to My Keywords and no
// "Analyze Keyword".
void FillMyKeywordsMenu(QMenu* menu)
{
    menu->setTitle(QStringLiteral("KEYWORDS"));
    // The same commands carry the same texts in both lists' menus.
    QMenu* copy = menu->addMenu(QStringLiteral("Copy To Clipboard"));
    AddCommand(copy, QStringLiteral("All Keywords"), kCopyAllKeywords);
    AddCommand(copy, QStringLiteral("Selected Keywords"), kCopySelectedKeywords);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Select All"), kSelectAll);
    AddCommand(menu, QStringLiteral("Unselect All"), kUnselectAll);
    AddCommand(menu, QStringLiteral("Invert Selection"), kInvertSelection);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Delete Selected"), kDeleteSelected);
    menu->addSeparator();
    AddOpenInBrowser(menu);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Colors && Fonts..."), kColorsAndFonts);
}

void FillExportMenu(QMenu* menu)
{
    menu->setTitle(QStringLiteral("EXPORT"));
    AddCommand(menu, QStringLiteral("To Text File"), kExportTextFile);
    AddCommand(menu, QStringLiteral("To My Keywords"), kExportToMyKeywords);
    AddCommand(menu, QStringLiteral("Selected (| - Separator)"), kExportBarList);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Selected To CSV File"), kExportCsvFile);
    AddCommand(menu, QStringLiteral("CSV (UTF-8)"), kExportCsvUtf8);
    AddCommand(menu, QStringLiteral("All Columns To CSV File"), kExportAllColumnsCsv);
}
}

QMenu* LoadMenu(int menuId, QWidget* parent)
{
    // The number is checked before a menu is made, so an unknown one gives null with nothing
    // allocated: 130 picks FillMyKeywordsMenu, 132 picks nothing.
    void (*fill)(QMenu*) = nullptr;
    switch (menuId) {
    case kKeywordsMenu: fill = FillKeywordsMenu; break;
    case kMyKeywordsMenu: fill = FillMyKeywordsMenu; break;
    case kExportMenu: fill = FillExportMenu; break;
    default: return nullptr;
    }
    auto* menu = new QMenu(parent);
    fill(menu);
    return menu;
}

// Searches depth first in menu order. For kOpenBing (1023) in the results list's menu it finds no
// match inside "Copy To Clipboard", passes the plain entries and then finds it inside "Open in
// Browser". The entry that opens a submenu is never returned itself. Separators are left out
// because their empty data reads as 0 and would match a search for 0.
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
