/*
 * Splits an address into its parts, encodes the path for the request line and works out where a
 * redirect leads. The functions keep no state and answer through their reference parameters. The
 * parts given to FollowRedirect must come from splitting the address just requested, because a
 * relative location is completed from them.
 */
#include "http/HttpUrl.h"

#include "text/AsciiCase.h"

bool SplitHttpUrl(const QString& address, SHttpUrlParts& parts)
{
    const qsizetype schemeEnd = address.indexOf(QLatin1String("://"));
    // Refuses both a missing "://" and an empty scheme, as in "://host".
    if (schemeEnd <= 0)
        return false;
    const QString scheme = AsciiLower(address.left(schemeEnd));
    for (QChar c : scheme)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.')
            return false;

    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = address.size();
    for (qsizetype i = authorityStart; i < address.size(); ++i) {
        const char16_t c = address[i].unicode();
        if (c == u'/' || c == u'?' || c == u'#') {
            authorityEnd = i;
            break;
        }
    }
    QString authority = address.mid(authorityStart, authorityEnd - authorityStart);
    // The last @ counts, so a password that contains one is still removed whole: "u:p@q@host"
    // leaves "host".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0)
        authority = authority.mid(at + 1);   // no user name or password is used

    QString server = authority;
    QString portText;
    if (authority.startsWith(u'[')) {
        // An IPv6 address has colons of its own, so the port is looked for only behind the
        // bracket: "[::1]:8080" gives "[::1]" and 8080.
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return false;
        server = authority.left(close + 1);
        const QString rest = authority.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return false;
            portText = rest.mid(1);
        }
    } else {
        const qsizetype colon = authority.lastIndexOf(u':');
        if (colon >= 0) {
            server = authority.left(colon);
            portText = authority.mid(colon + 1);
        }
    }
    if (server.isEmpty() || server == QLatin1String("[]"))
        return false;
    // Keeps spaces and line breaks out of the address built from this name.
    for (QChar c : server)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return false;

    // Stays 0 for a scheme other than http or https that names no port.
    int port = 0;
    bool hasPort = false;
    if (!portText.isEmpty()) {
        // Five digits are enough for 65535 and cannot overflow toInt; 99999 passes here and fails
        // the range check.
        if (portText.size() > 5)
            return false;
        for (QChar c : portText)
            if (c < u'0' || c > u'9')
                return false;
        port = portText.toInt();
        if (port < 1 || port > 65535)
            return false;
        // Set only for a port written in the address. "host:" has an empty port text and gets the
        // default like "host".
        hasPort = true;
    } else if (scheme == QLatin1String("http")) {
        port = 80;
    } else if (scheme == QLatin1String("https")) {
        port = 443;
    }

    QString object = address.mid(authorityEnd);
    if (!object.startsWith(u'/'))
        object.prepend(u'/');

    parts.scheme = scheme;
    parts.server = server;
    parts.port = port;
    parts.hasPort = hasPort;
    parts.object = object;
    return true;
}

QByteArray RequestTargetOf(const QString& object)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = object.toUtf8();
    QByteArray target;
    target.reserve(utf8.size());
    for (char ch : utf8) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // give wrong table indexes.
        const auto b = static_cast<unsigned char>(ch);
        // A space becomes %20 and "ä" becomes %C3%A4. The percent sign itself passes, so escapes
        // already present are not encoded twice.
        if (b <= 0x20 || b >= 0x7F) {
            target += '%';
            target += kHex[b >> 4];
            target += kHex[b & 0xF];
        } else {
            target += ch;
        }
    }
    return target;
}

bool FollowRedirect(const QString& headers, const SHttpUrlParts& parts, QString& url, quint32& flags, int& redirects,
                    QString& error)
{
    qsizetype at = headers.indexOf(QLatin1String("Location: "));
    if (at < 0)
        at = headers.indexOf(QLatin1String("location: "));
    if (at < 0) {
        error = QStringLiteral("Site redirects with no new location");
        return false;
    }
    // Skips the 10 characters of "Location: ".
    const qsizetype start = at + 10;
    qsizetype end = headers.indexOf(QLatin1String("\r\n"), start);
    if (end < 0)
        end = headers.size();
    const QString location = headers.mid(start, end - start);
    // Catches a page that points to itself at once; longer circles end at the redirect limit.
    if (EqualsNoCase(location, url)) {
        error = QStringLiteral("Site redirects to same location");
        return false;
    }
    // Compared before counting, so exactly kMaxRedirects redirects are followed and the next one
    // fails.
    if (redirects >= kMaxRedirects) {
        error = QStringLiteral("Too many redirects");
        return false;
    }
    ++redirects;

    // An absolute location sets or clears the secure flag by its scheme; a relative one leaves it
    // as it was.
    url = location;
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        flags |= kHttpFlagSecure;
    else if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        flags &= ~kHttpFlagSecure;
    if (url.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return true;

    // Relative: on the same server and port, the scheme following the secure flag.
    QString next = (flags & kHttpFlagSecure) ? QStringLiteral("https://") : QStringLiteral("http://");
    next += parts.server;
    // A default port is left out, so the next split derives it again from the scheme.
    if (parts.hasPort)
        next += u':' + QString::number(parts.port);
    // Dropping the two dots keeps the slash: "../a" becomes "/a" directly after the server.
    if (location.startsWith(QLatin1String("../")))
        next += location.mid(2);
    else if (location.startsWith(u'/'))
        next += location;
    else
        next += parts.object + location;
    url = next;
    return true;
}
