#pragma once
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

// What the save-file dialog is asked for.
struct SSaveFileRequest {
    QString initialPath;        // a folder followed by "*." and the extension, or by a proposed file name
    QString defaultExtension;   // added to a name typed without one
    QString filter;             // pairs of description and pattern separated by "|", as "Text Files (*.txt)|*.txt||"
    QString title;
};

// The questions and messages with which the main window's commands wait for the
// user: the save-file dialog, the Yes/No/Cancel question, the stop message and
// popup menus. Tests put a stand-in in their place that answers at once.
class CUserPrompts {
public:
    virtual ~CUserPrompts() = default;
    // The chosen full path; empty when the user cancels. An existing file is
    // replaced only after the user confirmed it.
    virtual QString AskSaveFileName(QWidget* parent, const SSaveFileRequest& request);
    // QMessageBox::Yes, No or Cancel; Enter gives defaultButton.
    virtual QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text,
                                                       QMessageBox::StandardButton defaultButton);
    // QMessageBox::Yes or No.
    virtual QMessageBox::StandardButton AskYesNo(QWidget* parent, const QString& text);
    // A question answered by one of the buttons, named in their order; the index
    // of the chosen one. Escape or closing the box chooses the last.
    virtual int AskChoice(QWidget* parent, const QString& text, const QStringList& buttons);
    // One of items, chosen from a list (the first is preselected); its index, or -1 when the
    // user cancels.
    virtual int ChooseItem(QWidget* parent, const QString& text, const QStringList& items);
    // A message with the stop icon.
    virtual void ShowStopMessage(QWidget* parent, const QString& text);
    // Shows menu with its top-left corner at a screen point; the chosen entry, or null.
    virtual QAction* PopupMenu(QMenu* menu, const QPoint& screenPoint);

    // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" in the file dialog's own form.
    static QString FileDialogFilter(const QString& filter);
};

// The prompts that talk to the user.
CUserPrompts& DesktopUserPrompts();
