#pragma once
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <QList>

#include <memory>
#include <optional>
#include <utility>

class CDataFolderLock;
class CUserPrompts;
class QWidget;

// `quenbrook --demo`: a first try without the internet. Starts the offline suggestion
// service on a free local port, gives the program a settings and data folder of its own
// (so the user's own lists and settings stay untouched) and points the sources at the
// service. The service ends with the demo, even when the demo is killed; a folder that a
// killed demo left is removed at the next start.
class CDemoService {
public:
    // The folder of a demo is made in the temporary folder under this name and six letters or digits.
    static constexpr char kFolderPrefix[] = "quenbrook-demo-";
    // Held in the folder while its demo runs; a folder without it is not a demo's.
    static constexpr char kMarkerName[] = "demo.lock";

    // serviceProgram: the offline service's program (by default the one ServiceProgram finds).
    explicit CDemoService(QString serviceProgram = ServiceProgram());
    ~CDemoService();

    // Before anything reads a setting or the data folder: false, and why, when the service
    // could not be started.
    bool Start(QString* problem);
    int Port() const { return m_port; }
    QString Home() const { return m_home.path(); }
    qint64 ServicePid() const { return m_service.processId(); }

    // The service's program: beside this one (installed), or in the build tree's tools folder.
    static QString ServiceProgram();
    // Points every source of the sources table at 127.0.0.1:port and ticks six of them, so
    // that the results grid reads (its Count and Strength included) at the window's first size.
    static void PointSourcesAt(int port);
    static const QStringList& DemoSources();

    // Removes the demo folders in tempFolder whose demo has ended: only real folders (no
    // links) of this user, named as a demo names them, holding a marker that no live demo
    // holds. The number removed.
    static int RemoveLeftFolders(const QString& tempFolder);

    // At the window's close, with the demo's rows rows: says that they go with the demo and
    // offers to keep them. True when the window may close. "Keep them" needs the user's own
    // data folder, which stays locked until KeepRowsIfAsked.
    bool AskAtClose(CUserPrompts& prompts, QWidget* window, int rows);
    // After the window has saved the demo's rows to the demo's folder: when the user chose to
    // keep them, adds them to the user's own results file (the rows the user has stay as they
    // are); message says how that went. False when they could not be added: the demo's folder
    // then stays, and message names it.
    bool KeepRowsIfAsked(QString* message);
    bool KeepAsked() const { return m_keep; }
    // The user's own data folder (as it is outside the demo, ending in "/"); empty, with the
    // reason, when it cannot be made.
    static QString UserDataFolder(QString* problem);

private:
    QString m_program;
    QTemporaryDir m_home;
    std::unique_ptr<QLockFile> m_marker;
    QProcess m_service;
    int m_port = 0;
    bool m_keep = false;
    QString m_userFolder;
    std::unique_ptr<CDataFolderLock> m_userLock;
};

// While one lives, the environment variables that the demo gave values of its own have the
// user's values again, so that a program the window starts (the browser, the manual's viewer)
// runs in the user's own environment. Outside the demo it changes nothing.
class CUserEnvironment {
public:
    CUserEnvironment();
    ~CUserEnvironment();
    CUserEnvironment(const CUserEnvironment&) = delete;
    CUserEnvironment& operator=(const CUserEnvironment&) = delete;

private:
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_demoValues;
};
