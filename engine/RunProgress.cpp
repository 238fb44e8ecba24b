/*
 * Turns a run's counts into the line shown while it goes on and the summary shown after it. The
 * sums and lists take in just the services that the run asks, so counts left in the other entries
 * do not show. Both texts end their counts with the same failure text, and neither changes the
 * progress it is given.
 */
#include "engine/RunProgress.h"

#include "engine/AnswerFormats.h"

#include <algorithm>

namespace {
QString ServiceText(const QString& name, const SServiceProgress& service)
{
    QString text = QStringLiteral("%1 %2/%3").arg(name).arg(service.done).arg(service.planned);
    // Rounded up, so a pause with 1 ms left still shows 1 s, not 0 s.
    if (service.pauseLeftMs > 0)
        text += QStringLiteral(" (paused %1 s)").arg((service.pauseLeftMs + 999) / 1000);
    return text;
}

QString FailureText(const SRunProgress& progress)
{
    if (progress.Failed() == 0)
        return QString();
    QString text = QStringLiteral(", %1 failed").arg(progress.Failed());
    if (!progress.lastFailure.isEmpty())
        text += QStringLiteral(": ") + progress.lastFailure;
    return text;
}

// A source that was skipped or ended early is named in the summary, so a run that
// quietly asked one source nothing does not read as a whole run.
QString EndedText(const SRunProgress& progress)
{
    QString text;
    for (const EHarvestService service : kAllServices)
        if (progress.Asks(service) && !progress.ended[int(service)].isEmpty())
            text += QStringLiteral(". ") + progress.ended[int(service)];
    return text;
}
}

int SRunProgress::Done() const
{
    int done = 0;
    for (const EHarvestService service : kAllServices)
        done += Asks(service) ? Of(service).done : 0;
    return done;
}

int SRunProgress::Failed() const
{
    int failed = 0;
    for (const EHarvestService service : kAllServices)
        failed += Asks(service) ? Of(service).failed : 0;
    return failed;
}

int SRunProgress::Planned() const
{
    int planned = 0;
    for (const EHarvestService service : kAllServices)
        planned += Asks(service) ? Of(service).planned : 0;
    return planned;
}

qint64 SRunProgress::TimeLeftMs() const
{
    // A set value is final, even -1: the services' estimates are then not consulted.
    if (runTimeLeftMs)
        return *runTimeLeftMs;
    // An unknown estimate of -1 loses against a known one: 40000 and -1 give 40000.
    qint64 left = -1;
    for (const EHarvestService service : kAllServices)
        if (Asks(service))
            left = std::max(left, Of(service).timeLeftMs);
    return left;
}

QString TimeLeftText(qint64 ms)
{
    // Rounds up to whole seconds and takes negative times as 0. From 120 s on, minutes are rounded
    // to the nearest: 149 s gives "about 2 min", 150 s "about 3 min".
    const qint64 seconds = (std::max<qint64>(0, ms) + 999) / 1000;
    if (seconds < 120)
        return QStringLiteral("about %1 s").arg(seconds);
    return QStringLiteral("about %1 min").arg((seconds + 30) / 60);
}

QString RunProgressText(const SRunProgress& progress)
{
    QStringList services;
    for (const EHarvestService service : kAllServices)
        if (progress.Asks(service))
            services.append(ServiceText(ServiceName(service), progress.Of(service)));
    QString text = services.join(QStringLiteral(", ")) + QStringLiteral(" lookups");
    if (progress.list.IsList())
        text += QStringLiteral(", ") + SeedProgressText(progress.list);
    const qint64 left = progress.TimeLeftMs();
    if (left >= 0)
        text += QStringLiteral(", %1 left").arg(TimeLeftText(left));
    return text + FailureText(progress);
}

QString RunSummaryText(const SRunProgress& progress)
{
    // The failure and ended texts are added after the arg() calls, so a "%1" inside them is not
    // taken for a place to fill. A negative newRows is shown as 0.
    QString text = QStringLiteral("%1: %2 found (%3 new), %4 keywords, %5 lookups")
                       .arg(progress.stopped ? QStringLiteral("Stopped") : QStringLiteral("Done"))
                       .arg(progress.found)
                       .arg(std::max(0, progress.newRows))
                       .arg(progress.keywords)
                       .arg(progress.Done())
        + FailureText(progress) + EndedText(progress);
    if (progress.NoServiceReached())
        text += QStringLiteral(". No service could be reached: check the hosts in Settings, page \"Services\"");
    return text;
}
