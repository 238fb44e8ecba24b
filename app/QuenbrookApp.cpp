#include "app/QuenbrookApp.h"

#include "app/QuenbrookDlg.h"
#include "app/WindowBrowserLauncher.h"
#include "text/VendorTexts.h"

#include <QApplication>
#include <QMessageBox>

#include <curl/curl.h>

CQuenbrookApp::CQuenbrookApp() = default;
CQuenbrookApp::~CQuenbrookApp() = default;

int CQuenbrookApp::InitInstance()
{
    // The network library must be ready before any lookup thread starts.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        QMessageBox::critical(nullptr, QStringLiteral("Quenbrook"), QStringLiteral("Windows sockets init failed"));
        return 1;
    }
    // The settings live under the vendor's name.
    QCoreApplication::setOrganizationName(VendorName());
    QCoreApplication::setApplicationName(QStringLiteral("Quenbrook"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QB_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenbrook"));
    // The desktop pairs the window with its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(QB_APP_ID));
    // The window may hide in the tray; the program ends when the main window ends, not when no window shows.
    QApplication::setQuitOnLastWindowClosed(false);
    // Messages about addresses that are not opened appear in message boxes.
    CWindowBrowserLauncher browser;
    SetBrowserLauncher(&browser);

    m_dialog = std::make_unique<CQuenbrookDlg>();
    QObject::connect(m_dialog.get(), &QDialog::finished, qApp, [] { QCoreApplication::exit(0); });
    m_dialog->Initialize();
    m_dialog->show();
    const int code = QApplication::exec();
    // Destroying the window saves both lists and the keyword history.
    m_dialog.reset();
    SetBrowserLauncher(nullptr);
    return code;
}
