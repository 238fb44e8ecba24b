#include "tools/ServiceCheck.h"

#include "engine/AnswerFormats.h"
#include "engine/HarvestEngine.h"
#include "engine/Refusals.h"
#include "http/LookupScheduler.h"
#include "text/TextServices.h"

#include <QEventLoop>

#include <cstdio>

namespace {
const QString kLanguage = QStringLiteral("en:English");
const QString kCountry = QStringLiteral("US");

struct SCheck {
    EHarvestService service = EHarvestService::kGoogle;
    int format = 0;
    QString address;
    bool done = false;
    bool success = false;
    QString content;
    SLookupReply reply;
};

// Collects the answers; the job key's first part is the check's index.
class CCheckHooks : public ILookupHooks {
public:
    explicit CCheckHooks(QList<SCheck>& checks) : m_checks(checks) { }
    bool OnLookupResult(const QString& part1, const QString& part2, const QString& content, const QString& detail,
                        bool success) override
    {
        return OnLookupReply(part1, part2, content, detail, success, SLookupReply());
    }
    bool OnLookupReply(const QString& part1, const QString&, const QString& content, const QString&, bool success,
                       const SLookupReply& reply) override
    {
        bool ok = false;
        const int i = part1.toInt(&ok);
        if (ok && i >= 0 && i < m_checks.size()) {
            m_checks[i].done = true;
            m_checks[i].success = success;
            m_checks[i].content = content;
            m_checks[i].reply = reply;
            ++answered;
            if (answered == m_checks.size())
                loop.quit();
        }
        return true;
    }
    void OnLookupStatus(const QString&, const QString&, const QString&) override { }

    int answered = 0;
    QEventLoop loop;

private:
    QList<SCheck>& m_checks;
};
}   // namespace

bool CheckServices(const QString& seed, const SHarvestOptions& sources)
{
    QList<SCheck> checks;
    for (const EHarvestService service : kAllServices) {
        if (!sources.Asks(service))
            continue;
        const QString configured = SuggestHost(service);
        const QList<SAnswerFormat>& formats = AnswerFormats(service);
        for (int f = 0; f < formats.size(); ++f) {
            const QString host = HostForFormat(formats[f], configured);
            SCheck check;
            check.service = service;
            check.format = f;
            check.address = formats[f].buildAddress(host, QueryEncode(seed), kLanguage, kCountry);
            checks.append(check);
        }
    }
    CCheckHooks hooks(checks);
    CLookupScheduler scheduler(&hooks);
    scheduler.SetRequestHeaders([](const QString& tag) {
        EHarvestService service = EHarvestService::kGoogle;
        ServiceOfTag(tag, service);
        return SuggestRequestHeaders(service, kLanguage, kCountry);
    });
    for (qsizetype i = 0; i < checks.size(); ++i)
        scheduler.StartLookup(checks[i].address, QString::number(i), ServiceTag(checks[i].service),
                              CHarvestEngine::kMaxAnswerBytes, QStringLiteral("*"));
    // Every job ends by itself, at the latest after its time-out.
    if (hooks.answered < checks.size())
        hooks.loop.exec();
    scheduler.Drain();

    unsigned working = 0;
    for (const SCheck& c : checks) {
        const SAnswerFormat& format = AnswerFormats(c.service)[c.format];
        QStringList items;
        const bool refused = IsRefusal(c.service, c.content, c.success, c.reply);
        const bool shaped = c.success && !refused && format.parse(c.content, items);
        const QString status
            = c.reply.status ? QString::number(c.reply.status) : QStringLiteral("none (%1)").arg(c.content);
        const QString line = QStringLiteral("%1 %2 %3: status %4, format %5, %6 suggestions, %7")
                                 .arg(ServiceName(c.service), QLatin1String(format.name), c.address, status,
                                      shaped ? QStringLiteral("recognised") : QStringLiteral("not recognised"))
                                 .arg(items.size())
                                 .arg(refused ? QStringLiteral("refusal detected") : QStringLiteral("no refusal"));
        std::printf("%s\n", line.toUtf8().constData());
        if (shaped)
            working |= 1u << int(c.service);
    }
    std::fflush(stdout);
    return (working & sources.sources) == sources.sources;
}
