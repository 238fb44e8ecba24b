#include "tools/HarvestRun.h"

#include "data/GenericTableData.h"
#include "http/Clock.h"
#include "http/LookupScheduler.h"
#include "text/ControlCharacters.h"
#include "text/CountText.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
// Ctrl-C during a run acts as "Stop": lookups in progress still answer and the
// results are sorted, saved and printed. SIGTERM (a service stop, `timeout`) and
// SIGHUP (a closed terminal, a logout) do the same, so that no ending loses the
// rows or leaves the lock. A second one ends the program at once.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> g_signal{0};

extern "C" void OnStopSignal(int signal)
{
    g_signal = signal;
    std::signal(signal, SIG_DFL);
}
}

int CHarvestRun::StopSignal()
{
    return g_signal.load();
}

CHarvestRun::CHarvestRun(CHarvestEngine& engine, CLookupScheduler& scheduler, CGenericTableData& table, int tickMs,
                         bool progressDisplay)
    : m_engine(engine), m_scheduler(scheduler), m_table(table), m_progressDisplay(progressDisplay)
{
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &CHarvestRun::OnTick);
}

void CHarvestRun::Start()
{
    for (const int signal : kStopSignals)
        std::signal(signal, OnStopSignal);
    // After a hang-up standard error and output may lead nowhere: a write must fail, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    m_timer.start();
    ShowProgress();
}

void CHarvestRun::SetStatusText(const QString& text)
{
    // One line per change: a pause's countdown repeats its text between two ticks.
    if (text == m_lastStatus)
        return;
    m_lastStatus = text;
    // On a terminal the countdown is part of the progress line; other news goes above it.
    if (m_progressDisplay && m_engine.IsRunGoingOn() && text.contains(QLatin1String(" paused by the service"))) {
        ShowProgress();
        return;
    }
    PrintLine(text);
}

void CHarvestRun::AddActivity(const QString& source, const QString& text)
{
    if (m_verbose)
        PrintLine(source + QStringLiteral(": ") + text);
}

void CHarvestRun::PrintLine(const QString& text)
{
    if (m_progressShown)
        std::fputs("\r\033[K", stderr);
    // Status texts may quote a server's answer: it must not move the terminal.
    std::fprintf(stderr, "%s\n", EscapeControls(text).toUtf8().constData());
    std::fflush(stderr);
    if (m_progressShown) {
        m_lastProgress.clear();
        ShowProgress();
    }
}

QString CHarvestRun::ProgressLine() const
{
    // A paused service shows its countdown within the progress text.
    return RunProgressText(m_engine.RunProgress()) + QStringLiteral("; %1 added").arg(CountText(m_engine.RowsAdded(), QStringLiteral("row")));
}

QString CHarvestRun::FitToWidth(const QString& line, int columns)
{
    // The last column stays free: writing into it makes some terminals wrap at once.
    const qsizetype room = qMax(columns - 1, 4);
    return line.size() <= room ? line : line.left(room - 3) + QStringLiteral("...");
}

namespace {
int TerminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
}

void CHarvestRun::ShowProgress()
{
    const QString line = ProgressLine();
    if (!m_progressDisplay) {
        // A log file gets a line now and then, not one per answer.
        const qint64 now = CClock::Instance().NowMs();
        if (m_progressLineDueMs >= 0 && now < m_progressLineDueMs)
            return;
        m_progressLineDueMs = now + kProgressLineMs;
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
        return;
    }
    const QString fitted = FitToWidth(line, TerminalColumns());
    if (fitted == m_lastProgress)
        return;
    m_lastProgress = fitted;
    std::fprintf(stderr, "\r\033[K%s", fitted.toUtf8().constData());
    std::fflush(stderr);
    m_progressShown = true;
}

void CHarvestRun::OnTick()
{
    if (g_signal.load() != 0 && !m_engine.IsStopped())
        m_engine.StopLookups();
    const CHarvestEngine::STickResult tick
        = m_engine.OnTimerTick(m_table.GetRowCount(), [this](QStringList& pending, const QString& acceptType) {
              return int(m_scheduler.ScheduleNextLookup(pending, acceptType));
          });
    if (!tick.busy) {
        m_timer.stop();
        if (m_progressShown) {
            ShowProgress();   // the final counts
            std::fprintf(stderr, "\n");
            m_progressShown = false;
        }
        const SSeedListProgress list = m_engine.SeedListProgress();
        if (list.IsList()) {
            // A list ends with a line per seed, then its sums.
            for (const SSeedSummary& seed : m_engine.SeedSummaries())
                std::fprintf(stderr, "%s\n", SeedSummaryLine(seed).toUtf8().constData());
            std::fprintf(stderr, "%s\n",
                         SeedListTotalText(m_engine.SeedSummaries(), list.seedCount, m_engine.IsStopped())
                             .toUtf8()
                             .constData());
        } else {
            // The same summary the window leaves in its status line.
            std::fprintf(stderr, "%s\n", RunSummaryText(m_engine.RunProgress()).toUtf8().constData());
        }
        std::fflush(stderr);
        emit Finished();
        return;
    }
    if (tick.postStop) {
        // Posted, as the window posts its Stop command.
        QTimer::singleShot(0, this, [this] { m_engine.StopLookups(); });
    }
    ShowProgress();
}
