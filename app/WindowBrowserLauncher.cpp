#include "app/WindowBrowserLauncher.h"

#include <QApplication>
#include <QMessageBox>

void CWindowBrowserLauncher::ShowMessage(const QString& text)
{
    QMessageBox::warning(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(), text);
}
