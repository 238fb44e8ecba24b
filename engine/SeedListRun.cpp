/*
 * Estimates what a list of seeds will cost before it runs, and words its progress and results as
 * text, CSV or JSON. The plan takes the base phrases of each seed and the size of the walk, and
 * multiplies the lookups by the pace of each source asked. The summary functions only format the
 * SSeedSummary values handed to them, so nothing here keeps state between calls. Both file formats
 * take their field names from one shared list.
 */
#include "engine/SeedListRun.h"

#include "data/ExportTexts.h"
#include "engine/HarvestEngine.h"
#include "engine/LookupWalk.h"
#include "engine/RunState.h"
#include "engine/SeedAnalysis.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

SSeedListPlan PlanSeedList(const QStringList& seeds, const QString& languageText, const SHarvestOptions& options,
                           const SourcePaces& paces, const SourcePaces& pauseLeftMs)
{
    CLookupWalk walk;
    // Letters and modifiers depend on the language and options, not on the seed, so one set-up
    // serves the whole list.
    walk.SetUp(languageText, options);
    SSeedListPlan plan;
    plan.seeds = int(seeds.size());
    qint64 lookups = 0;
    for (qsizetype i = 0; i < seeds.size(); ++i) {
        const int phrases = int(BasePhrasesFromSeed(seeds[i]).size());
        // A full walk from its start: "red shoes" has 2 base phrases, so with 26 letters and no
        // modifiers it takes 2 x 27 = 54 lookups per source.
        const int perSource = LookupsLeftFrom(phrases, 0, 0, walk.LetterCount(), walk.ModifierCount());
        // The sources walk side by side: a seed takes as long as its slowest source.
        qint64 seedMs = 0;
        for (const EHarvestService service : kAllServices) {
            if (!options.Asks(service))
                continue;
            lookups += perSource;
            // A negative pace means not known: 54 lookups at the assumed 500 ms make 27000 ms.
            // Google's pace is then raised to at least a third of the engine's wait, however quick
            // its answers were.
            qint64 pace = paces[int(service)] < 0 ? kAssumedLookupMs : paces[int(service)];
            if (service == EHarvestService::kGoogle)
                pace = std::max<qint64>(pace, CHarvestEngine::kGoogleWaitMs / 3);
            qint64 ms = qint64(perSource) * pace;
            // A refusal's pause holds up the first seed only.
            if (i == 0)
                ms += std::max<qint64>(0, pauseLeftMs[int(service)]);
            // The pause is added before the sources are compared, so it lengthens the plan only if
            // it makes its source the slowest: 10000 ms plus a 20000 ms pause beats another
            // source's 27000 ms, and the seed counts as 30000.
            seedMs = std::max(seedMs, ms);
        }
        plan.estimatedMs += seedMs;
    }
    // Summed in 64 bits and capped here, so a huge list shows the largest int instead of wrapping
    // round.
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
    // 64500 ms becomes 65 seconds, "1:05", and 64499 ms becomes "1:04". Negative times count as
    // zero, and minutes run on past 59, so an hour is "60:00".
    const qint64 seconds = (std::max<qint64>(ms, 0) + 500) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The order matters: the CSV header is this list as it stands, the CSV rows put their values in
// the same order, and the JSON picks its keys by index. A new or moved field must change in all
// three places.
const QStringList kSummaryFields{QStringLiteral("seed"),   QStringLiteral("keywords"), QStringLiteral("new"),
                                 QStringLiteral("lookups"), QStringLiteral("failed"),   QStringLiteral("refused"),
                                 QStringLiteral("timeMs"), QStringLiteral("status")};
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
    // A seed without lookups does not get this ending, since FailedEntirely needs at least one.
    if (s.FailedEntirely())
        line += QStringLiteral("; every lookup failed");
    return line;
}

QString SeedListTotalText(const std::vector<SSeedSummary>& summaries, int seedCount, bool stopped)
{
    SSeedSummary total;
    for (const SSeedSummary& s : summaries) {
        total.keywords += s.keywords;
        total.newRows += s.newRows;
        total.lookups += s.lookups;
        total.failed += s.failed;
        total.refused += s.refused;
    }
    const int seeds = int(summaries.size());
    // The number of summaries is the number of seeds reached; seedCount shows only for a stopped
    // list, as in "12 of 40".
    const QString count = stopped ? QStringLiteral("%1 of %2").arg(seeds).arg(seedCount) : QString::number(seeds);
    return QStringLiteral("%1: %2 seeds, %3 found (%4 new), %5 lookups, %6 failed, %7 refused")
        .arg(stopped ? QStringLiteral("Stopped") : QStringLiteral("Done"), count)
        .arg(total.keywords)
        .arg(total.newRows)
        .arg(total.lookups)
        .arg(total.failed)
        .arg(total.refused);
}

QByteArray SeedSummariesCsv(const std::vector<SSeedSummary>& summaries)
{
    QList<QStringList> rows;
    for (const SSeedSummary& s : summaries)
        rows.append({s.seed, QString::number(s.keywords), QString::number(s.newRows), QString::number(s.lookups),
                     QString::number(s.failed), QString::number(s.refused), QString::number(s.timeMs),
                     RunStatusText(s.status)});
    return CsvText(rows, CsvLine(kSummaryFields)).toUtf8();
}

// QJsonObject keeps its keys sorted, so the file lists them alphabetically, not in the order of
// kSummaryFields. An empty list gives an empty array. The time is stored as a double, which is
// exact for whole milliseconds up to 2^53.
QByteArray SeedSummariesJson(const std::vector<SSeedSummary>& summaries)
{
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
