#include "app/WindowBrowserLauncher.h"

#include "app/DemoService.h"

#include <QApplication>
#include <QMessageBox>

bool CWindowBrowserLauncher::OpenAddress(const QString& address)
{
    const CUserEnvironment user;
    return CBrowserLauncher::OpenAddress(address);
}

void CWindowBrowserLauncher::ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // An address that no browser took is there to be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}
