/*
 * Decides whether a service's reply is a refusal, and how long to wait after one. RefusalSignal
 * goes through the service's table of signals, and Matches tests the status, the redirects, a
 * header or the body, as the signal's kind demands. The wait comes from one of two functions that
 * do not call each other: RetryAfterMs reads it from the reply's headers, DefaultPauseMs derives
 * it from a count of refusals. No refusal is remembered here, so the caller has to keep that
 * count.
 */
#include "engine/Refusals.h"

#include "text/AsciiCase.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace {
constexpr qsizetype kShortPageBytes = 4096;

bool IsHtml(const QString& content, const QString& headers)
{
    // Either sign is enough, so a page sent without a Content-Type is still recognised by its
    // markup, and "text/html; charset=utf-8" counts by its header.
    return ContainsNoCase(content, QStringLiteral("<html"))
        || ContainsNoCase(HeaderValue(headers, QStringLiteral("Content-Type")), QStringLiteral("html"));
}

bool NamesCaptchaOrLimit(const QString& text)
{
    return ContainsNoCase(text, QStringLiteral("captcha")) || ContainsNoCase(text, QStringLiteral("limit"));
}

// Whether a member's name or any text below it names a captcha or a limit.
bool NamesCaptchaOrLimit(const QJsonValue& value)
{
    if (value.isString())
        return NamesCaptchaOrLimit(value.toString());
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray())
            if (NamesCaptchaOrLimit(v))
                return true;
    }
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (NamesCaptchaOrLimit(it.key()) || NamesCaptchaOrLimit(it.value()))
                return true;
    }
    // Numbers, booleans and null hold no text to search.
    return false;
}

// Qwant's error object: {"status":"error","data":{"error_code":24}} (its code for too many
// lookups), or one carrying a captcha's "url". An error object that names neither is an
// answer no format reads, one failed lookup.
bool IsRefusingErrorObject(const QString& content)
{
    // Text that is not JSON gives a null document with an empty object; the status test below then
    // sorts it out as no refusal.
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8());
    const QJsonObject top = doc.object();
    const QJsonValue status = top.value(QLatin1String("status"));
    if (!doc.isObject() || !status.isString() || status.toString() == QLatin1String("success"))
        return false;
    const QJsonValue data = top.value(QLatin1String("data"));
    // A missing or non-numeric error code reads as 0 and so cannot pass for 24. The search for a
    // captcha or limit covers the whole object, not just "data".
    return data.toObject().value(QLatin1String("error_code")).toInt() == 24 || NamesCaptchaOrLimit(QJsonValue(top));
}

bool AnyRedirect(const QStringList& redirects, bool (*test)(const QUrl&, const QString&), const QString& text)
{
    for (const QString& location : redirects) {
        const QUrl url(location);
        // A relative location such as "/a/b" is a valid URL with a path but no host, so a path
        // signal can match it while a host signal has nothing to compare.
        if (url.isValid() && test(url, text))
            return true;
    }
    return false;
}

bool Matches(const SRefusalSignal& signal, const QString& content, bool success, const SLookupReply& reply)
{
    using E = SRefusalSignal::EKind;
    // The text may be null, as kStatus and kErrorObject do not read it.
    const QString text = QString::fromLatin1(signal.text ? signal.text : "");
    switch (signal.kind) {
    case E::kStatus: return reply.status == signal.status;
    case E::kRedirectPath:
        // The lambda captures nothing, because AnyRedirect takes a plain function pointer; the
        // text is therefore handed through as an argument. Paths are compared with letter case,
        // hosts below without it.
        return AnyRedirect(
            reply.redirects, [](const QUrl& url, const QString& t) { return url.path().startsWith(t); }, text);
    case E::kRedirectHost:
        return AnyRedirect(
            reply.redirects, [](const QUrl& url, const QString& t) { return StartsWithNoCase(url.host(), t); },
            text);
    case E::kHeader: {
        // A null value means that the header is absent, which matches no signal, whatever value
        // the signal expects. A present header must equal that value as a whole, apart from letter
        // case.
        const QString value = HeaderValue(reply.headers, text);
        return !value.isNull() && EqualsNoCase(value, QString::fromLatin1(signal.value));
    }
    // The body kinds need a successful lookup, since after a failed one content is the error text
    // and not the service's answer.
    case E::kBody: return success && ContainsNoCase(content, text);
    case E::kHtmlBody: return success && IsHtml(content, reply.headers) && ContainsNoCase(content, text);
    case E::kShortHtmlBody:
        // Measured in UTF-8 bytes, not in QString's 16-bit units; a page of exactly 4096 bytes is
        // no longer short. The limit keeps a long page that merely contains the text from counting
        // as a refusal.
        return success && content.toUtf8().size() < kShortPageBytes && IsHtml(content, reply.headers)
            && ContainsNoCase(content, text);
    case E::kErrorObject: return success && IsRefusingErrorObject(content);
    }
    return false;
}

int MonthNumber(const QString& name)
{
    static const QStringList kMonths{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                     QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                     QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                     QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // An unknown name gives -1 + 1 = 0, a month that QDate rejects, so the caller ends up with no
    // date. "Dec" gives 12.
    return int(kMonths.indexOf(name)) + 1;
}

// The three date forms HTTP allows: IMF-fixdate, and the obsolete RFC 850 and asctime forms.
std::optional<qint64> HttpDateEpochMs(const QString& text)
{
    // The weekday is matched by its shape alone and is not checked against the date.
    static const QRegularExpression kFixdate(
        QStringLiteral("^[A-Za-z]{3}, (\\d{2}) ([A-Za-z]{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression kRfc850(
        QStringLiteral("^[A-Za-z]{6,9}, (\\d{2})-([A-Za-z]{3})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression kAsctime(
        QStringLiteral("^[A-Za-z]{3} ([A-Za-z]{3}) +(\\d{1,2}) (\\d{2}):(\\d{2}):(\\d{2}) (\\d{4})$"));
    int day = 0, month = 0, year = 0;
    QRegularExpressionMatch m = kFixdate.match(text);
    // The capture that holds the hour, with minute and second after it: 4 in the first two forms,
    // 3 in the asctime form, where the year comes last.
    int timeAt = 4;
    if (m.hasMatch()) {
        day = m.captured(1).toInt();
        month = MonthNumber(m.captured(2));
        year = m.captured(3).toInt();
    } else if ((m = kRfc850.match(text)).hasMatch()) {
        day = m.captured(1).toInt();
        month = MonthNumber(m.captured(2));
        const int yy = m.captured(3).toInt();
        // Two-digit years turn at 70: "69" is 2069, "70" is 1970.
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
    // The patterns check digits, not ranges: 30 Feb or second 60 gets this far and is turned away
    // here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}
}   // namespace

QString HeaderValue(const QString& headers, const QString& name)
{
    // The colon belongs to the prefix, so that "Retry-After" does not match a longer header name
    // that begins with it.
    const QString prefix = name + QLatin1Char(':');
    for (const QString& line : headers.split(QLatin1String("\r\n"))) {
        if (StartsWithNoCase(line, prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return QString();
}

const SRefusalSignal* RefusalSignal(EHarvestService service, const QString& content, bool success,
                                    const SLookupReply& reply)
{
    // The table's order decides which signal is reported when several match. The result points at
    // the table's own entry, not at a copy for the caller to free.
    for (const SRefusalSignal& signal : SuggestSource(service).refusals)
        if (Matches(signal, content, success, reply))
            return &signal;
    return nullptr;
}

bool IsRefusal(EHarvestService service, const QString& content, bool success, const SLookupReply& reply)
{
    return RefusalSignal(service, content, success, reply) != nullptr;
}

std::optional<qint64> RetryAfterMs(const QString& headers, qint64 nowEpochMs)
{
    const QString value = HeaderValue(headers, QStringLiteral("Retry-After"));
    if (value.isEmpty())
        return std::nullopt;
    bool digits = true;
    // ASCII digits only; "-5" or "1.5" goes on to the date forms, matches none and gives no wait.
    for (const QChar c : value)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits) {
        // Anything longer than an hour is an hour, however many digits it has.
        if (value.size() > 7)
            return kLongestPauseMs;
        // With at most seven digits the product stays far inside 64 bits. "120" gives 120000 ms,
        // "7200" is cut to 3600000 ms.
        return qMin(value.toLongLong() * 1000, kLongestPauseMs);
    }
    const std::optional<qint64> when = HttpDateEpochMs(value);
    if (!when)
        return std::nullopt;
    return qBound<qint64>(0, *when - nowEpochMs, kLongestPauseMs);
}

qint64 DefaultPauseMs(int refusalNumber)
{
    qint64 pause = kFirstPauseMs;
    // Refusals 1 to 5 give 180, 360, 720, 1440 and 2880 s; the sixth reaches 5760 s and is cut to
    // 3600 s. The loop stops once the cap is reached, so a large number cannot overflow the pause.
    // A number below 1 gives the first pause.
    for (int i = 1; i < refusalNumber && pause < kLongestPauseMs; ++i)
        pause *= 2;
    return qMin(pause, kLongestPauseMs);
}
