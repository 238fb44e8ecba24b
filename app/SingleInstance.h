#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>

class CAppDialog;

// One window per data folder: the running window listens on a local socket of the
// user's own, named after the data folder, and a second start asks it to come to
// the front instead of opening a window that would overwrite its lists.

// The socket's name for dataFolder: in the user's runtime folder when there is one.
QString InstanceServerName(const QString& dataFolder);

class CInstanceServer : public QObject {
    Q_OBJECT
public:
    // Listens on name; a socket left by a window that died is replaced, so call
    // this only while holding the data folder's lock.
    bool Listen(const QString& name);

signals:
    // A second start asked for the window.
    void Activate();

private:
    QLocalServer m_server;
};

// Asks the window listening on name to come to the front, trying for up to
// timeoutMs while it may still be starting; false when none answered.
bool ActivateRunningInstance(const QString& name, int timeoutMs);

// Shows the window in front, from the tray or the taskbar too.
void BringToFront(CAppDialog& dialog);
