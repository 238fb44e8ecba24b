#pragma once
#include <QMenuBar>

// What the menu bar acts on: the main window, or a stand-in in tests.
class IMainMenuTarget {
public:
    virtual ~IMainMenuTarget() = default;
    // Runs the command of an entry (a command id of CommandIds.h or MainMenus.h).
    virtual void RunMenuCommand(int id) = 0;
    virtual bool IsMenuCommandEnabled(int id) const = 0;
    virtual bool IsMenuCommandChecked(int id) const = 0;
};

// The main window's menu bar: File, Edit, View, Harvest and Help. Every entry sends a
// command the buttons, keys or context menus already send (its data() holds the id); the
// menus ask the target which entries are enabled or ticked each time they open.
class CMainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    CMainMenuBar(IMainMenuTarget& target, QWidget* parent);

    // The entry that sends command id, or null.
    QAction* CommandAction(int id) const;
    // Every entry that sends a command, in the order of the menus.
    QList<QAction*> CommandActions() const;

private:
    QMenu* AddMenu(const QString& title);
    QAction* AddCommand(QMenu* menu, const QString& text, int id, bool checkable = false);
    void UpdateStates(QMenu* menu);

    IMainMenuTarget& m_target;
};
