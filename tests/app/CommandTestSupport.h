/*
 * Test doubles that replace dialogs, popup menus, the browser and modal message boxes with
 * scripted replies and recordings. A test queues its answers, issues a command that asks through
 * the overridden methods, and then compares what was recorded. Queued answers are taken from the
 * front, so their order must match the order of the questions. The launcher installs itself
 * globally for its lifetime, and the catcher polls the application's active modal widget from a
 * timer.
 */
#pragma once
#include "app/MainMenus.h"
#include "app/UserPrompts.h"
#include "web/BrowserLauncher.h"

#include <QAction>
#include <QApplication>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Stand-ins for the user: save-file names, answers and menu choices given in advance,
// everything asked recorded.
class CFakePrompts : public CUserPrompts {
public:
    QString AskSaveFileName(QWidget*, const SSaveFileRequest& request) override
    {
        saveRequests.append(request);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    QMessageBox::StandardButton AskYesNoCancel(QWidget*, const QString& text,
                                               QMessageBox::StandardButton defaultButton) override
    {
        questions.append(text);
        defaults.append(defaultButton);
        return answer;
    }
    QMessageBox::StandardButton AskYesNo(QWidget*, const QString& text) override
    {
        questions.append(text);
        // A yes/no question has no Cancel button, so an answer of Cancel meant for AskYesNoCancel
        // counts as No here.
        return answer == QMessageBox::Cancel ? QMessageBox::No : answer;
    }
    int AskChoice(QWidget*, const QString& text, const QStringList& buttons) override
    {
        questions.append(text);
        choiceButtons.append(buttons);
        return choices.isEmpty() ? 0 : choices.takeFirst();
    }
    int ChooseItem(QWidget*, const QString& text, const QStringList& items) override
    {
        questions.append(text);
        itemLists.append(items);
        return itemChoices.isEmpty() ? -1 : itemChoices.takeFirst();
    }
    void ShowStopMessage(QWidget*, const QString& text) override { stopMessages.append(text); }
    QAction* PopupMenu(QMenu* menu, const QPoint& screenPoint) override
    {
        ++popups;
        popupPoint = screenPoint;
        // Without this the entries of an earlier popup would mix with those of the latest.
        grayed.clear();
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->isEnabled())
                grayed.append(action->data().toInt());
        // A menuChoice of 0 stands for a dismissed menu. The grayed list is not consulted, so a
        // test can pick a disabled entry.
        return menuChoice ? FindMenuCommand(menu, menuChoice) : nullptr;
    }

    QStringList saveAnswers;   // one per save dialog; none left cancels
    QList<SSaveFileRequest> saveRequests;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList questions;
    QList<QMessageBox::StandardButton> defaults;
    QList<int> choices;   // one per AskChoice; none left chooses the first button
    QList<QStringList> choiceButtons;
    QList<int> itemChoices;   // one per ChooseItem; none left cancels
    QList<QStringList> itemLists;
    QStringList stopMessages;
    int menuChoice = 0;
    int popups = 0;
    QPoint popupPoint;
    QList<int> grayed;
};

// Records the addresses instead of opening a browser.
class CRecordingLauncher : public CBrowserLauncher {
public:
    CRecordingLauncher() { SetBrowserLauncher(this); }
    // Unregisters before the object goes, so the global pointer does not outlive it.
    ~CRecordingLauncher() override { SetBrowserLauncher(nullptr); }
    bool OpenAddress(const QString& address) override
    {
        opened.append(address);
        return true;
    }
    void ShowMessage(const QString& text) override { messages.append(text); }

    QStringList opened;
    QStringList messages;
};

// While it lives, answers every message box that comes up (OK) and records its text.
class CMessageBoxCatcher {
public:
    CMessageBoxCatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null both when nothing modal is up and when the modal widget is
            // another kind of dialog; the tick then passes.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.append(box->text());
                box->accept();
            }
        });
        // A modal box runs its own event loop, so the timer keeps firing while the code that
        // opened the box is blocked.
        m_timer.start(5);
    }

    QStringList shown;

private:
    QTimer m_timer;
};
