#include "engine/HarvestEngine.h"

#include "data/ColumnSnapshot.h"
#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "data/RowSort.h"
#include "data/SafeWrite.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/AnswerFormats.h"
#include "engine/KeywordStrength.h"
#include "engine/Refusals.h"
#include "engine/RunState.h"
#include "engine/SeedAnalysis.h"
#include "engine/SourceChain.h"
#include "engine/SuggestServices.h"
#include "http/Clock.h"
#include "text/ControlCharacters.h"
#include "http/LookupScheduler.h"
#include "text/AsciiCase.h"
#include "text/TextServices.h"

#include <QDateTime>
#include <utility>

#include <algorithm>

namespace {
const QString kKeyword = QString::fromLatin1(ResultColumns::kKeyword);
const QString kSourcesColumn = QString::fromLatin1(ResultColumns::kSources);
const QString kYahooColumn = QString::fromLatin1(ResultColumns::kYahoo);
const QString kCount = QString::fromLatin1(ResultColumns::kCount);
const QString kSid = QString::fromLatin1(ResultColumns::kSid);
const QString kStrength = QString::fromLatin1(ResultColumns::kStrength);
const QString kModifier = QString::fromLatin1(ResultColumns::kModifier);
const QString kSeedColumn = QString::fromLatin1(ResultColumns::kSeed);
const QString kFirstSeen = QString::fromLatin1(ResultColumns::kFirstSeen);
const QString kLastSeen = QString::fromLatin1(ResultColumns::kLastSeen);
const QString kAcceptAny = QStringLiteral("*");

// A position cell counts only when it holds an unsigned 8-bit integer.
int PositionOf(const CVariant& v)
{
    return v.Type() == VT_UI1 ? int(v.AsUI1()) : 0;
}

int RowCount(const CGenericTableData& table)
{
    return table.GetSize();
}

// Each source's position column is named after the source.
const QString& ColumnOf(EHarvestService service)
{
    static const QList<QString> columns = [] {
        QList<QString> names;
        for (const EHarvestService s : kAllServices)
            names.append(ServiceName(s));
        return names;
    }();
    return columns[int(service)];
}

// Wall time as the table keeps dates: OLE days since 1899-12-30, local time, with the
// milliseconds, so that two runs within one second still tell their rows apart.
double OleDateOf(qint64 epochMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs);
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    return double(days) + local.time().msecsSinceStartOfDay() / 86400000.0;
}

// "2:35": minutes and seconds, the seconds rounded up so that 0:00 is never shown while paused.
QString MinutesAndSeconds(qint64 ms)
{
    const qint64 seconds = (qMax<qint64>(ms, 0) + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
}

CHarvestEngine::CHarvestEngine(ILookupStarter& starter, CGenericTableData& results, IHarvestView* view)
    : m_starter(starter), m_results(results), m_view(view)
{
    for (const EHarvestService service : kAllServices)
        Chain(service) = CSourceChain(service);
}

QString CHarvestEngine::GoogleSuggestHost()
{
    return SuggestHost(EHarvestService::kGoogle);
}

QString CHarvestEngine::BingSuggestHost()
{
    return SuggestHost(EHarvestService::kBing);
}

void CHarvestEngine::WriteGooglePacingEntries()
{
    // The section is the host as the scheduler names it: without a scheme the setting may carry.
    WriteGooglePacingEntries(
        CLookupScheduler::HostOfUrl(AddressStart(GoogleSuggestHost(), Settings::kGoogleSuggestHost.defaultValue)));
}

void CHarvestEngine::WriteGooglePacingEntries(const QString& host)
{
    // Read before written, as this runs for every deferred lookup: a host set since the start
    // (in Settings, with `config`, by the demo) is paced from its first deferred lookup on.
    if (ReadSetting(Settings::kConnectionMinWait, host) != 1)
        WriteSetting(Settings::kConnectionMinWait, host, 1);
    if (ReadSetting(Settings::kConnectionMaxWait, host) != 1)
        WriteSetting(Settings::kConnectionMaxWait, host, 1);
}

int CHarvestEngine::LookupsInProgress() const
{
    return m_starter.LookupsInProgress();
}

bool CHarvestEngine::IsBusy() const
{
    if (m_starter.LookupsInProgress() > 0 || !m_pending.isEmpty() || !m_paced.empty() || m_googleWaiting)
        return true;
    for (const EHarvestService service : kAllServices)
        if (IsPaused(service))
            return true;
    return false;
}

int CHarvestEngine::RowsAdded() const
{
    return RowCount(m_results) - m_runStartCount;
}

void CHarvestEngine::ShowStatus(const QString& text)
{
    if (m_view)
        m_view->SetStatusText(text);
}

bool CHarvestEngine::StartAnalysis()
{
    if (m_seed.isEmpty() || IsBusy())
        return false;
    m_seedList.clear();
    m_seedSummaries.clear();
    m_carriedSummary.reset();
    for (CSourceChain& chain : m_chains)
        chain.Rewind();
    m_basePhrases = BasePhrasesFromSeed(m_seed);
    m_runOptions = m_options;
    m_walk.SetUp(m_language, m_runOptions);
    ResetRunState();
    if (m_recorder)
        m_recorder->RunStarted(DescribeRun());
    RequestChains();
    // Kept from the start, so that a run whose program is killed can be resumed: the
    // cursors stand where the results file last saw them.
    SWriteFailure failure;
    if (!SaveRunState(CurrentRunState(), &failure))
        ShowStatus(QStringLiteral("The run cannot be kept for a resume: ") + failure.Message());
    return true;
}

bool CHarvestEngine::ResumeRun(const SRunState& state)
{
    if (IsBusy())
        return false;
    CLookupWalk walk;
    walk.SetUp(state.language, state.options);
    // The cursors count letters and modifiers of the walk the run was saved with.
    if (walk.LetterCount() != state.letterCount || walk.ModifierCount() != state.modifierCount) {
        ShowStatus(QStringLiteral("The unfinished run cannot go on: its letters or modifier words have changed"));
        return false;
    }
    m_seed = state.seed;
    m_seedList = state.seedList;
    m_seedIndex = state.seedIndex;
    m_seedSummaries = state.seedSummaries;
    m_carriedSummary.reset();
    if (IsListRun() && int(m_seedSummaries.size()) == m_seedIndex + 1) {
        m_carriedSummary = m_seedSummaries.back();
        m_seedSummaries.pop_back();
    }
    m_runContext = m_seed;   // a chain that ends before any lookup keeps the run under its seed
    m_language = state.language;
    m_country = state.country;
    m_basePhrases = state.basePhrases;
    m_runOptions = state.options;
    m_walk = walk;
    for (const EHarvestService service : kAllServices)
        Chain(service).RestoreCursor(state.Chain(service));
    ResetRunState();
    // What Google added to the seed going on is all the resumed list knows of its additions.
    if (const qsizetype added = m_basePhrases.size() - BasePhrasesFromSeed(m_seed).size(); added > 0) {
        m_googleAddedPhrases = int(added);
        m_seedsGoogleExtended = 1;
    }
    // The seed goes on as one run: a row its stopped part found is not found anew.
    if (m_carriedSummary && state.seedStartDate > 0)
        m_runStartDate = state.seedStartDate;
    PlanListLookups();
    if (m_recorder)
        m_recorder->RunResumed(DescribeRun());
    // A pause that the service asked for still holds after a restart, in wall time.
    CClock& clock = CClock::Instance();
    for (const EHarvestService service : kAllServices) {
        if (!m_runOptions.Asks(service))
            continue;
        CSourceChain& chain = Chain(service);
        if (LookupsLeft(service) > 0 && chain.RestorePause(state.Chain(service), clock.NowMs(), clock.EpochMs())) {
            if (!m_waitThroughPauses) {
                // As with a refusal in this run; the pause stays in the kept run.
                EndChain(service, QStringLiteral("%1 asked for a pause; its lookups end for this run")
                                      .arg(ServiceName(service)));
                continue;
            }
            chain.WaitOutPause();
            ShowStatus(PauseStatusText(service));
        }
    }
    RequestChains();
    AdvanceSeedList();
    return true;
}

void CHarvestEngine::ResetRunState()
{
    m_runStartCount = RowCount(m_results);
    m_stopped = false;
    m_unfinishedRunLost = false;
    m_runActive = true;
    m_runStartMs = CClock::Instance().NowMs();
    m_runStartDate = OleDateOf(CClock::Instance().EpochMs());
    m_foundInRun = 0;
    m_lastFailure.clear();
    for (CSourceChain& chain : m_chains)
        chain.StartRun(m_runStartMs);
    m_pacing.StartRun();
    // The summary of the run before is no news about this one.
    ShowStatus(QString());
    m_timeLeft.Reset();
    m_phrasesAlone = 0;
    m_phrasesWalked = 0;
    m_googleAddedPhrases = 0;
    m_seedsGoogleExtended = 0;
    m_expectedShown = 0;
    m_pausedShown = 0;
    std::fill(std::begin(m_listDone), std::end(m_listDone), 0);
    std::fill(std::begin(m_listFailed), std::end(m_listFailed), 0);
    if (m_view)
        m_view->EnableStop(true);
}

void CHarvestEngine::ResetSeedState()
{
    const qint64 now = CClock::Instance().NowMs();
    m_runStartCount = RowCount(m_results);
    m_runStartMs = now;
    // Each seed's rows must tell "found again" from "found by the seed before", even
    // when both start within one millisecond.
    m_runStartDate = std::max(OleDateOf(CClock::Instance().EpochMs()), m_runStartDate + 1.0 / 86400000.0);
    m_foundInRun = 0;
    m_lastFailure.clear();
    for (const EHarvestService service : kAllServices) {
        CSourceChain& chain = Chain(service);
        // Refused too often: the source is left alone for the rest of the list.
        if (!chain.StartSeed(now))
            continue;
        // A pause a refusal started holds for the seeds after it.
        if (m_runOptions.Asks(service) && chain.PausedUntil() > now) {
            if (!m_waitThroughPauses) {
                EndChain(service, QStringLiteral("%1 asked for a pause; its lookups end for this seed")
                                      .arg(ServiceName(service)));
                continue;
            }
            chain.WaitOutPause();   // its first lookup waits out the pause
        }
    }
}

void CHarvestEngine::RequestChains()
{
    m_runContext = m_seed;
    // Bing before Google, as the two have always started; the further sources after them.
    for (const EHarvestService service : {EHarvestService::kBing, EHarvestService::kGoogle})
        if (m_runOptions.Asks(service))
            RequestNextLookup(service, m_runContext);
    for (const EHarvestService service : kAllServices)
        if (service != EHarvestService::kBing && service != EHarvestService::kGoogle && m_runOptions.Asks(service))
            RequestNextLookup(service, m_runContext);
}

SRunState CHarvestEngine::CurrentRunState() const
{
    SRunState state;
    state.seed = m_runContext;
    state.language = m_language;
    state.country = m_country;
    state.basePhrases = m_basePhrases;
    state.options = m_runOptions;
    state.seedList = m_seedList;
    state.seedIndex = IsListRun() ? m_seedIndex : 0;
    if (IsListRun()) {
        state.seedSummaries = m_seedSummaries;
        state.seedStartDate = m_runStartDate;
    }
    state.letterCount = m_walk.LetterCount();
    state.modifierCount = m_walk.ModifierCount();
    const CClock& clock = CClock::Instance();
    for (const EHarvestService service : kAllServices)
        state.Chain(service) = Chain(service).Saved(clock.NowMs(), clock.EpochMs());
    return state;
}

bool CHarvestEngine::IsUnfinished() const
{
    if (m_stopped)
        return true;
    for (const EHarvestService service : kAllServices)
        if (m_runOptions.Asks(service) && IsChainEnded(service))
            return true;
    return false;
}

void CHarvestEngine::SaveUnfinishedRun()
{
    const SRunState state = CurrentRunState();
    if (state.LookupsLeft() > 0) {
        SWriteFailure failure;
        QString damaged;
        const bool saved = SaveRunState(state, &failure, &damaged);
        if (!damaged.isEmpty())
            ShowStatus(damaged);
        // Said once a run: the run is saved again after each answer that comes after Stop.
        if (!saved && !m_unfinishedRunLost)
            ShowStatus(QStringLiteral("The unfinished run could not be kept in the data folder: ") + failure.Message());
        m_unfinishedRunLost = !saved;
        return;
    }
    RemoveRunState(state.seed, state.language, state.country);
}

QString CHarvestEngine::MakeQueryText(int phraseIndex, int letterIndex) const
{
    const QString phrase = m_basePhrases.value(phraseIndex);
    if (letterIndex <= 0 || letterIndex > m_walk.LetterCount())
        return phrase;
    QString query = phrase;
    if (!m_seed.isEmpty())
        query += QLatin1Char('+');
    query += m_walk.Letter(letterIndex);
    return query;
}

QString CHarvestEngine::NextLookupAddress(EHarvestService service)
{
    CSourceChain& chain = Chain(service);
    SCursor& cursor = chain.Cursor();
    const int format = chain.CurrentFormat();
    if (format < 0)
        return QString();
    if (chain.InModifierLookups())
        return ModifierLookupAddress(service, format);
    while (cursor.letter > m_walk.LetterCount() || cursor.letter < 0 || cursor.phrase < 0
           || cursor.phrase >= m_basePhrases.size()) {
        ++cursor.phrase;
        if (cursor.phrase < 0 || cursor.phrase >= m_basePhrases.size()) {
            // A chain past its last phrase stays there, however often it is asked again (a resumed
            // list asks its finished chains once more), so that its place can still be kept.
            cursor.phrase = std::min(cursor.phrase, int(m_basePhrases.size()));
            if (m_walk.ModifierCount() == 0 || m_basePhrases.isEmpty())
                return QString();
            cursor.modifier = 0;
            return ModifierLookupAddress(service, format);
        }
        if (service == EHarvestService::kGoogle)
            m_googleWaitMs += kGoogleWaitMs;
        cursor.letter = 0;
    }
    return AddressOf(service, format, EncodedQueryText(cursor.phrase, cursor.letter));
}

QString CHarvestEngine::EncodedQueryText(int phraseIndex, int letterIndex) const
{
    // The walk's "+" joins phrase and letter as a space; a "+" of the phrase itself is text.
    QString query = QueryEncode(m_basePhrases.value(phraseIndex));
    if (letterIndex <= 0 || letterIndex > m_walk.LetterCount())
        return query;
    if (!m_seed.isEmpty())
        query += QLatin1Char('+');
    return query + QueryEncode(m_walk.Letter(letterIndex));
}

QString CHarvestEngine::ModifierLookupAddress(EHarvestService service, int format)
{
    const SCursor& cursor = Chain(service).Cursor();
    if (cursor.modifier < 0 || cursor.modifier >= m_walk.ModifierCount())
        return QString();
    // The seed of the run is the first base phrase.
    const CLookupWalk::SModifierLookup m = m_walk.Modifier(cursor.modifier);
    const QString seed = QueryEncode(m_basePhrases.first());
    const QString modifier = QueryEncode(m.modifier);
    return AddressOf(service, format, m.before ? modifier + QLatin1Char('+') + seed : seed + QLatin1Char('+') + modifier);
}

QString CHarvestEngine::AddressOf(EHarvestService service, int format, const QString& query) const
{
    const SAnswerFormat& f = AnswerFormats(service)[format];
    return f.buildAddress(HostForFormat(f, SuggestHost(service)), query, m_language, m_country);
}

QString CHarvestEngine::AnswerFormatName(EHarvestService service) const
{
    const int format = Chain(service).CurrentFormat();
    return format < 0 ? QString() : QString::fromLatin1(AnswerFormats(service)[format].name);
}

int CHarvestEngine::LookupsLeft(EHarvestService service) const
{
    return Chain(service).LookupsLeft(int(m_basePhrases.size()), m_walk.LetterCount(), m_walk.ModifierCount());
}

qint64 CHarvestEngine::PauseRemainingMs(EHarvestService service) const
{
    return Chain(service).PauseRemainingMs(CClock::Instance().NowMs());
}

QString CHarvestEngine::PauseStatusText(EHarvestService service) const
{
    // "resuming in 0:00" would count down nothing.
    const qint64 remaining = PauseRemainingMs(service);
    if (remaining < 1000)
        return QStringLiteral("%1 paused by the service, resuming at once").arg(ServiceName(service));
    return QStringLiteral("%1 paused by the service, resuming in %2")
        .arg(ServiceName(service), MinutesAndSeconds(remaining));
}

bool CHarvestEngine::AdvancePhrase(EHarvestService service)
{
    SCursor& cursor = Chain(service).Cursor();
    ++cursor.phrase;
    if (cursor.phrase < 0 || cursor.phrase >= m_basePhrases.size())
        return false;
    if (service == EHarvestService::kGoogle)
        m_googleWaitMs += kGoogleWaitMs;
    cursor.letter = 0;
    return true;
}

bool CHarvestEngine::RequestNextLookup(EHarvestService service, const QString& runContext)
{
    const QString address = NextLookupAddress(service);
    CSourceChain& chain = Chain(service);
    const qint64 wait = service == EHarvestService::kGoogle ? std::exchange(m_googleWaitMs, 0) : 0;
    // A paused service is sent nothing at all; its refused lookup is asked again when the pause ends.
    if (address.isEmpty() || m_stopped || chain.IsEnded() || chain.IsPaused())
        return false;
    chain.NoteAsked();
    if (wait <= 0) {
        StartLookup(service, address, runContext);
        return true;
    }
    // Google's pause before a new phrase runs on a timer, so the window answers meanwhile;
    // the lookup then goes out as it would have after the pause.
    m_googleWaiting = true;
    CClock::Instance().CallAfterMs(wait, &m_timerContext, [this, service, address, runContext] {
        m_googleWaiting = false;
        CSourceChain& waited = Chain(service);
        if (m_stopped || waited.IsEnded() || waited.IsPaused()) {
            waited.SetInFlight(false);
            return;
        }
        StartLookup(service, address, runContext);
    });
    return true;
}

void CHarvestEngine::StartLookup(EHarvestService service, const QString& address, const QString& runContext)
{
    m_paced.push_back(SPacedLookup{service, address, runContext});
    DispatchPacedLookups();
}

void CHarvestEngine::DispatchPacedLookups()
{
    // A lookup sent here may be answered before the call returns (and ask for the next one).
    if (m_dispatching) {
        m_dispatchAgain = true;
        return;
    }
    m_dispatching = true;
    CClock& clock = CClock::Instance();
    do {
        m_dispatchAgain = false;
        qint64 soonest = -1;
        for (size_t i = 0; i < m_paced.size();) {
            const QString key = CSourcePacing::PaceKey(m_paced[i].service, m_paced[i].address);
            const qint64 wait = m_pacing.WaitMs(m_paced[i].service, key, clock.NowMs());
            if (wait != 0) {
                if (wait > 0)
                    soonest = soonest < 0 ? wait : std::min(soonest, wait);
                ++i;
                continue;
            }
            const SPacedLookup lookup = m_paced[i];
            m_paced.erase(m_paced.begin() + qsizetype(i));
            m_pacing.NoteSent(lookup.service, key);
            SendLookup(lookup.service, lookup.address, lookup.runContext);
        }
        if (soonest > 0)
            ArmPacingTimer(clock.NowMs() + soonest);
    } while (m_dispatchAgain);
    m_dispatching = false;
}

void CHarvestEngine::ArmPacingTimer(qint64 atMs)
{
    // One timer at a time, the soonest: a later one would only find nothing to do.
    if (m_pacingTimerAt >= 0 && m_pacingTimerAt <= atMs)
        return;
    m_pacingTimerAt = atMs;
    CClock& clock = CClock::Instance();
    clock.CallAfterMs(atMs - clock.NowMs(), &m_timerContext, [this, atMs] {
        if (m_pacingTimerAt == atMs)
            m_pacingTimerAt = -1;
        DispatchPacedLookups();
    });
}

void CHarvestEngine::SendLookup(EHarvestService service, const QString& address, const QString& runContext)
{
    const QString tag = ServiceTag(service);
    // Only Google's own lookups are paced through the pending list.
    if (service != EHarvestService::kGoogle) {
        m_starter.StartLookup(address, runContext, tag, kMaxAnswerBytes, kAcceptAny);
        return;
    }
    ++m_googleRequests;
    if (m_googleRequests % 3 != 0) {
        m_starter.StartLookup(address, runContext, tag, kMaxAnswerBytes, kAcceptAny);
    } else {
        WriteGooglePacingEntries(CLookupScheduler::HostOfUrl(address));
        m_pending.append(CLookupScheduler::MakePendingEntry(address, runContext, tag));
    }
}

int CHarvestEngine::MergeSuggestions(const QStringList& items, const QString& column)
{
    return MergeItems(items, column, nullptr);
}

int CHarvestEngine::MergeItems(const QStringList& items, const QString& column, const QString* modifier)
{
    const QString seed = AsciiLower(m_seed);
    const qsizetype n = qMin<qsizetype>(5, m_seed.size());
    const QStringView prefix = QStringView(seed).first(n);
    const bool keepSources = m_runOptions.AsksMoreSources() || m_results.FindHeading(kSourcesColumn) >= 0;
    int merged = 0;
    std::vector<int> stamped;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = ControlsToSpaces(items[i]);
        const QString t = AsciiLower(item.trimmed());
        // A modifier lookup finds the seed anywhere in a suggestion ("how to clean red shoes").
        if (modifier ? !t.contains(seed) : (t.size() < n || QStringView(t).first(n) != prefix))
            continue;
        const CVariant keyword = CVariant::Text(item);
        int row = m_results.FindRow(kKeyword, keyword);
        int previous = 0;
        bool added = false;
        if (row < 0) {
            row = RowCount(m_results);
            added = true;
        } else {
            const CVariant count = m_results.GetValue(row, kCount);
            previous = count.Type() == VT_I4 ? count.AsI4() : 0;
        }
        m_results.SetValue(row, kKeyword, keyword);
        m_results.SetValue(row, column, CVariant::UI1(std::uint8_t((i + 1) % 256)));
        m_results.SetValue(row, kSid, CVariant::I4(row));
        m_results.SetValue(row, kCount, CVariant::I4(previous + 1));
        // A plain run leaves a plain table as it always was (no "Sources" column), but keeps
        // the counts right in a table that has one.
        if (keepSources)
            m_results.SetValue(row, kSourcesColumn, CVariant::I4(SourcesListing(row)));
        if (added && modifier)
            m_results.SetValue(row, kModifier, CVariant::Text(*modifier));
        if (added) {
            m_results.SetValue(row, kSeedColumn, CVariant::Text(m_seed));
            m_results.SetValue(row, kFirstSeen, CVariant::Date(m_runStartDate));
        }
        const CVariant lastSeen = m_results.GetValue(row, kLastSeen);
        if (lastSeen.Type() != VT_DATE || lastSeen.AsR8() != m_runStartDate) {
            ++m_foundInRun;
            m_results.SetValue(row, kLastSeen, CVariant::Date(m_runStartDate));
            stamped.push_back(row);
        }
        ++merged;
    }
    if (merged > 0 && m_view) {
        if (!stamped.empty())
            m_view->RowsStamped(stamped);
        m_view->RefreshItemCount();
    }
    return merged;
}

int CHarvestEngine::SourcesListing(int row) const
{
    int listing = 0;
    for (const EHarvestService service : kAllServices)
        if (m_results.GetValue(row, ColumnOf(service)).Type() == VT_UI1)
            ++listing;
    return listing;
}

void CHarvestEngine::ExtendBasePhrases(const QStringList& items)
{
    const int words = m_basePhrases.isEmpty() ? 0 : CountWords(m_basePhrases.first());
    for (const QString& answer : items) {
        // As the table keeps it: a control character sent back to the services would be a query of its own.
        const QString item = ControlsToSpaces(answer);
        if (item.isEmpty())
            continue;
        bool known = false;
        for (const QString& phrase : std::as_const(m_basePhrases)) {
            if (EqualsNoCase(phrase, item)) {
                known = true;
                break;
            }
        }
        if (known || item.size() > kLongestBasePhrase)
            continue;
        m_basePhrases.append(item);
        if (words == 1)
            break;
    }
}

bool CHarvestEngine::OnLookupResult(const QString& runContext, const QString& engineTag, const QString& content,
                                    const QString& detail, bool success)
{
    return OnLookupReply(runContext, engineTag, content, detail, success, SLookupReply());
}

bool CHarvestEngine::OnLookupReply(const QString& runContext, const QString& engineTag, const QString& content,
                                   const QString& /*detail*/, bool success, const SLookupReply& reply)
{
    ++m_reporting;
    // The host may be asked again once its interval has passed, by this chain or another on it.
    EHarvestService service;
    if (ServiceOfTag(engineTag, service))
        m_pacing.NoteAnswered(service, CClock::Instance().NowMs());
    const bool handled = HandleLookupReply(runContext, engineTag, content, success, reply);
    DispatchPacedLookups();
    AdvanceSeedList();
    --m_reporting;
    return handled;
}

bool CHarvestEngine::HandleLookupReply(const QString& runContext, const QString& engineTag, const QString& content,
                                       bool success, const SLookupReply& reply)
{
    EHarvestService service;
    const bool known = ServiceOfTag(engineTag, service);
    if (known && IsRefusal(service, content, success, reply)) {
        Record(service, ELookupOutcome::kRefused);
        OnRefusal(service, runContext, reply);
        return true;
    }
    if (!known) {
        // Unknown tags: the error text or the stop notice.
        if (!success) {
            m_lastFailure = content;
            ShowStatus(content);
        } else if (m_stopped)
            ShowStatus(QStringLiteral("Lookups Stopped"));
        return true;
    }
    CSourceChain& chain = Chain(service);
    const int format = chain.AskedFormat();
    const bool automatic = chain.IsAutomatic();
    if (!success) {
        // In "auto" an endpoint that has gone (404, 410, 400, ...) gives way to the next format.
        const bool oneFormat = AnswerFormats(service).size() == 1;
        if (automatic && format >= 0 && reply.status >= 400 && !oneFormat) {
            DropFormat(service, format, runContext);
        } else if (automatic && format >= 0 && reply.status >= 400) {
            // A source of one format has no other endpoint to give way to: one error answer is a
            // hiccup like an unreadable one, and only three in a row end the source's lookups.
            Record(service, ELookupOutcome::kFailed);
            OnUnreadableAnswer(service, format, runContext, content);
        } else {
            // A failed lookup is done with: the chain has nothing more in flight.
            Record(service, ELookupOutcome::kFailed);
            chain.CountFailed();
            chain.SetInFlight(false);
            m_lastFailure = content;
            ShowStatus(content);
        }
        return true;
    }
    QStringList items;
    const bool shaped = format >= 0 && AnswerFormats(service)[format].parse(content, items);
    if (!shaped) {
        if (automatic && format >= 0) {
            OnUnreadableAnswer(service, format, runContext,
                               QStringLiteral("%1 sent an answer that the %2 format cannot read")
                                   .arg(ServiceName(service), QLatin1String(AnswerFormats(service)[format].name)));
            return true;
        }
        // A fixed format keeps the old rule: an answer of another shape counts as an empty one.
        items.clear();
    }
    chain.NoteReadable();
    if (chain.TakeFormatAnnouncement()) {
        ShowStatus(QStringLiteral("%1 answers in the %2 format")
                       .arg(ServiceName(service), QLatin1String(AnswerFormats(service)[format].name)));
    }
    Record(service, ELookupOutcome::kAnswered, items);
    chain.CountAnswered(CClock::Instance().NowMs());   // the answer may request the chain's next lookup
    HandleAnswer(service, runContext, items);
    // The answer moved the cursor of a run that is kept for later.
    if (m_stopped && m_runActive)
        SaveUnfinishedRun();
    return true;
}

void CHarvestEngine::OnRefusal(EHarvestService service, const QString& runContext, const SLookupReply& reply)
{
    CSourceChain& chain = Chain(service);
    chain.NoteRefusal();
    // After Stop the refused lookup simply stays where the cursor is.
    if (m_stopped) {
        chain.SetInFlight(false);
        return;
    }
    const QString name = ServiceName(service);
    if (chain.RefusalsInRun() >= kRefusalsEndingTheChain) {
        EndChain(
            service,
            QStringLiteral("%1 refused %2 lookups; its lookups end for this run").arg(name).arg(chain.RefusalsInRun()));
        return;
    }
    CClock& clock = CClock::Instance();
    const qint64 pause = RetryAfterMs(reply.headers, clock.EpochMs()).value_or(DefaultPauseMs(chain.Refusals()));
    if (!m_waitThroughPauses) {
        // A list's next seeds leave the source alone until the pause would have ended.
        if (IsListRun())
            chain.KeepPauseUntil(clock.NowMs() + pause);
        EndChain(service, QStringLiteral("%1 refused a lookup; its lookups end for this run").arg(name));
        return;
    }
    chain.PauseUntil(clock.NowMs() + pause);
    m_runContext = runContext;
    ShowStatus(PauseStatusText(service));
}

void CHarvestEngine::OnUnreadableAnswer(EHarvestService service, int format, const QString& runContext,
                                        const QString& failure)
{
    CSourceChain& chain = Chain(service);
    const bool gone = chain.NoteUnreadable();
    chain.SetInFlight(false);
    if (gone && !chain.IsLastFormat(format)) {
        // The format has gone: the next one asks this lookup again, with a count of its own.
        DropFormat(service, format, runContext);
        return;
    }
    chain.CountFailed();
    m_lastFailure = failure;
    if (gone) {
        DropFormat(service, format, runContext);
        return;
    }
    ShowStatus(m_lastFailure);
    // That lookup is done with; the chain goes on with its next one in the same format.
    chain.StepPastLookup();
    RequestNextLookup(service, runContext);
    if (m_stopped && m_runActive)
        SaveUnfinishedRun();
}

void CHarvestEngine::DropFormat(EHarvestService service, int format, const QString& runContext)
{
    CSourceChain& chain = Chain(service);
    const int next = chain.DropFormat(format);
    const QString name = ServiceName(service);
    if (next < 0) {
        EndChain(service, QStringLiteral("%1 answers in none of its formats; its lookups end").arg(name));
        return;
    }
    ShowStatus(QStringLiteral("%1 does not answer in the %2 format; trying the %3 format")
                   .arg(name, QLatin1String(AnswerFormats(service)[format].name),
                        QLatin1String(AnswerFormats(service)[next].name)));
    // The same lookup again, in the next format: nothing of the plan is skipped.
    if (!RequestNextLookup(service, runContext))
        chain.SetInFlight(false);   // stopped: the lookup stays where the cursor is
}

void CHarvestEngine::EndChain(EHarvestService service, const QString& why)
{
    Chain(service).End(why);
    ShowStatus(why);
    if (m_runActive)
        SaveUnfinishedRun();
}

void CHarvestEngine::ResumePausedServices()
{
    const qint64 now = CClock::Instance().NowMs();
    for (const EHarvestService service : kAllServices) {
        CSourceChain& chain = Chain(service);
        if (!chain.IsPauseOver(now))
            continue;
        chain.Resume(now);
        ShowStatus(ServiceName(service) + QStringLiteral(" resumed"));
        RequestNextLookup(service, m_runContext);
    }
}

void CHarvestEngine::HandleAnswer(EHarvestService service, const QString& runContext, const QStringList& items)
{
    const bool google = service == EHarvestService::kGoogle;
    SCursor& cursor = Chain(service).Cursor();
    if (Chain(service).InModifierLookups()) {
        // No letters follow a modifier lookup: the next modifier does.
        const QString modifier = m_walk.Modifier(cursor.modifier).modifier;
        MergeItems(items, ColumnOf(service), &modifier);
        ++cursor.modifier;
        RequestNextLookup(service, runContext);
        if (m_stopped)
            ShowStatus(QStringLiteral("Lookups Stopped"));
        return;
    }
    MergeSuggestions(items, ColumnOf(service));
    // How often a further phrase alone leads on to its letters, for the time left.
    if (cursor.letter == 0 && cursor.phrase >= 1) {
        ++m_phrasesAlone;
        const QString alone = MakeQueryText(cursor.phrase, 0);
        if (std::any_of(items.cbegin(), items.cend(), [&](const QString& item) { return !EqualsNoCase(item, alone); }))
            ++m_phrasesWalked;
    }

    bool nextLetter = true;
    if (items.isEmpty()) {
        if (cursor.letter == 0) {
            // Nothing for the phrase alone: its letters are skipped.
            nextLetter = false;
            if (AdvancePhrase(service) || m_walk.ModifierCount() > 0)
                RequestNextLookup(service, runContext);
        }
    } else if (cursor.letter == 0) {
        if (google && cursor.phrase == 0) {
            const qsizetype before = m_basePhrases.size();
            ExtendBasePhrases(items);
            m_googleAddedPhrases += int(m_basePhrases.size() - before);
            ++m_seedsGoogleExtended;
        }
        const QString phrase = MakeQueryText(cursor.phrase, 0);
        bool allEqual = true;
        for (const QString& item : std::as_const(items)) {
            if (!EqualsNoCase(item, phrase)) {
                allEqual = false;
                break;
            }
        }
        if (allEqual && AdvancePhrase(service)) {
            RequestNextLookup(service, runContext);
            return;
        }
    }
    if (nextLetter) {
        ++cursor.letter;
        RequestNextLookup(service, runContext);
    }
    if (m_stopped)
        ShowStatus(QStringLiteral("Lookups Stopped"));
}

SServiceProgress CHarvestEngine::ServiceProgress(EHarvestService service) const
{
    const CSourceChain& chain = Chain(service);
    SServiceProgress progress;
    const bool list = IsListRun();
    progress.done = chain.Done() + (list ? m_listDone[int(service)] : 0);
    progress.failed = chain.Failed() + (list ? m_listFailed[int(service)] : 0);
    progress.planned = progress.done;
    progress.pauseLeftMs = PauseRemainingMs(service);
    // The seeds to come, unless the source refused too often to be asked for them.
    if (list && chain.RefusalsInRun() < kRefusalsEndingTheChain && size_t(m_seedIndex) < m_lookupsAfterSeed.size())
        progress.planned += int(std::min<qint64>(m_lookupsAfterSeed[size_t(m_seedIndex)], 1 << 30));
    if (!chain.InFlight()) {
        progress.timeLeftMs = 0;
        return progress;
    }
    const int remaining = LookupsLeft(service);
    progress.planned += remaining;
    // The smoothed pace; Google never goes faster than its pacing lets it: every
    // third lookup waits a second after the host's last answer. A pause still to
    // be waited out comes on top.
    qint64 msPerLookup = chain.PaceMs() < 0 ? -1 : qint64(chain.PaceMs());
    if (service == EHarvestService::kGoogle)
        msPerLookup = std::max<qint64>(msPerLookup, kGoogleWaitMs / 3);
    progress.timeLeftMs = msPerLookup < 0 ? -1 : remaining * msPerLookup + progress.pauseLeftMs;
    return progress;
}

SRunProgress CHarvestEngine::RunProgress() const
{
    SRunProgress progress;
    progress.sources = m_runOptions.sources;
    for (const EHarvestService service : kAllServices)
        if (m_runOptions.Asks(service)) {
            progress.Of(service) = ServiceProgress(service);
            progress.ended[int(service)] = Chain(service).EndedWhy();
        }
    progress.keywords = RowCount(m_results);
    progress.newRows = RowsAdded();
    progress.found = m_foundInRun;
    progress.stopped = m_stopped;
    progress.lastFailure = m_lastFailure;
    progress.list = SeedListProgress();
    // More lookups to come than thought (Google's first answer, a phrase that leads on to its
    // letters, a longer list) and a new pause may raise the time left; nothing else does.
    const qint64 now = CClock::Instance().NowMs();
    unsigned paused = 0;
    for (const EHarvestService service : kAllServices)
        if (m_runOptions.Asks(service) && progress.Of(service).pauseLeftMs > 0)
            paused |= 1u << int(service);
    const std::vector<SSourceWork> work = RemainingWork();
    qint64 expected = progress.Done();
    for (const SSourceWork& w : work)
        expected += w.lookupsLeft;
    const bool cause = expected > m_expectedShown || (paused & ~m_pausedShown) != 0;
    m_expectedShown = expected;
    m_pausedShown = paused;
    progress.runTimeLeftMs = m_timeLeft.Next(EstimateTimeLeftMs(work), now, cause);
    return progress;
}

qint64 CHarvestEngine::ExpectedLookupsLeft(const SCursor& cursor, int phraseCount, int modifiers) const
{
    // A further phrase alone that finds nothing new skips its letters: the run so far tells how
    // often that happens; before it tells anything, one in ten leads on (guessing high costs more
    // than guessing low: the fastest source soon tells).
    const double walks = (m_phrasesWalked + 0.1) / (m_phrasesAlone + 1.0);
    const int letters = m_walk.LetterCount();
    const int modifierLookups = modifiers < 0 ? 0 : m_walk.ModifierCount();
    if (cursor.modifier >= 0)
        return std::max(0, m_walk.ModifierCount() - cursor.modifier);
    if (cursor.phrase >= phraseCount)
        return phraseCount > 0 ? modifierLookups : 0;
    double left = 0;
    if (cursor.letter > 0 || cursor.phrase == 0)
        left += letters + 1 - cursor.letter;   // the seed's own phrase, or a phrase on its letters
    else
        left += 1 + walks * letters;
    left += (phraseCount - 1 - cursor.phrase) * (1 + walks * letters);
    return qint64(left + 0.5) + modifierLookups;
}

qint64 CHarvestEngine::EstimatedTimeLeftMs() const
{
    return EstimateTimeLeftMs(RemainingWork());
}

std::vector<SSourceWork> CHarvestEngine::RemainingWork() const
{
    std::vector<SSourceWork> work;
    // The seeds to come: each one's own phrase walks its letters, its further phrases as this run's
    // did, and Google's first answer adds to each as many phrases as it added to the seeds so far.
    qint64 later = 0;
    if (IsListRun() && size_t(m_seedIndex) < m_phrasesAfterSeed.size()) {
        const qint64 seeds = m_seedList.size() - 1 - m_seedIndex;
        const qint64 added = m_seedsGoogleExtended > 0
            ? seeds * ((m_googleAddedPhrases + m_seedsGoogleExtended / 2) / m_seedsGoogleExtended) : 0;
        later = seeds * (m_walk.LetterCount() + 1 + m_walk.ModifierCount())
            + ExpectedLookupsLeft(SCursor{1, 0, -1}, int(m_phrasesAfterSeed[size_t(m_seedIndex)] + added) + 1, -1);
    }
    for (const EHarvestService service : kAllServices) {
        if (!m_runOptions.Asks(service))
            continue;
        const CSourceChain& chain = Chain(service);
        SSourceWork w;
        w.lookupsLeft = chain.InFlight() ? ExpectedLookupsLeft(chain.Cursor(), int(m_basePhrases.size()), 0) : 0;
        if (chain.RefusalsInRun() < kRefusalsEndingTheChain)
            w.lookupsLeft += later;
        const int format = std::max(0, chain.CurrentFormat());
        w.paceKey = m_pacing.KeyOf(service);
        if (w.paceKey.isEmpty())
            w.paceKey = CSourcePacing::PaceKey(service, AddressOf(service, format, QStringLiteral("a")));
        w.pauseLeftMs = PauseRemainingMs(service);
        work.push_back(w);
    }
    // The measured time of a source on a shared host holds the others' lookups too.
    size_t at = 0;
    for (const EHarvestService service : kAllServices) {
        if (!m_runOptions.Asks(service))
            continue;
        SSourceWork& w = work[at++];
        int sharing = 0;
        for (const SSourceWork& other : work)
            sharing += other.paceKey == w.paceKey && other.lookupsLeft > 0 ? 1 : 0;
        qint64 interval = m_pacing.IntervalMs(w.paceKey);
        if (interval <= 0)
            interval = CSourcePacing::MinIntervalMs(service);
        const CSourceChain& chain = Chain(service);
        w.msPerLookup = LookupMsFrom(AssumedLookupMs(service, interval), chain.MeanAnswerMs(), chain.AnswersInRun(),
                                     sharing, LeastLookupMs(service));
    }
    return work;
}

void CHarvestEngine::OnLookupStatus(const QString& /*part1*/, const QString& part2, const QString& text)
{
    EHarvestService service;
    if (m_view)
        m_view->AddActivity(ServiceOfTag(part2, service) ? ServiceName(service) : part2, text);
}

void CHarvestEngine::StopLookups()
{
    // Only Google lookups wait in the pending list: its chain's next one is dropped.
    if (!m_pending.isEmpty()) {
        Chain(EHarvestService::kGoogle).SetInFlight(false);
        m_pacing.ForgetUnsent(EHarvestService::kGoogle);
    }
    m_stopped = true;
    m_pending.clear();
    // So are the lookups that wait for their host's pace.
    for (const SPacedLookup& lookup : m_paced)
        Chain(lookup.service).SetInFlight(false);
    m_paced.clear();
    // Stop ends a pause with the run; the deadline stays known for a saved run.
    bool endedPause = false;
    for (CSourceChain& chain : m_chains)
        endedPause = chain.EndPause() || endedPause;
    // No answer will come to say it, and the countdown must not stay on show.
    if (endedPause)
        ShowStatus(QStringLiteral("Lookups Stopped"));
    // Closing the window need not wait for a tick: the run is kept now.
    if (m_runActive)
        SaveUnfinishedRun();
    if (m_view)
        m_view->EnableStop(false);
}

bool CHarvestEngine::CheckStopRule() const
{
    const int added = RowsAdded();
    return IsBusy() && added > m_stopAtCount && m_stopAtCount >= kStopAtLowest && m_stopAtCount <= kStopAtHighest;
}

void CHarvestEngine::SortByStrength()
{
    const QStringList columns = StrengthColumns();
    const SStrengthSort sort = StrengthSortOf(CColumnSnapshot(m_results, columns[0]),
                                              CColumnSnapshot(m_results, columns[1]),
                                              CColumnSnapshot(m_results, columns[2]));
    StoreStrengths(sort.strengths);
    m_results.ApplyOrder(sort.order);
    if (m_view)
        m_view->OnResultsSorted();
}

QStringList CHarvestEngine::StrengthColumns()
{
    return {ColumnOf(EHarvestService::kGoogle), ColumnOf(EHarvestService::kBing), kYahooColumn};
}

CHarvestEngine::SStrengthSort CHarvestEngine::StrengthSortOf(const CColumnSnapshot& google,
                                                             const CColumnSnapshot& bing,
                                                             const CColumnSnapshot& yahoo)
{
    const auto position = [](const CColumnSnapshot& column, int row) {
        const CGenericData* cell = row < column.RowCount() ? column.Cell(row) : nullptr;
        return cell ? PositionOf(cell->Value()) : 0;
    };
    SStrengthSort sort;
    const int rows = google.RowCount();
    sort.strengths.reserve(std::size_t(rows));
    // On large pages: a million rows on small ones cost more in page faults than the sort itself.
    std::vector<CGenericData, CHugePageAllocator<CGenericData>> cells(static_cast<std::size_t>(rows));
    std::vector<const CGenericData*, CHugePageAllocator<const CGenericData*>> pointers(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        sort.strengths.push_back(
            CVariant::R4(KeywordStrength(position(google, r), position(yahoo, r), position(bing, r))));
        cells[std::size_t(r)] = sort.strengths.back();
        pointers[std::size_t(r)] = &cells[std::size_t(r)];
    }
    sort.order = SortOrder(pointers, false);
    return sort;
}

void CHarvestEngine::StoreStrengths(const std::vector<CVariant>& strengths)
{
    m_results.SetColumnValues(kStrength, strengths);
}

CHarvestEngine::STickResult CHarvestEngine::OnTimerTick(int currentListRows, const ScheduleFn& scheduleNextLookup)
{
    STickResult result;
    AdvanceSeedList();
    result.busy = IsBusy();
    result.runEnded = EndRunIfIdle();
    if (currentListRows > 0 && !result.busy) {
        if (!m_sortEnabled) {
            m_sortEnabled = true;
            result.postSort = true;
        }
    } else {
        m_sortEnabled = false;
    }
    result.postStop = CheckStopRule();
    ResumePausedServices();
    if (scheduleNextLookup) {
        result.scheduled = scheduleNextLookup(m_pending, kAcceptAny);
        if (result.scheduled == CLookupScheduler::kMustWait && m_view)
            m_view->AddActivity(ServiceName(EHarvestService::kGoogle), QStringLiteral("Waiting..."));
    }
    for (const EHarvestService service : kAllServices)
        if (IsPaused(service))
            ShowStatus(PauseStatusText(service));
    return result;
}

bool CHarvestEngine::EndRunIfIdle()
{
    if (!m_runActive || IsBusy())
        return false;
    // The run has ended: kept when unfinished, forgotten when done.
    if (IsListRun()) {
        EndSeed();
    } else {
        m_lastRunStatus = EndStatus();
        if (m_recorder)
            m_recorder->RunEnded(m_lastRunStatus);
    }
    m_runActive = false;
    if (IsUnfinished()) {
        SaveUnfinishedRun();
    } else {
        RemoveRunState(CurrentRunState());
    }
    return true;
}

QString CHarvestEngine::HostRecordKey(const QString& address, const QString& engineTag)
{
    EHarvestService service;
    if (!ServiceOfTag(engineTag, service))
        return CLookupScheduler::HostOfUrl(address);
    return CSourcePacing::PaceKey(service, address);
}

QString CHarvestEngine::RequestHeaders(const QString& engineTag) const
{
    EHarvestService service = EHarvestService::kGoogle;
    const bool known = ServiceOfTag(engineTag.section(QLatin1Char('_'), 0, 0), service);
    return SuggestRequestHeaders(known ? service : EHarvestService::kGoogle, m_language, m_country);
}

SRunDescription CHarvestEngine::DescribeRun() const
{
    SRunDescription run{m_seed, m_language, m_country, m_runOptions.SourcesText(), {}, {}};
    run.letters = m_runOptions.languageLetters ? QStringLiteral("language") : QStringLiteral("a-z");
    if (m_runOptions.digits)
        run.letters += QStringLiteral(",digits");
    QStringList sets;
    for (const EModifierSet set : kModifierSets)
        if (m_runOptions.Expands(set))
            sets.append(ModifierSetName(set));
    run.modifiers = sets.join(QLatin1Char(','));
    return run;
}

// The cursor of a chain moves only when its lookup is answered, so until then it names the lookup asked.
QString CHarvestEngine::AskedQuery(EHarvestService service) const
{
    const SCursor& cursor = Chain(service).Cursor();
    if (Chain(service).InModifierLookups())
        return m_walk.ModifierQuery(m_basePhrases.value(0), cursor.modifier);
    const QString phrase = m_basePhrases.value(cursor.phrase);
    if (cursor.letter <= 0 || cursor.letter > m_walk.LetterCount())
        return phrase;
    return phrase + QLatin1Char(' ') + m_walk.Letter(cursor.letter);
}

void CHarvestEngine::Record(EHarvestService service, ELookupOutcome outcome, const QStringList& items)
{
    if (!m_recorder)
        return;
    // The history keeps the suggestions as the table does, never what would move a terminal.
    QStringList clean;
    clean.reserve(items.size());
    for (const QString& item : items)
        if (QString text = ControlsToSpaces(item); !text.isEmpty())
            clean.append(std::move(text));
    m_recorder->LookupDone(ServiceName(service), AskedQuery(service), outcome, clean);
}

bool CHarvestEngine::LastRunFailed() const
{
    if (IsListRun() || !m_seedSummaries.empty())
        return !m_seedSummaries.empty()
            && std::all_of(m_seedSummaries.cbegin(), m_seedSummaries.cend(),
                           [](const SSeedSummary& s) { return s.FailedEntirely(); });
    return m_lastRunStatus == ERunStatus::kFailed;
}

ERunStatus CHarvestEngine::EndStatus() const
{
    int done = 0, failed = 0;
    for (const EHarvestService service : kAllServices)
        if (m_runOptions.Asks(service)) {
            done += Chain(service).Done();
            failed += Chain(service).Failed();
        }
    // Nothing came back: not a run that found nothing, and no base for the next one.
    if (done > 0 && failed == done)
        return ERunStatus::kFailed;
    if (m_stopped)
        return ERunStatus::kStopped;
    for (const EHarvestService service : kAllServices)
        if (m_runOptions.Asks(service) && IsChainEnded(service))
            return Chain(service).RefusalsInRun() > 0 ? ERunStatus::kRefused : ERunStatus::kStopped;
    return ERunStatus::kDone;
}
