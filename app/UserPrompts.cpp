#include "app/UserPrompts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

QString CUserPrompts::AskSaveFileName(QWidget* parent, const SSaveFileRequest& request)
{
    // The remembered entry is a folder with a wildcard; the dialog opens in the folder and
    // the filter shows the files of the extension.
    QFileDialog dialog(parent, request.title, QFileInfo(request.initialPath).path(), FileDialogFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultExtension);
    // A proposed name (the seed's) rather than the wildcard of the folder.
    const QString proposed = QFileInfo(request.initialPath).fileName();
    if (!proposed.contains(QLatin1Char('*')))
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QMessageBox::StandardButton CUserPrompts::AskYesNoCancel(QWidget* parent, const QString& text,
                                                         QMessageBox::StandardButton defaultButton)
{
    const QString title = parent ? parent->window()->windowTitle() : QString();
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 defaultButton);
}

QMessageBox::StandardButton CUserPrompts::AskYesNo(QWidget* parent, const QString& text)
{
    const QString title = parent ? parent->window()->windowTitle() : QString();
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

int CUserPrompts::AskChoice(QWidget* parent, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, parent ? parent->window()->windowTitle() : QString(), text,
                    QMessageBox::NoButton, parent);
    // Keeps the buttons in the caller's order, since the box may lay them out differently on each
    // desktop.
    QList<QAbstractButton*> added;
    for (const QString& caption : buttons)
        added.append(box.addButton(caption, QMessageBox::AcceptRole));
    if (!added.isEmpty()) {
        // Enter takes the first button and Escape the last.
        box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
        box.setEscapeButton(added.last());
    }
    box.exec();
    const qsizetype chosen = added.indexOf(box.clickedButton());
    // A button that is not in the list counts as the last one; with no captions at all the result
    // is -1.
    return int(chosen < 0 ? added.size() - 1 : chosen);
}

int CUserPrompts::ChooseItem(QWidget* parent, const QString& text, const QStringList& items)
{
    bool ok = false;
    const QString title = parent ? parent->window()->windowTitle() : QString();
    const QString chosen = QInputDialog::getItem(parent, title, text, items, 0, false, &ok);
    return ok ? int(items.indexOf(chosen)) : -1;
}

void CUserPrompts::ShowStopMessage(QWidget* parent, const QString& text)
{
    const QString title = parent ? parent->window()->windowTitle() : QString();
    QMessageBox::critical(parent, title, text);
}

QAction* CUserPrompts::PopupMenu(QMenu* menu, const QPoint& screenPoint)
{
    return menu->exec(screenPoint);
}

QString CUserPrompts::FileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // "Text Files (*.txt)|*.txt||" splits into four parts: the pair at 0 is taken, and the empty
    // description at 2 ends the loop. A description without a pattern is left out.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.isEmpty())
            break;
        // The file dialog reads the patterns from the parentheses of the description.
        filters.append(description.contains(QLatin1Char('(')) ? description
                                                              : QStringLiteral("%1 (%2)").arg(description, pattern));
    }
    return filters.join(QLatin1String(";;"));
}

CUserPrompts& DesktopUserPrompts()
{
    // Built on the first call and kept until the program exits; callers hold a reference and must
    // not delete it.
    static CUserPrompts prompts;
    return prompts;
}
