/*
 * Works out what a list of seeds would cost before it runs, and words or writes out the results
 * once its seeds have been harvested. The plan builds no harvest: it counts each seed's walk,
 * gives each source a time per lookup from its host's pace and adds up the seeds' estimates. The
 * reporting functions all read the same vector of per-seed summaries; the two closing lines share
 * one summing helper, while the CSV and JSON writers share one list of field names. No state is
 * kept between calls.
 */
#include "engine/SeedListRun.h"

#include "data/ExportTexts.h"
#include "engine/HarvestEngine.h"
#include "engine/LookupWalk.h"
#include "engine/RunState.h"
#include "engine/AnswerFormats.h"
#include "engine/SeedAnalysis.h"
#include "engine/SourcePacing.h"
#include "engine/TimeLeft.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

SSeedListPlan PlanSeedList(const QStringList& seeds, const QString& languageText, const SHarvestOptions& options,
                           const SourcePaces& paces, const SourcePaces& pauseLeftMs)
{
    // The walk is set up only for its letter and modifier counts, which depend on language and
    // options but not on the seed, so one serves the whole list.
    CLookupWalk walk;
    walk.SetUp(languageText, options);
    SSeedListPlan plan;
    plan.seeds = int(seeds.size());
    // Each source's host and its share of the host's time per lookup: sources on one host are
    // asked one at a time, at the longest interval of theirs.
    QStringList keys;
    // Both maps are keyed by host pace key: the longest minimum interval among the run's sources
    // there, and how many of those sources share it.
    QHash<QString, qint64> intervals;
    QHash<QString, int> sharing;
    for (const EHarvestService service : kAllServices) {
        // An empty key goes in even for a source that is not asked, so that keys can be indexed by
        // int(service); skipping it would shift the later ones.
        keys.append(QString());
        if (!options.Asks(service))
            continue;
        const SAnswerFormat& format = AnswerFormats(service).first();
        // The address serves only to derive the pace key, so the phrase "a" and the country "US"
        // are mere fillers.
        const QString address = format.buildAddress(HostForFormat(format, SuggestHost(service)), QStringLiteral("a"),
                                                    languageText, QStringLiteral("US"));
        const QString key = CSourcePacing::PaceKey(service, address);
        keys.last() = key;
        intervals[key] = std::max(intervals.value(key), CSourcePacing::MinIntervalMs(service));
        ++sharing[key];
    }
    // This needs a second pass, since a host's interval and sharing count are final only after all
    // sources have been seen.
    SourcePaces units{};
    for (const EHarvestService service : kAllServices) {
        if (!options.Asks(service))
            continue;
        const QString& key = keys[int(service)];
        // Negative means not measured. A measured 1200 ms on a host shared by three sources
        // becomes 400 ms each, but never less than LeastLookupMs.
        const qint64 known = paces[int(service)];
        // A pace measured with others on its host holds their lookups too.
        units[int(service)] = known < 0 ? AssumedLookupMs(service, intervals[key])
                                        : std::max(known / sharing[key], LeastLookupMs(service));
    }
    // Summed in 64 bits, because a long list over several sources could overflow the plan's int.
    qint64 lookups = 0;
    for (qsizetype i = 0; i < seeds.size(); ++i) {
        const int phrases = int(BasePhrasesFromSeed(seeds[i]).size());
        // Counted from the start of the walk and the same for every source: two base phrases, 26
        // letters and no modifiers give 2 * 27 = 54 lookups.
        const int perSource = LookupsLeftFrom(phrases, 0, 0, walk.LetterCount(), walk.ModifierCount());
        // The hosts go side by side: a seed takes as long as its busiest host.
        std::vector<SSourceWork> work;
        for (const EHarvestService service : kAllServices) {
            if (!options.Asks(service))
                continue;
            lookups += perSource;
            // A refusal's pause holds up the first seed only.
            work.push_back({keys[int(service)], perSource, units[int(service)],
                            i == 0 ? std::max<qint64>(0, pauseLeftMs[int(service)]) : 0});
        }
        // Seeds run one after another, so their times add up; a negative estimate counts as zero
        // rather than shortening the total.
        plan.estimatedMs += std::max<qint64>(0, EstimateTimeLeftMs(work));
    }
    // Clamped to the largest int instead of wrapping round.
    plan.lookups = int(std::min<qint64>(lookups, std::numeric_limits<int>::max()));
    return plan;
}

QString SeedProgressText(const SSeedListProgress& progress)
{
    if (!progress.IsList())
        return QString();
    return QStringLiteral("seed %1 of %2").arg(progress.seed).arg(progress.seedCount);
}

namespace {
// "1:05", "0:03": minutes and seconds, rounded to the nearest second.
QString Duration(qint64 ms)
{
    // Adding 500 before the division rounds: 64,500 ms gives 65 seconds, "1:05". Minutes do not
    // roll over into hours, so an hour reads "60:00".
    const qint64 seconds = (std::max<qint64>(ms, 0) + 500) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The order matters: the CSV rows follow it by position and the JSON writer picks names by index,
// so a change here must be made in both.
const QStringList kSummaryFields{QStringLiteral("seed"),   QStringLiteral("keywords"), QStringLiteral("new"),
                                 QStringLiteral("lookups"), QStringLiteral("failed"),   QStringLiteral("refused"),
                                 QStringLiteral("timeMs"), QStringLiteral("status")};

// The counts of every seed's summary added up.
SSeedSummary SummedSeeds(const std::vector<SSeedSummary>& summaries)
{
    // Only the counts are summed; seed, timeMs and status keep their defaults and mean nothing in
    // the total.
    SSeedSummary total;
    for (const SSeedSummary& s : summaries) {
        total.keywords += s.keywords;
        total.newRows += s.newRows;
        total.lookups += s.lookups;
        total.failed += s.failed;
        total.refused += s.refused;
    }
    return total;
}
}

QString SeedSummaryLine(const SSeedSummary& s)
{
    QString line = QStringLiteral("%1: %2 keywords (%3 new), %4 lookups, %5 failed, %6 refused, %7, %8")
                       .arg(s.seed)
                       .arg(s.keywords)
                       .arg(s.newRows)
                       .arg(s.lookups)
                       .arg(s.failed)
                       .arg(s.refused)
                       .arg(Duration(s.timeMs), RunStatusText(s.status));
    // A seed with no lookups at all does not count as entirely failed and gets no such note.
    if (s.FailedEntirely())
        line += QStringLiteral("; every lookup failed");
    return line;
}

QString SeedListTotalText(const std::vector<SSeedSummary>& summaries, int seedCount, bool stopped)
{
    const SSeedSummary total = SummedSeeds(summaries);
    const int seeds = int(summaries.size());
    // seedCount is used only for a stopped list; a finished one reports the number of summaries.
    const QString count = stopped ? QStringLiteral("%1 of %2").arg(seeds).arg(seedCount) : QString::number(seeds);
    return QStringLiteral("%1: %2 seeds, %3 found (%4 new), %5 lookups, %6 failed, %7 refused")
        .arg(stopped ? QStringLiteral("Stopped") : QStringLiteral("Done"), count)
        .arg(total.keywords)
        .arg(total.newRows)
        .arg(total.lookups)
        .arg(total.failed)
        .arg(total.refused);
}

QString SeedListStatusText(const std::vector<SSeedSummary>& summaries, int seedCount, bool stopped)
{
    const SSeedSummary total = SummedSeeds(summaries);
    // Sums of a long list run into thousands: grouped, they read at a glance.
    const QLocale english(QLocale::English);
    const int seeds = int(summaries.size());
    const QString count = stopped ? QStringLiteral("%1 of %2").arg(english.toString(seeds), english.toString(seedCount))
                                  : english.toString(seeds);
    QString text = QStringLiteral("%1: %2 seeds, %3 found (%4 new), %5 lookups")
                       .arg(stopped ? QStringLiteral("Stopped") : QStringLiteral("Done"), count,
                            english.toString(total.keywords), english.toString(total.newRows),
                            english.toString(total.lookups));
    // Unlike in SeedListTotalText, zero failures or refusals are left out to keep the status line
    // short.
    if (total.failed > 0)
        text += QStringLiteral(", %1 failed").arg(english.toString(total.failed));
    if (total.refused > 0)
        text += QStringLiteral(", %1 refused").arg(english.toString(total.refused));
    return text;
}

QByteArray SeedSummariesCsv(const std::vector<SSeedSummary>& summaries)
{
    // Cells must stand in the order of kSummaryFields, which is the header line; numbers are
    // written without grouping.
    QList<QStringList> rows;
    for (const SSeedSummary& s : summaries)
        rows.append({s.seed, QString::number(s.keywords), QString::number(s.newRows), QString::number(s.lookups),
                     QString::number(s.failed), QString::number(s.refused), QString::number(s.timeMs),
                     RunStatusText(s.status)});
    return CsvText(rows, CsvLine(kSummaryFields)).toUtf8();
}

QByteArray SeedSummariesJson(const std::vector<SSeedSummary>& summaries)
{
    // QJsonObject keeps its keys sorted, so the fields come out alphabetically rather than in the
    // CSV's order. An empty list gives an empty array.
    QJsonArray array;
    for (const SSeedSummary& s : summaries)
        array.append(QJsonObject{{kSummaryFields[0], s.seed},
                                 {kSummaryFields[1], s.keywords},
                                 {kSummaryFields[2], s.newRows},
                                 {kSummaryFields[3], s.lookups},
                                 {kSummaryFields[4], s.failed},
                                 {kSummaryFields[5], s.refused},
                                 {kSummaryFields[6], double(s.timeMs)},
                                 {kSummaryFields[7], RunStatusText(s.status)}});
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}
