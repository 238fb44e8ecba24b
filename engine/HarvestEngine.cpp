#include "engine/HarvestEngine.h"

#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/KeywordStrength.h"
#include "engine/SeedAnalysis.h"
#include "engine/SuggestServices.h"
#include "text/AsciiCase.h"
#include "http/Clock.h"
#include "http/LookupScheduler.h"

#include <algorithm>

namespace {
const QString kKeyword = QString::fromLatin1(ResultColumns::kKeyword);
const QString kGoogleColumn = QString::fromLatin1(ResultColumns::kGoogle);
const QString kBingColumn = QString::fromLatin1(ResultColumns::kBing);
const QString kYahooColumn = QString::fromLatin1(ResultColumns::kYahoo);
const QString kCount = QString::fromLatin1(ResultColumns::kCount);
const QString kSid = QString::fromLatin1(ResultColumns::kSid);
const QString kStrength = QString::fromLatin1(ResultColumns::kStrength);
const QString kModifier = QString::fromLatin1(ResultColumns::kModifier);
const QString kAcceptAny = QStringLiteral("*");

// A position cell counts only when it holds an unsigned 8-bit integer.
int PositionOf(const CVariant& v) { return v.Type() == VT_UI1 ? int(v.AsUI1()) : 0; }

int RowCount(const CGenericTableData& table) { return table.GetSize(); }
}

CHarvestEngine::CHarvestEngine(ILookupStarter& starter, CGenericTableData& results, IHarvestView* view)
    : m_starter(starter), m_results(results), m_view(view)
{
}

QString CHarvestEngine::GoogleSuggestHost()
{
    const QString host = ReadSetting(Settings::kGoogleSuggestHost).trimmed();
    return host.isEmpty() ? Settings::kGoogleSuggestHost.Default() : host;
}

QString CHarvestEngine::BingSuggestHost()
{
    const QString host = ReadSetting(Settings::kBingSuggestHost).trimmed();
    return host.isEmpty() ? Settings::kBingSuggestHost.Default() : host;
}

void CHarvestEngine::WriteGooglePacingEntries()
{
    const QString host = GoogleSuggestHost();
    WriteSetting(Settings::kConnectionMinWait, host, 1);
    WriteSetting(Settings::kConnectionMaxWait, host, 1);
}

int CHarvestEngine::LookupsInProgress() const { return m_starter.LookupsInProgress(); }

bool CHarvestEngine::IsBusy() const { return m_starter.LookupsInProgress() > 0 || !m_pending.isEmpty(); }

int CHarvestEngine::RowsAdded() const { return RowCount(m_results) - m_runStartCount; }

void CHarvestEngine::ShowStatus(const QString& text)
{
    if (m_view)
        m_view->SetStatusText(text);
}

bool CHarvestEngine::StartAnalysis()
{
    if (m_seed.isEmpty() || IsBusy())
        return false;
    m_google = SCursor();
    m_bing = SCursor();
    m_runStartCount = RowCount(m_results);
    m_basePhrases = BasePhrasesFromSeed(m_seed);
    m_walk.SetUp(m_language, m_options);
    m_stopped = false;
    m_googleRun = SServiceRun();
    m_bingRun = SServiceRun();
    m_lastFailure.clear();
    m_runStartMs = CClock::Instance().NowMs();
    m_runGoingOn = true;
    if (m_view)
        m_view->EnableStop(true);
    const QString runContext = m_seed;
    RequestNextLookup(EHarvestService::Bing, runContext);
    RequestNextLookup(EHarvestService::Google, runContext);
    return true;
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
    SCursor& cursor = CursorOf(service);
    if (InModifierLookups(cursor))
        return ModifierLookupAddress(service);
    while (cursor.letter > m_walk.LetterCount() || cursor.letter < 0 || cursor.phrase < 0
           || cursor.phrase >= m_basePhrases.size()) {
        ++cursor.phrase;
        if (cursor.phrase < 0 || cursor.phrase >= m_basePhrases.size()) {
            if (m_walk.ModifierCount() == 0 || m_basePhrases.isEmpty())
                return QString();
            cursor.modifier = 0;
            return ModifierLookupAddress(service);
        }
        if (service == EHarvestService::Google)
            CClock::Instance().SleepMs(kGoogleWaitMs);
        cursor.letter = 0;
    }
    return AddressOf(service, MakeQueryText(cursor.phrase, cursor.letter));
}

QString CHarvestEngine::AddressOf(EHarvestService service, const QString& query) const
{
    return service == EHarvestService::Google ? BuildGoogleAddress(GoogleSuggestHost(), query, m_language, m_country)
                                              : BuildBingAddress(BingSuggestHost(), query, m_language, m_country);
}

// A flag of the cursor rather than "past the last phrase": phrases that the first
// Google answer adds later must not pull the other chain back out of its modifiers.
bool CHarvestEngine::InModifierLookups(const SCursor& cursor) const { return cursor.modifier >= 0; }

QString CHarvestEngine::ModifierLookupAddress(EHarvestService service)
{
    const SCursor& cursor = CursorOf(service);
    if (cursor.modifier < 0 || cursor.modifier >= m_walk.ModifierCount())
        return QString();
    // The seed of the run is the first base phrase.
    return AddressOf(service, m_walk.ModifierQuery(m_basePhrases.first(), cursor.modifier));
}

bool CHarvestEngine::AdvancePhrase(EHarvestService service)
{
    SCursor& cursor = CursorOf(service);
    ++cursor.phrase;
    if (cursor.phrase < 0 || cursor.phrase >= m_basePhrases.size())
        return false;
    if (service == EHarvestService::Google)
        CClock::Instance().SleepMs(kGoogleWaitMs);
    cursor.letter = 0;
    return true;
}

bool CHarvestEngine::RequestNextLookup(EHarvestService service, const QString& runContext)
{
    const QString address = NextLookupAddress(service);
    if (service == EHarvestService::Bing) {
        if (address.isEmpty() || m_stopped)
            return false;
        m_bingRun.inFlight = true;
        m_starter.StartLookup(address, runContext, QString::fromLatin1(kEngineBing), kMaxAnswerBytes, kAcceptAny);
        return true;
    }
    if (address.isEmpty() || m_stopped || m_googleBlocked)
        return false;
    ++m_googleRequests;
    m_googleRun.inFlight = true;
    if (m_googleRequests % 3 != 0)
        m_starter.StartLookup(address, runContext, QString::fromLatin1(kEngineGoogle), kMaxAnswerBytes, kAcceptAny);
    else
        m_pending.append(CLookupScheduler::MakePendingEntry(address, runContext, QString::fromLatin1(kEngineGoogle)));
    return true;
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
    int merged = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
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
        if (added && modifier)
            m_results.SetValue(row, kModifier, CVariant::Text(*modifier));
        ++merged;
    }
    if (merged > 0 && m_view)
        m_view->RefreshItemCount();
    return merged;
}

void CHarvestEngine::ExtendBasePhrases(const QStringList& items)
{
    const int words = m_basePhrases.isEmpty() ? 0 : CountWords(m_basePhrases.first());
    for (const QString& item : items) {
        bool known = false;
        for (const QString& phrase : std::as_const(m_basePhrases)) {
            if (EqualsNoCase(phrase, item)) {
                known = true;
                break;
            }
        }
        if (known)
            continue;
        m_basePhrases.append(item);
        if (words == 1)
            break;
    }
}

bool CHarvestEngine::OnLookupResult(const QString& runContext, const QString& engineTag, const QString& content,
                                    const QString& /*detail*/, bool success)
{
    ++m_answered;
    const bool google = engineTag.compare(QLatin1String(kEngineGoogle), Qt::CaseInsensitive) == 0;
    const bool bing = engineTag.compare(QLatin1String(kEngineBing), Qt::CaseInsensitive) == 0;
    if (google || bing) {
        SServiceRun& run = RunOf(google ? EHarvestService::Google : EHarvestService::Bing);
        run.inFlight = false;   // the answer may request the chain's next lookup
        ++run.done;
        if (!success)
            ++run.failed;
    }
    if (!success) {
        m_lastFailure = content;
        ShowStatus(content);
        return true;
    }
    if (google) {
        if (IsGoogleBlockPage(content)) {
            m_googleBlocked = true;
            return true;
        }
        HandleAnswer(EHarvestService::Google, runContext, content);
    } else if (bing) {
        HandleAnswer(EHarvestService::Bing, runContext, content);
    } else if (m_stopped) {
        // "YAHOO" and unknown tags: only the stop notice.
        ShowStatus(QStringLiteral("Lookups Stopped"));
    }
    return true;
}

void CHarvestEngine::HandleAnswer(EHarvestService service, const QString& runContext, const QString& content)
{
    const bool google = service == EHarvestService::Google;
    QStringList items;
    if (google)
        ExtractBetween(content, QString::fromLatin1(kGoogleItemStart), QString::fromLatin1(kGoogleItemEnd), items);
    else
        ExtractBetween(content, QString::fromLatin1(kBingItemStart), QString::fromLatin1(kBingItemEnd), items);

    SCursor& cursor = CursorOf(service);
    if (InModifierLookups(cursor)) {
        // No letters follow a modifier lookup: the next modifier does.
        const QString modifier = m_walk.Modifier(cursor.modifier).modifier;
        MergeItems(items, google ? kGoogleColumn : kBingColumn, &modifier);
        ++cursor.modifier;
        RequestNextLookup(service, runContext);
        if (m_stopped)
            ShowStatus(QStringLiteral("Lookups Stopped"));
        return;
    }
    MergeSuggestions(items, google ? kGoogleColumn : kBingColumn);

    bool nextLetter = true;
    if (items.isEmpty()) {
        if (cursor.letter == 0) {
            // Nothing for the phrase alone: its letters are skipped.
            nextLetter = false;
            if (AdvancePhrase(service) || m_walk.ModifierCount() > 0)
                RequestNextLookup(service, runContext);
        }
    } else if (cursor.letter == 0) {
        if (google && cursor.phrase == 0)
            ExtendBasePhrases(items);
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
    const SServiceRun& run = RunOf(service);
    SServiceProgress progress;
    progress.done = run.done;
    progress.failed = run.failed;
    progress.planned = run.done;
    if (!run.inFlight) {
        progress.timeLeftMs = 0;
        return progress;
    }
    const SCursor cursor = Cursor(service);
    const int remaining = 1 + LookupsAfter(cursor.phrase, cursor.letter, int(m_basePhrases.size()));
    progress.planned += remaining;
    // The pace so far; Google never goes faster than its pacing lets it: every
    // third lookup waits a second after the host's last answer.
    qint64 msPerLookup = run.done > 0 ? (CClock::Instance().NowMs() - m_runStartMs) / run.done : -1;
    if (service == EHarvestService::Google)
        msPerLookup = std::max<qint64>(msPerLookup, kGoogleWaitMs / 3);
    progress.timeLeftMs = msPerLookup < 0 ? -1 : remaining * msPerLookup;
    return progress;
}

SRunProgress CHarvestEngine::RunProgress() const
{
    SRunProgress progress;
    progress.google = ServiceProgress(EHarvestService::Google);
    progress.bing = ServiceProgress(EHarvestService::Bing);
    progress.keywords = RowCount(m_results);
    progress.newRows = RowsAdded();
    progress.lastFailure = m_lastFailure;
    return progress;
}

void CHarvestEngine::OnLookupStatus(const QString& /*part1*/, const QString& /*part2*/, const QString& text)
{
    ShowStatus(text);
}

void CHarvestEngine::StopLookups()
{
    // Only Google lookups wait in the pending list: its chain's next one is dropped.
    if (!m_pending.isEmpty())
        m_googleRun.inFlight = false;
    m_stopped = true;
    m_pending.clear();
    if (m_view)
        m_view->EnableStop(false);
}

bool CHarvestEngine::CheckStopRule() const
{
    const int added = RowsAdded();
    return IsBusy() && added > m_stopAtCount && m_stopAtCount > 100 && m_stopAtCount < 2500;
}

void CHarvestEngine::SortByStrength()
{
    const int rows = RowCount(m_results);
    for (int r = 0; r < rows; ++r) {
        const int g = PositionOf(m_results.GetValue(r, kGoogleColumn));
        const int b = PositionOf(m_results.GetValue(r, kBingColumn));
        const int y = PositionOf(m_results.GetValue(r, kYahooColumn));
        m_results.SetValue(r, kStrength, CVariant::R4(KeywordStrength(g, y, b)));
    }
    m_results.SortByColumn(kStrength, true);
    if (m_view)
        m_view->OnResultsSorted();
}

CHarvestEngine::STickResult CHarvestEngine::OnTimerTick(int currentListRows, const ScheduleFn& scheduleNextLookup)
{
    STickResult result;
    result.busy = IsBusy();
    if (m_runGoingOn && !result.busy) {
        m_runGoingOn = false;
        result.runEnded = true;
    }
    if (currentListRows > 0 && !result.busy) {
        if (!m_sortEnabled) {
            m_sortEnabled = true;
            result.postSort = true;
        }
        // The hint only when nothing else is to be said.
        if (!m_statusHeld && !result.runEnded)
            ShowStatus(QStringLiteral("Please right click within the list for more options"));
    } else {
        m_sortEnabled = false;
    }
    result.postStop = CheckStopRule();
    if (scheduleNextLookup) {
        result.scheduled = scheduleNextLookup(m_pending, kAcceptAny);
        if (result.scheduled == CLookupScheduler::kMustWait)
            ShowStatus(QStringLiteral("Waiting..."));
    }
    return result;
}
