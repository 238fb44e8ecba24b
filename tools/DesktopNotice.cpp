/*
 * Sends one notification over the session bus and waits for the answer, giving false at the first
 * step that fails.
 */
#include "tools/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariantMap>

bool ShowDesktopNotice(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface notifications(QStringLiteral("org.freedesktop.Notifications"),
                                 QStringLiteral("/org/freedesktop/Notifications"),
                                 QStringLiteral("org.freedesktop.Notifications"), bus);
    if (!notifications.isValid())
        return false;
    // The casts fix the D-Bus types the method expects: 0 replaces no earlier notification, -1
    // leaves the display time to the server. A valid reply carries the notification's id.
    const QDBusReply<uint> reply
        = notifications.call(QStringLiteral("Notify"), QStringLiteral("Quenbrook"), uint(0), QStringLiteral("quenbrook"),
                             summary, body, QStringList(), QVariantMap(), int(-1));
    return reply.isValid();
}
