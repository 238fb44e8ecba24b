// The list runs of the harvest engine: one seed after another over the same chains.
#include "engine/HarvestEngine.h"

#include "data/GenericTableData.h"
#include "engine/RunState.h"
#include "engine/SeedAnalysis.h"
#include "data/SafeWrite.h"
#include "http/Clock.h"

#include <algorithm>

bool CHarvestEngine::StartSeedList(const QStringList& seeds)
{
    if (seeds.isEmpty() || IsBusy())
        return false;
    m_seedList = seeds;
    m_seedSummaries.clear();
    m_carriedSummary.reset();
    m_runOptions = m_options;
    m_walk.SetUp(m_language, m_runOptions);
    ResetRunState();
    PlanListLookups();
    StartSeed(0);
    AdvanceSeedList();
    return true;
}

void CHarvestEngine::PlanListLookups()
{
    m_lookupsAfterSeed.assign(size_t(m_seedList.size()), 0);
    m_phrasesAfterSeed.assign(size_t(m_seedList.size()), 0);
    qint64 after = 0;
    qint64 phrasesAfter = 0;
    for (qsizetype i = m_seedList.size() - 1; i >= 0; --i) {
        m_lookupsAfterSeed[size_t(i)] = after;
        m_phrasesAfterSeed[size_t(i)] = phrasesAfter;
        const int phrases = int(BasePhrasesFromSeed(m_seedList[i]).size());
        after += LookupsLeftFrom(phrases, 0, 0, m_walk.LetterCount(), m_walk.ModifierCount());
        phrasesAfter += std::max(0, phrases - 1);
    }
}

SSeedListProgress CHarvestEngine::SeedListProgress() const
{
    if (!IsListRun())
        return {};
    return {m_seedIndex + 1, int(m_seedList.size())};
}

SSeedListPlan CHarvestEngine::PlanSeedList(const QStringList& seeds) const
{
    SourcePaces paces = UnknownPaces();
    SourcePaces pauses{};
    for (const EHarvestService service : kAllServices) {
        const CSourceChain& chain = Chain(service);
        paces[int(service)] = chain.MeanAnswerMs() < 0 ? -1 : qint64(chain.MeanAnswerMs());
        pauses[int(service)] = std::max<qint64>(0, chain.PausedUntil() - CClock::Instance().NowMs());
    }
    return ::PlanSeedList(seeds, m_language, m_options, paces, pauses);
}

void CHarvestEngine::StartSeed(int index)
{
    m_seedIndex = index;
    m_seed = m_seedList[index];
    m_runContext = m_seed;
    for (CSourceChain& chain : m_chains)
        chain.Rewind();
    m_basePhrases = BasePhrasesFromSeed(m_seed);
    ResetSeedState();
    if (m_recorder)
        m_recorder->RunStarted(DescribeRun());
    // Kept now and then, so that a list whose program is killed goes on near where it was;
    // not at every seed, as a safe write of the whole list would cost more than the seed's step.
    // A Stop saves it at once, and says so if that fails.
    const qint64 now = CClock::Instance().NowMs();
    if (index == 0 || now - m_listSavedMs >= kListSaveEveryMs) {
        m_listSavedMs = now;
        SWriteFailure failure;
        if (!SaveRunState(CurrentRunState(), &failure) && index == 0)
            ShowStatus(QStringLiteral("The list run cannot be kept for a resume: ") + failure.Message());
    }
    RequestChains();
}

void CHarvestEngine::EndSeed()
{
    SSeedSummary summary;
    summary.seed = m_seed;
    summary.keywords = m_foundInRun;
    summary.newRows = RowsAdded();
    for (const EHarvestService service : kAllServices) {
        if (!m_runOptions.Asks(service))
            continue;
        summary.lookups += Chain(service).Done();
        summary.failed += Chain(service).Failed();
        m_listDone[int(service)] += Chain(service).Done();
        m_listFailed[int(service)] += Chain(service).Failed();
    }
    for (const CSourceChain& chain : m_chains)
        summary.refused += chain.RefusalsInSeed();
    summary.timeMs = CClock::Instance().NowMs() - m_runStartMs;
    summary.status = EndStatus();
    m_lastRunStatus = summary.status;
    if (m_carriedSummary) {
        // A resumed seed sums up both of its parts.
        summary.keywords += m_carriedSummary->keywords;
        summary.newRows += m_carriedSummary->newRows;
        summary.lookups += m_carriedSummary->lookups;
        summary.failed += m_carriedSummary->failed;
        summary.refused += m_carriedSummary->refused;
        summary.timeMs += m_carriedSummary->timeMs;
        m_carriedSummary.reset();
    }
    m_seedSummaries.push_back(summary);
    if (m_recorder)
        m_recorder->RunEnded(summary.status);
    if (summary.FailedEntirely() && m_seedIndex + 1 < m_seedList.size())
        ShowStatus(QStringLiteral("Every lookup for \"%1\" failed; the list goes on").arg(m_seed));
    if (m_view)
        m_view->OnSeedEnded(summary);
}

void CHarvestEngine::AdvanceSeedList()
{
    // A seed whose chains all end at once is followed by the next at once, without recursion.
    while (IsListRun() && m_runActive && !m_stopped && m_seedIndex + 1 < m_seedList.size()) {
        const bool busy = m_starter.LookupsInProgress() > m_reporting || !m_pending.isEmpty() || !m_paced.empty()
            || m_googleWaiting
            || std::any_of(std::begin(m_chains), std::end(m_chains),
                           [](const CSourceChain& chain) { return chain.IsPaused(); });
        if (busy)
            return;
        EndSeed();
        StartSeed(m_seedIndex + 1);
    }
}
