#include "app/QuenbrookApp.h"

#include "app/DemoService.h"
#include "app/MainCommands.h"
#include "app/QuenbrookDlg.h"
#include "app/SingleInstance.h"
#include "app/WindowBrowserLauncher.h"
#include "data/DataFolderLock.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SettingsStore.h"
#include "text/VendorTexts.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <curl/curl.h>

namespace {
// How long a second start waits for the running window to answer (it may be starting).
constexpr int kActivateWaitMs = 3000;

class CMessageBoxSink : public CMessageSink {
public:
    void ShowMessage(const QString& text) override
    {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Quenbrook"), text);
    }
};
}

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
    // What a killed demo left behind goes first.
    CDemoService::RemoveLeftFolders(QDir::tempPath());
    // A demo gets settings and lists of its own: before anything reads them, after the names that place them.
    std::unique_ptr<CDemoService> demo;
    if (QCoreApplication::arguments().contains(QStringLiteral("--demo"))) {
        demo = std::make_unique<CDemoService>();
        QString problem;
        if (!demo->Start(&problem)) {
            QMessageBox::critical(nullptr, QStringLiteral("Quenbrook"), problem);
            return 1;
        }
    }
    // The window may hide in the tray; the program ends when the main window ends, not when no window shows.
    QApplication::setQuitOnLastWindowClosed(false);
    // Messages about addresses that are not opened appear in message boxes.
    CWindowBrowserLauncher browser;
    SetBrowserLauncher(&browser);

    // One window per data folder: a second start brings the first to the front, and
    // a harvest of quenbrook-cli in progress keeps the window from starting.
    const QString folder = GetDataFolder();
    std::unique_ptr<CDataFolderLock> lock;
    CInstanceServer server;
    if (!folder.isEmpty()) {
        lock = std::make_unique<CDataFolderLock>(folder);
        const QString serverName = InstanceServerName(folder);
        if (!lock->TryLock()) {
            if (ActivateRunningInstance(serverName, kActivateWaitMs)) {
                SetBrowserLauncher(nullptr);
                return 0;
            }
            QMessageBox::warning(nullptr, QStringLiteral("Quenbrook"), lock->Problem());
            SetBrowserLauncher(nullptr);
            return 1;
        }
        server.Listen(serverName);
    }
    // Settings that cannot be written are said in a message box.
    CMessageBoxSink settingsSink;
    SetSettingsMessageSink(&settingsSink);

    m_dialog = std::make_unique<CQuenbrookDlg>();
    QObject::connect(m_dialog.get(), &QDialog::finished, qApp, [] { QCoreApplication::exit(0); });
    QObject::connect(&server, &CInstanceServer::Activate, m_dialog.get(), [this] { BringToFront(*m_dialog); });
    m_dialog->Initialize();
    if (demo) {
        m_dialog->setWindowTitle(m_dialog->windowTitle() + QStringLiteral(" Demo"));
        // The demo's rows go with it, unless the user keeps them.
        m_dialog->SetCloseQuestion([this, &demo] {
            return demo->AskAtClose(m_dialog->Commands().Prompts(), m_dialog.get(), m_dialog->Results().GetRowCount());
        });
    }
    m_dialog->show();
    const int code = QApplication::exec();
    // Destroying the window saves both lists and the keyword history.
    m_dialog.reset();
    if (demo) {
        QString kept;
        if (!demo->KeepRowsIfAsked(&kept))
            QMessageBox::warning(nullptr, QStringLiteral("Quenbrook"), kept);
        else if (!kept.isEmpty())
            QMessageBox::information(nullptr, QStringLiteral("Quenbrook"), kept);
    }
    QString problem;
    if (!FlushSettings(&problem))
        settingsSink.ShowMessage(problem);
    SetSettingsMessageSink(nullptr);
    SetBrowserLauncher(nullptr);
    return code;
}
