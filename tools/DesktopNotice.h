#pragma once
#include <QString>

// Shows a desktop notification (org.freedesktop.Notifications) when there is a
// session bus; without one (a server, a test) nothing happens. True when shown.
bool ShowDesktopNotice(const QString& summary, const QString& body);
