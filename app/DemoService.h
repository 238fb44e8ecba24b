#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// `quenbrook --demo`: a first try without the internet. Starts the offline suggestion
// service on a free local port, gives the program a settings and data folder of its own
// (so the user's own lists and settings stay untouched) and points every source at the
// service. Ends the service when it goes.
class CDemoService {
public:
    CDemoService();
    ~CDemoService();

    // Before anything reads a setting or the data folder: false, and why, when the service
    // could not be started.
    bool Start(QString* problem);
    int Port() const { return m_port; }
    QString Home() const { return m_home.path(); }

    // The service's program: beside this one (installed), or in the build tree's tools folder.
    static QString ServiceProgram();
    // Points every source of the sources table at 127.0.0.1:port and asks them all.
    static void PointSourcesAt(int port);

private:
    QTemporaryDir m_home;
    QProcess m_service;
    int m_port = 0;
};
