#include "engine/RunProgress.h"

#include <algorithm>

namespace {
constexpr int kLettersPerPhrase = 26;

QString ServiceText(const char* name, const SServiceProgress& service)
{
    QString text = QStringLiteral("%1 %2/%3").arg(QLatin1String(name)).arg(service.done).arg(service.planned);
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
}

qint64 SRunProgress::TimeLeftMs() const
{
    return std::max(google.timeLeftMs, bing.timeLeftMs);
}

int LookupsAfter(int phrase, int letter, int phrases)
{
    const int inPhrase = letter <= 0 ? kLettersPerPhrase : std::max(0, kLettersPerPhrase - letter);
    const int laterPhrases = std::max(0, phrases - phrase - 1);
    return inPhrase + laterPhrases * (kLettersPerPhrase + 1);
}

QString TimeLeftText(qint64 ms)
{
    const qint64 seconds = (std::max<qint64>(0, ms) + 999) / 1000;
    if (seconds < 120)
        return QStringLiteral("about %1 s").arg(seconds);
    return QStringLiteral("about %1 min").arg((seconds + 30) / 60);
}

QString RunProgressText(const SRunProgress& progress)
{
    QString text = ServiceText("Google", progress.google) + QStringLiteral(", ") + ServiceText("Bing", progress.bing)
        + QStringLiteral(" lookups");
    const qint64 left = progress.TimeLeftMs();
    if (left >= 0)
        text += QStringLiteral(", %1 left").arg(TimeLeftText(left));
    return text + FailureText(progress);
}

QString RunSummaryText(const SRunProgress& progress)
{
    return QStringLiteral("Done: %1 keywords, %2 new, %3 lookups")
               .arg(progress.keywords)
               .arg(std::max(0, progress.newRows))
               .arg(progress.Done())
        + FailureText(progress);
}
