#include "engine/ServiceCheck.h"

#include "engine/AnswerFormats.h"
#include "engine/HarvestEngine.h"
#include "engine/Refusals.h"
#include "text/ControlCharacters.h"
#include "text/CountText.h"
#include "text/TextServices.h"

#include <QTimer>

namespace {
// The check asks as a run in English for the United States would.
const QString kLanguage = QStringLiteral("en:English");
const QString kCountry = QStringLiteral("US");
constexpr int kSuggestionsShown = 3;
constexpr int kAnswerStartShown = 60;

// What an answer held, for the check's line: its first suggestions, or else the start of the
// answer itself (a failed lookup's status says enough). Control characters are written out: the
// line goes to a terminal too.
QString HeldText(bool shaped, const QStringList& items, const QString& content, bool answered)
{
    if (shaped) {
        if (items.isEmpty())
            return QStringLiteral("0 suggestions");
        QStringList quoted;
        for (const QString& item : items.mid(0, kSuggestionsShown))
            quoted.append(QLatin1Char('"') + EscapeControls(item) + QLatin1Char('"'));
        if (items.size() > kSuggestionsShown)
            quoted.append(QStringLiteral("..."));
        return QStringLiteral("%1 (%2)").arg(CountText(items.size(), QStringLiteral("suggestion")),
                                             quoted.join(QStringLiteral(", ")));
    }
    if (!answered)
        return QStringLiteral("0 suggestions");
    if (content.isEmpty())
        return QStringLiteral("an empty answer");
    const QString start = EscapeControls(content.left(kAnswerStartShown));
    return QStringLiteral("answer \"%1%2\"")
        .arg(start, content.size() > kAnswerStartShown ? QStringLiteral("...") : QString());
}
}   // namespace

// The tag is the ServiceTag that Start gives with each lookup, which is how the header function
// knows the service.
CServiceCheck::CServiceCheck(QObject* parent) : QObject(parent), m_scheduler(this)
{
    // Each service is sent the headers a run sends it.
    m_scheduler.SetRequestHeaders([](const QString& tag) {
        EHarvestService service = EHarvestService::kGoogle;
        ServiceOfTag(tag, service);
        return SuggestRequestHeaders(service, kLanguage, kCountry);
    });
}

// The members declared after the scheduler, m_checks among them, are destroyed before it, so a
// late answer must no longer reach this object by then.
CServiceCheck::~CServiceCheck()
{
    // Lookups still running report to nobody.
    m_scheduler.SetHooks(nullptr);
}

void CServiceCheck::Start(const QString& seed, const SHarvestOptions& sources, const QStringList& hosts)
{
    m_checks.clear();
    m_lines.clear();
    m_answered = 0;
    m_sources = sources.sources;
    m_allWorking = false;
    m_running = true;
    for (const EHarvestService service : kAllServices) {
        if (!sources.Asks(service))
            continue;
        // The host list may be shorter than the services or have blank entries; either way the
        // service falls back to its configured host.
        const QString given = int(service) < hosts.size() ? hosts[int(service)].trimmed() : QString();
        const QString configured = given.isEmpty() ? SuggestHost(service) : given;
        const QList<SAnswerFormat>& formats = AnswerFormats(service);
        for (int f = 0; f < formats.size(); ++f) {
            SCheck check;
            check.service = service;
            check.format = f;
            check.address = formats[f].buildAddress(HostForFormat(formats[f], configured), QueryEncode(seed),
                                                    kLanguage, kCountry);
            m_checks.append(check);
        }
    }
    if (m_checks.isEmpty()) {
        // Finished still comes from the event loop, as it would after lookups.
        QTimer::singleShot(0, this, &CServiceCheck::Finish);
        return;
    }
    // The job key's first part is the check's index.
    for (qsizetype i = 0; i < m_checks.size(); ++i)
        m_scheduler.StartLookup(m_checks[i].address, QString::number(i), ServiceTag(m_checks[i].service),
                                CHarvestEngine::kMaxAnswerBytes, QStringLiteral("*"));
}

// A result without reply details takes the same path, with a default SLookupReply.
bool CServiceCheck::OnLookupResult(const QString& part1, const QString& part2, const QString& content,
                                   const QString& detail, bool success)
{
    return OnLookupReply(part1, part2, content, detail, success, SLookupReply());
}

bool CServiceCheck::OnLookupReply(const QString& part1, const QString&, const QString& content, const QString&,
                                  bool success, const SLookupReply& reply)
{
    bool ok = false;
    const int i = part1.toInt(&ok);
    // The index comes back as text, so it is checked before use; answers after Finish are dropped
    // because m_running is false by then.
    if (!m_running || !ok || i < 0 || i >= m_checks.size())
        return true;
    m_checks[i].success = success;
    m_checks[i].content = content;
    m_checks[i].reply = reply;
    // Every job ends by itself, at the latest after its time-out.
    if (++m_answered == m_checks.size())
        QTimer::singleShot(0, this, &CServiceCheck::Finish);
    return true;
}

void CServiceCheck::Finish()
{
    unsigned working = 0;
    for (const SCheck& c : m_checks) {
        const SAnswerFormat& format = AnswerFormats(c.service)[c.format];
        QStringList items;
        const bool refused = IsRefusal(c.service, c.content, c.success, c.reply);
        const bool shaped = c.success && !refused && format.parse(c.content, items);
        // A lookup that ran out of time may have had its status line first: it is no answer.
        const bool timedOut = !c.success && c.content.contains(QLatin1String("timed out"), Qt::CaseInsensitive);
        const QString status = timedOut ? QStringLiteral("timed out (%1)").arg(c.content)
            : c.reply.status            ? QStringLiteral("status %1").arg(c.reply.status)
                                        : QStringLiteral("status none (%1)").arg(c.content);
        // In one step: a "%1" in an answer is text, not a place for the next argument.
        m_lines.append(QStringLiteral("%1 %2 %3: %4, format %5, %6, %7")
                           .arg(ServiceName(c.service), QLatin1String(format.name), c.address, status,
                                shaped ? QStringLiteral("recognised") : QStringLiteral("not recognised"),
                                HeldText(shaped, items, c.content, c.success),
                                refused ? QStringLiteral("refusal detected") : QStringLiteral("no refusal")));
        if (shaped)
            working |= 1u << int(c.service);
    }
    m_allWorking = (working & m_sources) == m_sources;
    m_running = false;
    emit Finished(m_allWorking);
}
