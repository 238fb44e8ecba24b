/*
 * Tells whether a service's reply is a refusal and works out how long to pause. IsRefusal looks at
 * the status first, then, for the services on Google's suggestion host, at the redirects and last
 * at the page itself. RetryAfterMs reads the pause from the reply's headers, as seconds or as a
 * date, and DefaultPauseMs derives one from the number of refusals alone. Both keep the pause
 * within kLongestPauseMs.
 */
#include "engine/Refusals.h"

#include "text/AsciiCase.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

namespace {
constexpr qsizetype kShortPageBytes = 4096;

bool IsSorryAddress(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid())
        return false;
    // The path excludes the query, so an address that carries "/sorry/" only in a parameter does
    // not match.
    return url.path().startsWith(QLatin1String("/sorry/")) || StartsWithNoCase(url.host(), QStringLiteral("sorry."));
}

bool IsShortHtmlRefusal(const QString& content, const QString& headers)
{
    // The limit is in UTF-8 bytes, not characters, and a page of exactly 4096 bytes is already too
    // long.
    if (content.toUtf8().size() >= kShortPageBytes)
        return false;
    const bool html = ContainsNoCase(content, QStringLiteral("<html"))
        || ContainsNoCase(HeaderValue(headers, QStringLiteral("Content-Type")), QStringLiteral("html"));
    // Both signs are required: a reply that contains one of these texts but is not HTML is no
    // refusal.
    return html
        && (content.contains(QLatin1String("/sorry/index")) || content.contains(QLatin1String("id=\"captcha-form\"")));
}

int MonthNumber(const QString& name)
{
    static const QStringList kMonths{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                     QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                     QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                     QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // An unknown name gives -1 + 1 = 0, a month QDate finds invalid, so the caller rejects the
    // date without a check of its own. Letter case matters here.
    return int(kMonths.indexOf(name)) + 1;
}

// The three date forms HTTP allows: IMF-fixdate, and the obsolete RFC 850 and asctime forms.
std::optional<qint64> HttpDateEpochMs(const QString& text)
{
    static const QRegularExpression kFixdate(
        QStringLiteral("^[A-Za-z]{3}, (\\d{2}) ([A-Za-z]{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression kRfc850(
        QStringLiteral("^[A-Za-z]{6,9}, (\\d{2})-([A-Za-z]{3})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression kAsctime(
        QStringLiteral("^[A-Za-z]{3} ([A-Za-z]{3}) +(\\d{1,2}) (\\d{2}):(\\d{2}):(\\d{2}) (\\d{4})$"));
    int day = 0, month = 0, year = 0;
    QRegularExpressionMatch m = kFixdate.match(text);
    // The capture group of the hour, with minute and second in the next two. It is 4 in the first
    // two forms and 3 in asctime, where the year comes last.
    int timeAt = 4;
    if (m.hasMatch()) {
        day = m.captured(1).toInt();
        month = MonthNumber(m.captured(2));
        year = m.captured(3).toInt();
    } else if ((m = kRfc850.match(text)).hasMatch()) {
        day = m.captured(1).toInt();
        month = MonthNumber(m.captured(2));
        const int yy = m.captured(3).toInt();
        // Two-digit years turn at 70: "69" is 2069 and "70" is 1970.
        year = yy < 70 ? 2000 + yy : 1900 + yy;
    } else if ((m = kAsctime.match(text)).hasMatch()) {
        month = MonthNumber(m.captured(1));
        day = m.captured(2).toInt();
        year = m.captured(6).toInt();
        timeAt = 3;
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(m.captured(timeAt).toInt(), m.captured(timeAt + 1).toInt(), m.captured(timeAt + 2).toInt());
    // The patterns check only the shape, so 31 Feb or an hour of 25 gets this far and is turned
    // down here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}
}   // namespace

QString HeaderValue(const QString& headers, const QString& name)
{
    const QString prefix = name + QLatin1Char(':');
    for (const QString& line : headers.split(QLatin1String("\r\n"))) {
        // The colon belongs to the prefix, so a longer header name that merely begins with name
        // does not match. The first matching line wins, and a header with a blank value looks the
        // same as a missing one.
        if (StartsWithNoCase(line, prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return QString();
}

bool IsRefusal(EHarvestService service, const QString& content, bool success, const SLookupReply& reply)
{
    // 403 is how today's services turn away a caller they take for a robot; DuckDuckGo
    // answers 202 with no suggestions instead. Both lift after a while, as 429 does.
    if (reply.status == 429 || reply.status == 503 || reply.status == 403)
        return true;
    if (service == EHarvestService::kDuckDuckGo && reply.status == 202)
        return true;
    // YouTube is answered by Google's suggestion host, which refuses in Google's ways.
    if (service != EHarvestService::kGoogle && service != EHarvestService::kYouTube)
        return false;
    // Checked before success, so a redirect to such an address counts even when the lookup itself
    // failed; the content is judged only after a success.
    for (const QString& location : reply.redirects)
        if (IsSorryAddress(location))
            return true;
    if (!success)
        return false;
    return IsGoogleBlockPage(content) || IsShortHtmlRefusal(content, reply.headers);
}

std::optional<qint64> RetryAfterMs(const QString& headers, qint64 nowEpochMs)
{
    const QString value = HeaderValue(headers, QStringLiteral("Retry-After"));
    if (value.isEmpty())
        return std::nullopt;
    bool digits = true;
    // A sign or a decimal point makes the value no number; "-5" then fails as a date too and gives
    // no pause.
    for (const QChar c : value)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits) {
        // Anything longer than an hour is an hour, however many digits it has.
        if (value.size() > 7)
            return kLongestPauseMs;
        // At most seven digits get here, so the product stays below 10,000,000,000 and fits in
        // qint64; "120" becomes 120000 before the cap.
        return qMin(value.toLongLong() * 1000, kLongestPauseMs);
    }
    const std::optional<qint64> when = HttpDateEpochMs(value);
    if (!when)
        return std::nullopt;
    // A date already past gives 0 rather than a negative pause.
    return qBound<qint64>(0, *when - nowEpochMs, kLongestPauseMs);
}

qint64 DefaultPauseMs(int refusalNumber)
{
    qint64 pause = kFirstPauseMs;
    // Refusal 1 gives kFirstPauseMs, 2 twice that and 3 four times, up to the cap; numbers below 1
    // count as 1. Stopping once the cap is reached keeps a large refusalNumber from overflowing
    // pause, and qMin trims a last doubling that went past it.
    for (int i = 1; i < refusalNumber && pause < kLongestPauseMs; ++i)
        pause *= 2;
    return qMin(pause, kLongestPauseMs);
}
