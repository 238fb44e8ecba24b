#pragma once
#include <QByteArray>
#include <QString>

// An address split the way a browser reads it: nothing after the server is
// encoded or decoded.
struct CHttpUrlParts {
    QString scheme;    // in lower case
    QString server;    // as written (an IPv6 address keeps its brackets)
    int port = 0;      // the explicit port, else the scheme's default (0 when unknown)
    bool hasPort = false;
    QString object;    // path with query, at least "/"
};

// False when the address has no scheme, no server or a port that is no port.
bool SplitHttpUrl(const QString& address, CHttpUrlParts& parts);

// The bytes of the request line's target: the object in UTF-8 with the bytes
// that a request line cannot carry (controls, space, non-ASCII) percent-encoded
// and everything else, "%" and "+" included, as it stands.
QByteArray RequestTargetOf(const QString& object);
