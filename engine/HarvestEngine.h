#pragma once
#include "engine/HarvestOptions.h"
#include "engine/LookupWalk.h"
#include "engine/RunProgress.h"
#include "engine/SeedListRun.h"
#include "engine/SourceChain.h"
#include "engine/SourcePacing.h"
#include "engine/TimeLeft.h"
#include "engine/SuggestServices.h"
#include "history/RunRecorder.h"
#include "http/LookupInterfaces.h"
#include "data/Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class CColumnSnapshot;
class CGenericTableData;
struct SRunState;

// What the harvest shows through its owner (the main window, or quenbrook-cli).
class IHarvestView {
public:
    virtual ~IHarvestView() = default;
    // A text for the status line.
    virtual void SetStatusText(const QString& text) = 0;
    // Rows were added to the results table.
    virtual void RefreshItemCount() { }
    // Rows a merge stamped with the run (its "Last Seen"), new ones included; told just
    // before RefreshItemCount.
    virtual void RowsStamped(const std::vector<int>& /*rows*/) { }
    // The "Stop" button's state: enabled when a run starts, disabled by Stop.
    virtual void EnableStop(bool /*enable*/) { }
    // The results table was sorted by "Strength", strongest first.
    virtual void OnResultsSorted() { }
    // What a lookup is doing ("Request sent to server", "Waiting..."), by source: too busy
    // for the status line, kept for whoever wants to follow the lookups.
    virtual void AddActivity(const QString& /*source*/, const QString& /*text*/) { }
    // A seed of a list run has ended (its run is in the history); the list goes on unless stopped.
    virtual void OnSeedEnded(const SSeedSummary& /*summary*/) { }
};

// The keyword harvest: turns a seed into base phrases and lookups, merges the
// suggestions of every answer into the results table, walks each service's
// chain of lookups, stops by command or by count, and ranks rows by strength.
// The counts of new rows at which "Stop Lookups At Count" ends a run.
inline constexpr int kStopAtLowest = 101;
inline constexpr int kStopAtHighest = 2499;

// Runs on one thread (the window's); reaches the lookups only through
// ILookupStarter and the pending list that the owner's timer hands to the
// scheduler's queue step.
class CHarvestEngine : public ILookupHooks {
public:
    static constexpr int kMaxAnswerBytes = 0x80000;
    static constexpr int kGoogleWaitMs = 1000;

    using SCursor = CSourceChain::SCursor;

    // What one timer tick wants of its owner, besides what it did itself.
    struct STickResult {
        bool busy = false;       // a lookup is in progress or pending
        bool postSort = false;   // run the "Sort" command (it was just enabled)
        bool postStop = false;   // run the "Stop" command (stop rule)
        int scheduled = 0;       // the queue step's answer: 0 nothing, 1 waiting, 2 started
        bool runEnded = false;   // the run that was going on has ended: time for its summary
    };
    // The scheduler's queue step: starts the front entry of the pending list within
    // the connection limit and host pause; answers 0, 1 or 2.
    using ScheduleFn = std::function<int(QStringList& pending, const QString& acceptType)>;

    CHarvestEngine(ILookupStarter& starter, CGenericTableData& results, IHarvestView* view = nullptr);

    void SetView(IHarvestView* view) { m_view = view; }
    // The run history, told of each run's start, lookups and end; none: nothing is recorded.
    void SetRecorder(IRunRecorder* recorder) { m_recorder = recorder; }

    // The texts of the keyword, language and country boxes.
    void SetSeedText(const QString& text) { m_seed = text; }
    const QString& SeedText() const { return m_seed; }
    void SetLanguageText(const QString& text) { m_language = text; }
    const QString& LanguageText() const { return m_language; }
    void SetCountryText(const QString& text) { m_country = text; }
    const QString& CountryText() const { return m_country; }
    // "Stop Lookups At Count"; only kStopAtLowest to kStopAtHighest have an effect.
    void SetStopAtCount(int count) { m_stopAtCount = count; }
    int StopAtCount() const { return m_stopAtCount; }
    // The depth of the next run (taken when it starts).
    void SetOptions(const SHarvestOptions& options) { m_options = options; }
    const SHarvestOptions& Options() const { return m_options; }
    // The letters and modifiers of the run in progress.
    const CLookupWalk& Walk() const { return m_walk; }

    // "Analyze" once the keyword box has checked and trimmed the seed: starts a
    // run unless one is going on. False when nothing was started.
    bool StartAnalysis();
    // "Analyze List": harvests each seed in turn with the language, country, sources,
    // letters and modifiers set now. Each seed is a run of its own (in the history, and
    // in the Seed column of the rows it adds); the sources keep their pace and pauses
    // from one seed to the next. False while a run is going on, or for no seeds.
    bool StartSeedList(const QStringList& seeds);
    // The list run going on (or the last one): the seed being harvested of how many;
    // seed 0 of 0 after a run of one seed.
    SSeedListProgress SeedListProgress() const;
    // One entry per seed that has ended in the list run going on (or the last one), in list order.
    const std::vector<SSeedSummary>& SeedSummaries() const { return m_seedSummaries; }
    // The "--dry-run" figures of seeds with the language and options set now, at
    // this program's pace so far and with the pauses still to be waited out.
    SSeedListPlan PlanSeedList(const QStringList& seeds) const;
    // Goes on with a run that ended unfinished, exactly where it stopped (its seed,
    // language, country, depth, phrases, cursors and pauses; a list run at its seed
    // and then with the seeds after it). False while a run is going on, or when the
    // letters or modifiers it was walking have changed since.
    bool ResumeRun(const SRunState& state);
    // The run as it would be saved now.
    SRunState CurrentRunState() const;
    // "Stop" (also every cancel request of the window): no further lookups;
    // those in progress still answer and are merged.
    void StopLookups();
    // "Sort": gives every row its "Strength" and sorts the strongest first.
    void SortByStrength();
    // "Sort" in two steps, so that a window can do the long part on another
    // thread: StrengthSortOf rates every row and orders them (strongest first, ties
    // as SortByStrength leaves them) from copies of the StrengthColumns, in that
    // order; StoreStrengths then writes the ratings into the rows, before they
    // take the order.
    struct SStrengthSort {
        std::vector<CVariant> strengths;
        std::vector<int> order;
    };
    static QStringList StrengthColumns();
    static SStrengthSort StrengthSortOf(const CColumnSnapshot& google, const CColumnSnapshot& bing,
                                        const CColumnSnapshot& yahoo);
    void StoreStrengths(const std::vector<CVariant>& strengths);
    // The stop rule by count; true when "Stop" is to be posted.
    bool CheckStopRule() const;
    // What the window's 2000 ms timer does for a run, in its order: arms "Sort"
    // when a run has ended (currentListRows: rows of the list on show), shows
    // the idle hint, applies the stop rule and runs one queue step.
    STickResult OnTimerTick(int currentListRows, const ScheduleFn& scheduleNextLookup);

    // The result hook: one finished lookup with its run context and engine tag.
    bool OnLookupResult(const QString& runContext, const QString& engineTag, const QString& content,
                        const QString& detail, bool success) override;
    // The same with what the job saw (final status, redirects, header block), which
    // tells a service's refusal from an answer.
    bool OnLookupReply(const QString& runContext, const QString& engineTag, const QString& content,
                       const QString& detail, bool success, const SLookupReply& reply) override;
    // Status texts of the lookups go to the activity, not to the status line.
    void OnLookupStatus(const QString& part1, const QString& part2, const QString& text) override;

    // The operations of a run, public for the window and for tests.
    QString MakeQueryText(int phraseIndex, int letterIndex) const;
    // The same as it goes into an address: each part encoded, joined by "+".
    QString EncodedQueryText(int phraseIndex, int letterIndex) const;
    QString NextLookupAddress(EHarvestService service);
    bool AdvancePhrase(EHarvestService service);
    bool RequestNextLookup(EHarvestService service, const QString& runContext);
    int MergeSuggestions(const QStringList& items, const QString& column);
    void ExtendBasePhrases(const QStringList& items);

    // The progress display: each service's lookups done and planned in the run
    // going on (or last run), its time left at the pace so far, the failures.
    SServiceProgress ServiceProgress(EHarvestService service) const;
    SRunProgress RunProgress() const;
    // The run's time left (a list's to its last seed) before smoothing: each chain's lookups
    // left and those of the seeds to come, at its host's pace, with the pauses still to go.
    qint64 EstimatedTimeLeftMs() const;
    // From Analyze (or a resume) until the first timer tick that finds the run idle.
    bool IsRunGoingOn() const { return m_runActive; }

    // State for the buttons and the progress display.
    bool IsBusy() const;
    int LookupsInProgress() const;
    bool HasPendingLookups() const { return !m_pending.isEmpty(); }
    // The "Sort" button's state as the timer keeps it.
    bool CanSort() const { return m_sortEnabled; }
    bool IsStopped() const { return m_stopped; }
    int GoogleRequestCount() const { return m_googleRequests; }
    // Rows added since the last Analyze (negative after a wipe).
    int RowsAdded() const;
    // Rows the run going on (or the last run) found, new ones included.
    int RowsFound() const { return m_foundInRun; }
    // The start of the run going on (or the last run) as the "Last Seen" column holds it.
    double RunStartDate() const { return m_runStartDate; }
    QStringList& PendingLookups() { return m_pending; }
    const QStringList& BasePhrases() const { return m_basePhrases; }
    SCursor Cursor(EHarvestService service) const { return Chain(service).Cursor(); }
    // The sources of the run going on (or the last run); Google and Bing before the first.
    const SHarvestOptions& RunOptions() const { return m_runOptions; }

    // Per service, for the progress display and the status line.
    // Lookups of this run that the service answered, failed ones included (refused
    // lookups and formats that gave way are asked again, so they are not counted).
    int LookupsDone(EHarvestService service) const { return Chain(service).Done(); }
    // Lookups still to come in this run: the rest of the walk from the cursor on, then the modifier lookups.
    int LookupsLeft(EHarvestService service) const;
    int LookupsPlanned(EHarvestService service) const { return LookupsDone(service) + LookupsLeft(service); }
    // Paused after a refusal: nothing is sent to the service until the pause ends.
    bool IsPaused(EHarvestService service) const { return Chain(service).IsPaused(); }
    // Milliseconds of the pause still to go; 0 when not paused.
    qint64 PauseRemainingMs(EHarvestService service) const;
    // The chain ended before its plan did: five refusals, a refusal without waiting, or no answer format left.
    bool IsChainEnded(EHarvestService service) const { return Chain(service).IsEnded(); }
    // Refusals of the service since the program started.
    int Refusals(EHarvestService service) const { return Chain(service).Refusals(); }
    // The format that the service's next lookup uses; empty when none is left.
    QString AnswerFormatName(EHarvestService service) const;
    // quenbrook-cli --no-wait: a refusal ends the service's chain instead of pausing it.
    void SetWaitThroughPauses(bool wait) { m_waitThroughPauses = wait; }
    // The run ended unfinished and could not be kept for later (its last save failed).
    bool UnfinishedRunLost() const { return m_unfinishedRunLost; }
    // A run whose lookups have all come back ends now, as the next tick would end it (the
    // window's close, which does not wait for one): true when one ended.
    bool EndRunIfIdle();
    // How the last run ended, as the history keeps it (for a list run, its last seed).
    ERunStatus LastRunStatus() const { return m_lastRunStatus; }
    // The run has gone and every one of its lookups failed (for a list run: of every seed).
    bool LastRunFailed() const;
    // "Google paused by the service, resuming in 2:35".
    QString PauseStatusText(EHarvestService service) const;

    // The configured suggestion hosts ("Settings": "Google Suggest Host", "Bing Suggest Host").
    static QString GoogleSuggestHost();
    static QString BingSuggestHost();
    // The scheduler's record of a lookup's host: its pace key (CSourcePacing), so that sources
    // pointed at one local service do not hold each other's deferred lookups back.
    static QString HostRecordKey(const QString& address, const QString& engineTag);
    // The request headers of a lookup of the run by its engine tag (the scheduler asks for them).
    QString RequestHeaders(const QString& engineTag) const;
    // Paces deferred Google lookups to one second after the host's last answer: at start-up
    // for the host set then, and again for each deferred lookup's own host.
    static void WriteGooglePacingEntries();
    static void WriteGooglePacingEntries(const QString& host);
    // The pace of the services' hosts, for the estimates and for tests (its random source).
    CSourcePacing& Pacing() { return m_pacing; }
    const CSourcePacing& Pacing() const { return m_pacing; }

private:
    bool HandleLookupReply(const QString& runContext, const QString& engineTag, const QString& content,
                           bool success, const SLookupReply& reply);
    // A list run: the seed at index starts as a run of its own, with the sources' pace and pauses as they are.
    void StartSeed(int index);
    void ResetSeedState();
    // Ends the seed whose lookups are all done (its summary, its run in the history).
    void EndSeed();
    // Goes on to the list's next seed once nothing of the current one is left to answer.
    void AdvanceSeedList();
    bool IsListRun() const { return !m_seedList.isEmpty(); }
    // Hands the lookup to the pacing of its service's host, which sends it when its turn comes.
    void StartLookup(EHarvestService service, const QString& address, const QString& runContext);
    // Sends the lookups whose host may be asked now; a timer comes back for those that must wait.
    void DispatchPacedLookups();
    void ArmPacingTimer(qint64 atMs);
    // Sends the lookup now (every third of Google's goes through the pending list).
    void SendLookup(EHarvestService service, const QString& address, const QString& runContext);
    CSourceChain& Chain(EHarvestService service) { return m_chains[int(service)]; }
    const CSourceChain& Chain(EHarvestService service) const { return m_chains[int(service)]; }
    QString ModifierLookupAddress(EHarvestService service, int format);
    // Merges the suggestions of a modifier lookup: kept when they hold the seed
    // anywhere; a new row notes the modifier.
    int MergeItems(const QStringList& items, const QString& column, const QString* modifier);
    void HandleAnswer(EHarvestService service, const QString& runContext, const QStringList& items);
    void OnRefusal(EHarvestService service, const QString& runContext, const SLookupReply& reply);
    // An answer that arrived but that format cannot read (or an error status from a source's last
    // format): a failed lookup told by failure, until too many in a row.
    void OnUnreadableAnswer(EHarvestService service, int format, const QString& runContext, const QString& failure);
    void DropFormat(EHarvestService service, int format, const QString& runContext);
    void EndChain(EHarvestService service, const QString& why);
    QString AddressOf(EHarvestService service, int format, const QString& query) const;
    void ResumePausedServices();
    void ResetRunState();
    // Starts the chain of every source the run asks: Bing, then Google, then the further ones.
    void RequestChains();
    // The number of source columns of a row that hold a position.
    int SourcesListing(int row) const;
    bool IsUnfinished() const;
    // Keeps an unfinished run in the data folder; a run with nothing left is removed.
    void SaveUnfinishedRun();
    void ShowStatus(const QString& text);
    // For the run history: the run going on, the query of a chain's lookup in flight, and how the run ended.
    SRunDescription DescribeRun() const;
    QString AskedQuery(EHarvestService service) const;
    void Record(EHarvestService service, ELookupOutcome outcome, const QStringList& items = {});
    ERunStatus EndStatus() const;
    ERunStatus m_lastRunStatus = ERunStatus::kRunning;

    ILookupStarter& m_starter;
    IRunRecorder* m_recorder = nullptr;
    CGenericTableData& m_results;
    IHarvestView* m_view = nullptr;

    QString m_seed;
    QString m_language = QStringLiteral("en:English");
    QString m_country = QStringLiteral("US");
    int m_stopAtCount = 0;
    SHarvestOptions m_options;
    SHarvestOptions m_runOptions;   // those the walk of the run going on (or last run) was set up with
    CLookupWalk m_walk;

    QStringList m_basePhrases;
    bool m_stopped = false;
    CSourceChain m_chains[kServiceCount];   // one per source, by its index
    QString m_runContext;
    bool m_waitThroughPauses = true;
    bool m_unfinishedRunLost = false;
    bool m_runActive = false;   // from Analyze (or a resume) until the run is idle again
    int m_googleRequests = 0;   // never reset
    qint64 m_googleWaitMs = 0;  // Google's pause owed before its next lookup (a new phrase)
    bool m_googleWaiting = false;   // that pause runs: the run goes on
    QObject m_timerContext;     // ends the pauses' timers with the engine
    QStringList m_pending;
    // Lookups waiting for their host's pace, in the order they were asked for.
    struct SPacedLookup {
        EHarvestService service;
        QString address;
        QString runContext;
    };
    std::vector<SPacedLookup> m_paced;
    CSourcePacing m_pacing;
    qint64 m_pacingTimerAt = -1;   // the clock's ms of the pacing timer that is set; -1: none
    bool m_dispatching = false;
    bool m_dispatchAgain = false;
    int m_runStartCount = 0;
    bool m_sortEnabled = true;   // the button starts enabled
    qint64 m_runStartMs = 0;
    double m_runStartDate = 0;   // an OLE date, local time
    int m_foundInRun = 0;
    QString m_lastFailure;
    std::vector<SSeedSummary> m_seedSummaries;
    QStringList m_seedList;   // the seeds of a list run; empty for a run of one seed
    int m_seedIndex = 0;
    int m_reporting = 0;      // a lookup's report is being handled: its job still counts as in progress
    std::optional<SSeedSummary> m_carriedSummary;   // the part of a resumed seed done before its stop
    qint64 m_listSavedMs = 0;   // when the list run was last kept at a seed's start
    // A list run: the lookups per source that the seeds after each one plan, and each source's
    // counts of the seeds that have ended, so that progress and time left cover the whole list.
    std::vector<qint64> m_lookupsAfterSeed;
    std::vector<qint64> m_phrasesAfterSeed;   // the further phrases (past each seed's own) of the seeds after each
    int m_phrasesAlone = 0;    // further phrases asked alone in the run
    int m_phrasesWalked = 0;   // of those, the ones that led on to their letters
    // Google's first answer to each seed adds phrases that every source then asks: what the seeds
    // so far got, so that the seeds to come are expected to get as many.
    int m_googleAddedPhrases = 0;
    int m_seedsGoogleExtended = 0;
    // The lookups a chain at cursor can be expected to make over phraseCount phrases, then the
    // modifier lookups (modifiers < 0: none).
    qint64 ExpectedLookupsLeft(const SCursor& cursor, int phraseCount, int modifiers) const;
    // What each source of the run still has to do, at its host's pace.
    std::vector<SSourceWork> RemainingWork() const;
    int m_listDone[kServiceCount] = {};
    int m_listFailed[kServiceCount] = {};
    void PlanListLookups();
    // The time left on show, and what would make it rise.
    mutable CTimeLeftSmoother m_timeLeft;
    mutable qint64 m_expectedShown = 0;   // lookups done and expected when the time left was last shown
    mutable unsigned m_pausedShown = 0;
    static constexpr qint64 kListSaveEveryMs = 10000;
};
