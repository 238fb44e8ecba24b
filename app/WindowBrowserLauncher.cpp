#include "app/WindowBrowserLauncher.h"

#include <QApplication>
#include <QMessageBox>

void CWindowBrowserLauncher::ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // An address that no browser took is there to be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}
