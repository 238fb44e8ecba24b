#pragma once
#include <QByteArray>
#include <QString>

// The secure-transfer request flag, and how many redirects a job follows.
inline constexpr quint32 kHttpFlagSecure = 0x00800000u;
inline constexpr int kMaxRedirects = 20;

// An address split the way a browser reads it: nothing after the server is
// encoded or decoded.
struct SHttpUrlParts {
    QString scheme;   // in lower case
    QString server;   // as written (an IPv6 address keeps its brackets)
    int port = 0;     // the explicit port, else the scheme's default (0 when unknown)
    bool hasPort = false;
    QString object;   // path with query, at least "/"
};

// False when the address has no scheme, no server or a port that is no port.
bool SplitHttpUrl(const QString& address, SHttpUrlParts& parts);

// The bytes of the request line's target: the object in UTF-8 with the bytes
// that a request line cannot carry (controls, space, non-ASCII) percent-encoded
// and everything else, "%" and "+" included, as it stands.
QByteArray RequestTargetOf(const QString& object);

// After a redirect answer to url (split into parts) with the header block
// headers: sets url to the next address and the secure flag of flags to its
// scheme and counts the redirect; or gives false and the job's error text.
bool FollowRedirect(const QString& headers, const SHttpUrlParts& parts, QString& url, quint32& flags, int& redirects,
                    QString& error);
