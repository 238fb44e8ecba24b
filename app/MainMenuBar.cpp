/*
 * Builds the main window's menu bar and turns each click into a command number handed to the
 * target; no command is carried out here. The constructor stores each entry's number in its
 * data(), and that number then serves to send the command, refresh the entry's state and find the
 * entry again. Separators and submenu titles carry no data, which is how the loops tell them from
 * commands. The bar keeps a plain reference to the target, so the target must outlive its use of
 * it.
 */
#include "app/MainMenuBar.h"

#include "app/CommandIds.h"
#include "app/MainMenus.h"

#include <QMenu>

CMainMenuBar::CMainMenuBar(IMainMenuTarget& target, QWidget* parent) : QMenuBar(parent), m_target(target)
{
    // The keys are the window's own shortcuts; the entries only show them.
    auto showKey = [](QAction* action, const QKeySequence& key) {
        action->setShortcut(key);
        // Qt treats one key on two shortcuts active in the same window as ambiguous and triggers
        // neither; the widget context keeps the entry's key out of the way of the window's own
        // shortcut.
        action->setShortcutContext(Qt::WidgetShortcut);
    };

    QMenu* file = AddMenu(QStringLiteral("&File"));
    // The "Export" button's own menu, so both stay the same.
    QMenu* exports = LoadMenu(kExportMenu, file);
    // Replaces the "EXPORT" title that LoadMenu gives the menu.
    exports->setTitle(QStringLiteral("&Export"));
    file->addMenu(exports);
    file->addSeparator();
    AddCommand(file, QStringLiteral("&Quit"), kAppExit);

    QMenu* edit = AddMenu(QStringLiteral("&Edit"));
    showKey(AddCommand(edit, QStringLiteral("&Undo"), kUndo), QKeySequence::Undo);
    edit->addSeparator();
    showKey(AddCommand(edit, QStringLiteral("&Copy"), kCopy), QKeySequence::Copy);
    showKey(AddCommand(edit, QStringLiteral("Select &All"), kSelectAll), QKeySequence::SelectAll);
    showKey(AddCommand(edit, QStringLiteral("&Delete Selected"), kDeleteSelected), QKeySequence::Delete);

    QMenu* view = AddMenu(QStringLiteral("&View"));
    AddCommand(view, QStringLiteral("&Columns..."), kChooseColumns);
    AddCommand(view, QStringLiteral("Show &Positions"), kShowPositions, true);
    AddCommand(view, QStringLiteral("Activity &Log"), kActivityLog);

    QMenu* harvest = AddMenu(QStringLiteral("&Harvest"));
    showKey(AddCommand(harvest, QStringLiteral("&Analyze"), kAnalyze), QKeySequence(Qt::Key_F5));
    AddCommand(harvest, QStringLiteral("Analyze &List..."), kAnalyzeList);
    showKey(AddCommand(harvest, QStringLiteral("&Stop"), kStop), QKeySequence(Qt::Key_Escape));
    AddCommand(harvest, QStringLiteral("&Resume Unfinished Run"), kResumeRun);
    harvest->addSeparator();
    AddCommand(harvest, QStringLiteral("Harvest &Options..."), kHarvestOptions);
    AddCommand(harvest, QStringLiteral("S&ettings..."), kSettings);

    QMenu* help = AddMenu(QStringLiteral("Hel&p"));
    showKey(AddCommand(help, QStringLiteral("&Manual"), kOpenManual), QKeySequence(Qt::Key_F1));
    AddCommand(help, QStringLiteral("&About..."), kAppAbout);

    // UpdateStates looks only at a menu's direct entries, so the Export submenu needs a connection
    // of its own.
    for (QMenu* menu : {file, exports, edit, view, harvest, help})
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateStates(menu); });
    // LoadMenu only stores the numbers, so the export entries are connected here. Those made by
    // AddCommand already are; connecting them again would run their command twice.
    for (QAction* export_ : exports->actions())
        if (export_->data().isValid())
            connect(export_, &QAction::triggered, this, [this, id = export_->data().toInt()] {
                m_target.RunMenuCommand(id);
            });
}

QMenu* CMainMenuBar::AddMenu(const QString& title)
{
    return addMenu(title);
}

QAction* CMainMenuBar::AddCommand(QMenu* menu, const QString& text, int id, bool checkable)
{
    QAction* action = menu->addAction(text);
    action->setData(id);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, id] { m_target.RunMenuCommand(id); });
    return action;
}

void CMainMenuBar::UpdateStates(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (!action->data().isValid())
            continue;
        const int id = action->data().toInt();
        action->setEnabled(m_target.IsMenuCommandEnabled(id));
        // Qt flips the tick by itself on a click; asking the target at each opening brings the two
        // back in line.
        if (action->isCheckable())
            action->setChecked(m_target.IsMenuCommandChecked(id));
    }
}

QList<QAction*> CMainMenuBar::CommandActions() const
{
    // Goes two levels down, to the entries of a submenu, which is as deep as the constructor
    // builds; entries of a third level would be missed.
    QList<QAction*> found;
    for (QAction* top : actions())
        if (QMenu* menu = top->menu())
            for (QAction* action : menu->actions()) {
                if (action->data().isValid())
                    found.append(action);
                if (QMenu* sub = action->menu())
                    for (QAction* inner : sub->actions())
                        if (inner->data().isValid())
                            found.append(inner);
            }
    return found;
}

QAction* CMainMenuBar::CommandAction(int id) const
{
    for (QAction* action : CommandActions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}
