/*
 * Derives a socket name from the data folder, listens on it, and lets a second start knock there.
 * The connection itself is the whole message: the listener closes each socket without reading and
 * emits Activate, and the caller takes a successful connect as its answer.
 */
#include "app/SingleInstance.h"

#include "app/AppDialog.h"
#include "app/CommandIds.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

QString InstanceServerName(const QString& dataFolder)
{
    // The first 16 hex digits, 8 bytes of the hash, keep the name short and free of path
    // separators.
    const QString name = QStringLiteral("quenbrook-")
        + QString::fromLatin1(QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

bool CInstanceServer::Listen(const QString& name)
{
    // Must come before listen(), which fails on a leftover socket file.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            emit Activate();
        }
    });
    return m_server.listen(name);
}

bool ActivateRunningInstance(const QString& name, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Tries at least once, even with a timeout of 0.
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

void BringToFront(CAppDialog& dialog)
{
    if (dialog.InTray()) {
        dialog.OnCommand(kTrayRestore);
        return;
    }
    // Clears only the minimised bit, so a maximised window stays maximised.
    dialog.setWindowState(dialog.windowState() & ~Qt::WindowMinimized);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}
