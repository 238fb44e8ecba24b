#include "engine/HarvestEngine.h"
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/SafeWrite.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/AnswerFormats.h"
#include "engine/Refusals.h"
#include "engine/RunState.h"
#include "http/LookupScheduler.h"
#include "http/Clock.h"
#include "tests/support/ManualClock.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct SLookup {
    QString address, context, tag;
    qint64 atMs = CClock::Instance().NowMs();   // when it was started
};

// Stands in for the scheduler: records what is started; the test answers.
class CFakeStarter : public ILookupStarter {
public:
    bool StartLookup(const QString& address, const QString& part1, const QString& part2, int maxBytes,
                     const QString& acceptType) override
    {
        EXPECT_EQ(maxBytes, 0x80000);
        EXPECT_EQ(acceptType, S("*"));
        started.append({address, part1, part2});
        running.append(started.size() - 1);
        return true;
    }
    int LookupsInProgress() const override { return int(running.size()); }

    // The queue step, without limit or pause: starts the front pending entry.
    int ScheduleNext(QStringList& pending, const QString& acceptType)
    {
        if (pending.isEmpty())
            return CLookupScheduler::kNothingToDo;
        QString address, part1, part2;
        CLookupScheduler::SplitPendingEntry(pending.takeFirst(), address, part1, part2);
        StartLookup(address, part1, part2, 0x80000, acceptType);
        return CLookupScheduler::kStarted;
    }

    QList<SLookup> started;
    QList<qsizetype> running;   // indexes into started
};

class CRecordingView : public IHarvestView {
public:
    void SetStatusText(const QString& text) override { statuses.append(text); }
    void RefreshItemCount() override { ++refreshes; }
    void EnableStop(bool enable) override { stopEnabled = enable; }
    void OnResultsSorted() override { ++sorts; }
    void AddActivity(const QString& source, const QString& text) override { activity.append(source + u' ' + text); }
    QStringList statuses;
    QStringList activity;
    int refreshes = 0;
    bool stopEnabled = false;
    int sorts = 0;
};

QString GoogleAnswer(const QStringList& items)
{
    QString a = S("<?xml version=\"1.0\"?><toplevel>");
    for (const QString& i : items)
        a += S("<CompleteSuggestion><suggestion data=\"") + i + S("\"/></CompleteSuggestion>");
    return a + S("</toplevel>");
}

// Bing's first format in "auto": osjson.
QString BingAnswer(const QStringList& items)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{S("q"), QJsonArray::fromStringList(items)}).toJson());
}

// The query text of an address (between "q=" or "query=" and the next "&"), its escapes
// decoded; the walk's "+" between phrase and letter stays.
QString QueryOf(const QString& address)
{
    const qsizetype q
        = address.contains(S("query=")) ? address.indexOf(S("query=")) + 6 : address.indexOf(S("&q=")) + 3;
    const qsizetype end = address.indexOf(QLatin1Char('&'), q);
    return QUrl::fromPercentEncoding(address.mid(q, end < 0 ? -1 : end - q).toUtf8());
}

class HarvestEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteSetting(Settings::kGoogleSuggestHost, S("g.test"));
        WriteSetting(Settings::kBingSuggestHost, S("b.test:81"));
        WriteSetting(Settings::kGoogleSuggestFormat, S("auto"));
        WriteSetting(Settings::kBingSuggestFormat, S("auto"));
        // The chains' own rules are what these tests follow; the hosts' pace has tests of its own.
        for (const SSuggestSource& source : SuggestSources())
            WriteSetting(source.intervalSetting, 0);
        m_previousClock = CClock::SetInstance(&clock);
        engine.SetView(&view);
        QFile::remove(GetDataFolder() + kRunStateFileName);
    }
    void TearDown() override { CClock::SetInstance(m_previousClock); }

    bool Analyze(const char* seed)
    {
        engine.SetSeedText(S(seed));
        return engine.StartAnalysis();
    }

    // Index of the running lookup of a service (the newest one).
    qsizetype RunningOf(const char* tag) const
    {
        for (qsizetype i = starter.running.size() - 1; i >= 0; --i) {
            if (starter.started[starter.running[i]].tag == S(tag))
                return starter.running[i];
        }
        return -1;
    }

    // Answers the running lookup of a service; the hook runs while it still counts as running.
    void Answer(const char* tag, const QString& content, bool success = true)
    {
        const qsizetype i = RunningOf(tag);
        ASSERT_GE(i, 0) << "no running " << tag << " lookup";
        const SLookup l = starter.started[i];
        engine.OnLookupResult(l.context, l.tag, content, QString(), success);
        starter.running.removeOne(i);
    }
    // The same with what the job saw.
    void AnswerWith(const char* tag, const QString& content, bool success, const SLookupReply& reply)
    {
        const qsizetype i = RunningOf(tag);
        ASSERT_GE(i, 0) << "no running " << tag << " lookup";
        const SLookupReply copy = reply;
        const SLookup l = starter.started[i];
        engine.OnLookupReply(l.context, l.tag, content, QString(), success, copy);
        starter.running.removeOne(i);
    }
    void Answer(const char* tag, const QString& content, bool success, int status)
    {
        AnswerWith(tag, content, success, SLookupReply{status, {}, QString()});
    }
    void AnswerGoogle(const QStringList& items) { Answer("GOOGLE", GoogleAnswer(items)); }
    void AnswerBing(const QStringList& items) { Answer("BING", BingAnswer(items)); }

    // Runs the queue step until nothing is pending.
    void DrainPending()
    {
        while (starter.ScheduleNext(engine.PendingLookups(), S("*")) == CLookupScheduler::kStarted) {
        }
    }

    // The Google query texts asked so far, in order.
    QStringList GoogleQueries() const
    {
        QStringList q;
        for (const SLookup& l : starter.started)
            if (l.tag == S("GOOGLE"))
                q.append(QueryOf(l.address));
        return q;
    }
    QStringList BingQueries() const
    {
        QStringList q;
        for (const SLookup& l : starter.started)
            if (l.tag == S("BING"))
                q.append(QueryOf(l.address));
        return q;
    }

    CManualClock clock;
    CFakeStarter starter;
    CGenericTableData table;
    CRecordingView view;
    CHarvestEngine engine{starter, table};

private:
    CClock* m_previousClock = nullptr;
};
}

TEST_F(HarvestEngineTest, AnalyzeStartsBingThenGoogleWithTheSeedAsContext)
{
    ASSERT_TRUE(Analyze("red shoes"));
    EXPECT_EQ(engine.BasePhrases(), (QStringList{S("red shoes"), S("shoes red")}));
    ASSERT_EQ(starter.started.size(), 2);
    EXPECT_EQ(starter.started[0].address, S("http://b.test:81/osjson.aspx?query=red%20shoes&market=en-US"));
    EXPECT_EQ(starter.started[0].tag, S("BING"));
    EXPECT_EQ(starter.started[1].address,
              S("http://g.test/complete/search?output=toolbar&q=red%20shoes&hl=en&gl=us&ie=utf-8&oe=utf-8"));
    EXPECT_EQ(starter.started[1].context, S("red shoes"));
    EXPECT_EQ(starter.started[1].tag, S("GOOGLE"));
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_TRUE(engine.IsBusy());

    // Analyze while busy changes nothing.
    EXPECT_FALSE(Analyze("blue shoes"));
    EXPECT_EQ(starter.started.size(), 2);
    EXPECT_EQ(engine.BasePhrases().first(), S("red shoes"));
}

TEST_F(HarvestEngineTest, EveryThirdGoogleLookupIsDeferred)
{
    ASSERT_TRUE(Analyze("red shoes"));
    // Google lookup 1 started; answer so that the letters follow.
    AnswerGoogle({S("red shoes"), S("red shoes for women")});
    EXPECT_EQ(GoogleQueries(), (QStringList{S("red shoes"), S("red shoes+a")}));
    AnswerGoogle({S("red shoes and boots")});
    // Lookup 3 ("red shoes+b") waits in the pending list as a job key.
    EXPECT_EQ(RunningOf("GOOGLE"), -1);
    ASSERT_EQ(engine.PendingLookups().size(), 1);
    EXPECT_EQ(engine.PendingLookups().first(),
              S("http://g.test/complete/search?output=toolbar&q=red%20shoes+b&hl=en&gl=us&ie=utf-8&oe=utf-8::red "
                "shoes::GOOGLE"));
    EXPECT_EQ(engine.GoogleRequestCount(), 3);
    DrainPending();
    AnswerGoogle({});
    AnswerGoogle({});
    AnswerGoogle({});
    EXPECT_EQ(engine.PendingLookups().size(), 1);   // lookup 6
    EXPECT_EQ(GoogleQueries().last(), S("red shoes+d"));
}

TEST_F(HarvestEngineTest, ChainsWalkPhrasesLettersAndEnd)
{
    ASSERT_TRUE(Analyze("red shoes"));
    // First Google answer of the run extends the phrases (several-word seed: every new item).
    AnswerGoogle({S("red shoes"), S("Red Shoes for women"), S("red shoes men"), S("shoes red")});
    EXPECT_EQ(engine.BasePhrases(),
              (QStringList{S("red shoes"), S("shoes red"), S("Red Shoes for women"), S("red shoes men")}));
    // Letters a to z of phrase 0: answers with items or without, the letters go on.
    for (int letter = 1; letter <= 26; ++letter) {
        DrainPending();
        if (letter == 5)
            AnswerGoogle({});
        else
            AnswerGoogle({S("red shoes x")});
    }
    DrainPending();
    // Then phrase 1 alone, after a one-second pause.
    EXPECT_EQ(clock.Slept(), 1000);
    EXPECT_EQ(GoogleQueries().size(), 28);
    EXPECT_EQ(GoogleQueries()[26], S("red shoes+z"));
    EXPECT_EQ(GoogleQueries()[27], S("shoes red"));
    // Only the phrase itself (other letter case): its letters are skipped.
    AnswerGoogle({S("SHOES RED")});
    DrainPending();
    EXPECT_EQ(GoogleQueries().last(), S("Red Shoes for women"));
    EXPECT_EQ(clock.Slept(), 2000);
    // An empty answer for a phrase alone skips its letters too.
    AnswerGoogle({});
    DrainPending();
    EXPECT_EQ(GoogleQueries().last(), S("red shoes men"));
    AnswerGoogle({S("red shoes men")});
    DrainPending();
    // The list is exhausted: the Google chain has ended.
    EXPECT_EQ(RunningOf("GOOGLE"), -1);
    EXPECT_TRUE(engine.PendingLookups().isEmpty());
    EXPECT_EQ(GoogleQueries().size(), 30);

    // Bing never extends the phrases and never waits, but walks the same list.
    const qint64 slept = clock.Slept();
    AnswerBing({S("red shoes")});
    EXPECT_EQ(BingQueries(), (QStringList{S("red shoes"), S("shoes red")}));
    AnswerBing({S("shoes red"), S("shoes red sale")});
    EXPECT_EQ(BingQueries().last(), S("shoes red+a"));
    EXPECT_EQ(clock.Slept(), slept);
    EXPECT_EQ(engine.BasePhrases().size(), 4);
}

// A clock whose timers wait until the test fires them.
class CDeferringClock : public CManualClock {
public:
    void CallAfterMs(qint64 ms, QObject*, std::function<void()> fn) override
    {
        waits.append(ms);
        pending.append(std::move(fn));
    }
    void FireAll()
    {
        for (const std::function<void()>& fn : std::exchange(pending, {}))
            fn();
    }
    QList<qint64> waits;
    QList<std::function<void()>> pending;
};

TEST_F(HarvestEngineTest, GooglesPauseBeforeANewPhraseIsATimerThatLeavesTheThreadFree)
{
    CDeferringClock deferring;
    CClock::SetInstance(&deferring);
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerGoogle({S("red shoes"), S("Red Shoes for women"), S("red shoes men"), S("shoes red")});
    for (int letter = 1; letter <= 26; ++letter) {
        DrainPending();
        AnswerGoogle({S("red shoes x")});
    }
    DrainPending();
    // The letters are done: the next phrase waits one second on a timer, nothing sleeps,
    // and the run counts as going on.
    EXPECT_EQ(deferring.Slept(), 0);
    EXPECT_EQ(deferring.waits, QList<qint64>{1000});
    EXPECT_EQ(GoogleQueries().last(), S("red shoes+z"));
    for (int phrase = 0; phrase < 4; ++phrase)
        AnswerBing({});   // each phrase alone finds nothing: Bing's chain ends
    ASSERT_EQ(RunningOf("BING"), -1);
    EXPECT_TRUE(engine.IsBusy());
    deferring.FireAll();
    DrainPending();
    EXPECT_EQ(GoogleQueries().last(), S("shoes red"));

    // Stopped during a pause, the waiting lookup never goes out.
    const qsizetype asked = GoogleQueries().size();
    AnswerGoogle({S("SHOES RED")});
    ASSERT_EQ(deferring.pending.size(), 1);
    engine.StopLookups();
    deferring.FireAll();
    DrainPending();
    EXPECT_EQ(GoogleQueries().size(), asked);
    EXPECT_FALSE(engine.IsBusy());
}

TEST_F(HarvestEngineTest, OneWordSeedGainsOnlyTheFirstNewSuggestion)
{
    ASSERT_TRUE(Analyze("shoes"));
    AnswerGoogle({S("shoes"), S("shoes for women"), S("shoes men")});
    EXPECT_EQ(engine.BasePhrases(), (QStringList{S("shoes"), S("shoes for women")}));
    EXPECT_EQ(GoogleQueries().last(), S("shoes+a"));
}

TEST_F(HarvestEngineTest, NoPlusBeforeTheLetterWhenTheSeedWasEmptied)
{
    ASSERT_TRUE(Analyze("shoes"));
    engine.SetSeedText(QString());
    EXPECT_EQ(engine.MakeQueryText(0, 0), S("shoes"));
    // No "+" between the phrase and the letter then.
    EXPECT_EQ(engine.MakeQueryText(0, 1), S("shoesa"));
    EXPECT_EQ(engine.MakeQueryText(0, 26), S("shoesz"));
    engine.SetSeedText(S("shoes"));
    EXPECT_EQ(engine.MakeQueryText(0, 26), S("shoes+z"));
}

TEST_F(HarvestEngineTest, MergeFiltersByTheSeedPrefixAndCounts)
{
    engine.SetSeedText(S("Red Shoes"));
    const QStringList items{S(" Red Shoes Sale"), S("redshoes"),  S("Red shoes"),
                            S("red shoes"),       S("red shoes"), S("red")};
    EXPECT_EQ(engine.MergeSuggestions(items, S("Google")), 4);
    ASSERT_EQ(table.GetSize(), 3);
    EXPECT_EQ(table.GetText(0, S("Keyword")), S(" Red Shoes Sale"));
    EXPECT_EQ(table.GetText(1, S("Keyword")), S("Red shoes"));
    EXPECT_EQ(table.GetText(2, S("Keyword")), S("red shoes"));
    EXPECT_EQ(table.GetValue(2, S("Count")).AsI4(), 2);   // twice in one answer
    EXPECT_EQ(table.GetValue(2, S("Google")).Type(), VT_UI1);
    EXPECT_EQ(table.GetValue(2, S("Google")).AsUI1(), 5);   // the later position
    EXPECT_EQ(table.GetValue(2, S("SID")).AsI4(), 2);
    EXPECT_EQ(table.GetValue(0, S("Count")).Type(), VT_I4);
    EXPECT_EQ(view.refreshes, 1);

    // A later merge (another service) keeps the count growing and sets its own column.
    EXPECT_EQ(engine.MergeSuggestions({S("x"), S("red shoes")}, S("Bing")), 1);
    EXPECT_EQ(table.GetValue(2, S("Count")).AsI4(), 3);
    EXPECT_EQ(table.GetValue(2, S("Bing")).AsUI1(), 2);
    EXPECT_EQ(table.GetValue(2, S("Google")).AsUI1(), 5);
    EXPECT_EQ(engine.MergeSuggestions({S("blue")}, S("Bing")), 0);

    // With an empty seed everything is merged.
    engine.SetSeedText(QString());
    EXPECT_EQ(engine.MergeSuggestions({S("blue"), S("")}, S("Bing")), 2);
}

TEST_F(HarvestEngineTest, FailedLookupEndsItsChainWithItsText)
{
    ASSERT_TRUE(Analyze("red shoes"));
    Answer("GOOGLE", S("Error: 500"), false);
    EXPECT_EQ(view.statuses.last(), S("Error: 500"));
    EXPECT_EQ(RunningOf("GOOGLE"), -1);
    EXPECT_TRUE(engine.PendingLookups().isEmpty());
    AnswerBing({S("red shoes"), S("red shoes sale")});
    EXPECT_EQ(BingQueries().last(), S("red shoes+a"));
}

TEST_F(HarvestEngineTest, RefusedServicePausesAndAsksTheRefusedLookupAgain)
{
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerGoogle({S("red shoes"), S("red shoes sale")});
    // "red shoes+a" is refused with the old block page: Google pauses for 180 s, Bing goes on.
    Answer("GOOGLE", S("<html><head><TITLE>sorry...</title></head></html>"));
    EXPECT_TRUE(engine.IsPaused(EHarvestService::kGoogle));
    EXPECT_FALSE(engine.IsPaused(EHarvestService::kBing));
    EXPECT_EQ(engine.PauseRemainingMs(EHarvestService::kGoogle), 180000);
    EXPECT_EQ(view.statuses.last(), S("Google paused by the service, resuming in 3:00"));
    EXPECT_EQ(table.FindRow(S("Keyword"), CVariant::Text(S("sorry..."))), -1);
    AnswerBing({S("red shoes"), S("red shoes blue")});
    const qsizetype googleAsked = GoogleQueries().size();

    // While paused the timer sends Google nothing and counts down; the run stays busy.
    auto schedule = [this](QStringList& pending, const QString& type) { return starter.ScheduleNext(pending, type); };
    clock.Advance(25000);
    starter.running.clear();
    CHarvestEngine::STickResult tick = engine.OnTimerTick(1, schedule);
    EXPECT_TRUE(tick.busy);
    EXPECT_EQ(view.statuses.last(), S("Google paused by the service, resuming in 2:35"));
    EXPECT_EQ(GoogleQueries().size(), googleAsked);
    EXPECT_TRUE(engine.PendingLookups().isEmpty());

    clock.Advance(155000);
    engine.OnTimerTick(1, schedule);
    EXPECT_FALSE(engine.IsPaused(EHarvestService::kGoogle));
    EXPECT_TRUE(view.statuses.contains(S("Google resumed")));
    ASSERT_EQ(GoogleQueries().size(), googleAsked + 1);
    EXPECT_EQ(GoogleQueries().last(), S("red shoes+a"));
    AnswerGoogle({S("red shoes and more")});
    DrainPending();
    EXPECT_EQ(GoogleQueries().last(), S("red shoes+b"));
    EXPECT_GE(table.FindRow(S("Keyword"), CVariant::Text(S("red shoes and more"))), 0);
}

TEST_F(HarvestEngineTest, PausesFollowRetryAfterOrDoubleAndTheFifthRefusalEndsTheChain)
{
    ASSERT_TRUE(Analyze("red shoes"));
    auto tickUntilResumed = [this] {
        const qint64 wait = engine.PauseRemainingMs(EHarvestService::kGoogle);
        clock.Advance(wait);
        engine.OnTimerTick(0, [this](QStringList& p, const QString& t) { return starter.ScheduleNext(p, t); });
        return wait;
    };
    SLookupReply tooMany{429, {}, S("HTTP/1.0 429 X\r\nRetry-After: 7\r\n\r\n")};
    SLookupReply sorry{302, {S("http://g.test/sorry/index?continue=x")}, S("HTTP/1.0 200 OK\r\n\r\n")};
    // Retry-After wins; without it 180 s for the first refusal of the program run, doubling.
    AnswerWith("GOOGLE", S("Error: 429"), false, tooMany);
    EXPECT_EQ(tickUntilResumed(), 7000);
    AnswerWith("GOOGLE", S("<html>whatever</html>"), true, sorry);
    EXPECT_EQ(tickUntilResumed(), 360000);
    AnswerWith("GOOGLE", S("Error: 503"), false, SLookupReply{503, {}, S("HTTP/1.0 503 X\r\n\r\n")});
    EXPECT_EQ(tickUntilResumed(), 720000);
    AnswerWith("GOOGLE", S("Error: 429"), false, SLookupReply{429, {}, QString()});
    EXPECT_EQ(tickUntilResumed(), 1440000);
    EXPECT_EQ(GoogleQueries(), QStringList(5, S("red shoes")));
    // The fifth refusal of the run ends Google's chain, and says so.
    AnswerWith("GOOGLE", S("Error: 429"), false, tooMany);
    EXPECT_TRUE(engine.IsChainEnded(EHarvestService::kGoogle));
    EXPECT_FALSE(engine.IsPaused(EHarvestService::kGoogle));
    EXPECT_EQ(view.statuses.last(), S("Google refused 5 lookups; its lookups end for this run"));
    EXPECT_EQ(engine.Refusals(EHarvestService::kGoogle), 5);
    EXPECT_EQ(GoogleQueries().size(), 5);
    // Bing goes on; a Bing 429 pauses Bing only, with the next doubling of its own.
    AnswerWith("BING", S("Error: 429"), false, SLookupReply{429, {}, QString()});
    EXPECT_EQ(engine.PauseRemainingMs(EHarvestService::kBing), 180000);
}

TEST_F(HarvestEngineTest, StopEndsAPauseAndNoWaitEndsTheChainInstead)
{
    ASSERT_TRUE(Analyze("red shoes"));
    Answer("GOOGLE", S("Error: 429"), false, 429);
    ASSERT_TRUE(engine.IsPaused(EHarvestService::kGoogle));
    AnswerBing({});
    starter.running.clear();
    EXPECT_TRUE(engine.IsBusy());
    engine.StopLookups();
    EXPECT_FALSE(engine.IsPaused(EHarvestService::kGoogle));
    EXPECT_FALSE(engine.IsBusy());
    EXPECT_EQ(view.statuses.last(), S("Lookups Stopped"));
    const qsizetype asked = starter.started.size();
    clock.Advance(3600000);
    engine.OnTimerTick(0, [this](QStringList& p, const QString& t) { return starter.ScheduleNext(p, t); });
    EXPECT_EQ(starter.started.size(), asked);

    engine.SetWaitThroughPauses(false);
    ASSERT_TRUE(Analyze("blue shoes"));
    Answer("GOOGLE", S("Error: 503"), false, 503);
    EXPECT_FALSE(engine.IsPaused(EHarvestService::kGoogle));
    EXPECT_TRUE(engine.IsChainEnded(EHarvestService::kGoogle));
    EXPECT_EQ(view.statuses.last(), S("Google refused a lookup; its lookups end for this run"));
}

TEST_F(HarvestEngineTest, AutoFormatGivesWayToTheNextFormatWithTheSameLookup)
{
    ASSERT_TRUE(Analyze("red shoes"));
    // osjson has gone (404): the same lookup is asked in the "as" format.
    Answer("BING", S("Error: 404"), false, 404);
    EXPECT_EQ(view.statuses.last(), S("Bing does not answer in the osjson format; trying the as format"));
    ASSERT_EQ(BingQueries().size(), 2);
    EXPECT_TRUE(starter.started.last().address.startsWith(
        S("http://b.test:81/AS/Suggestions?qry=red%20shoes&mkt=en-US&cvid=")));
    Answer("BING", S("{\"s\":[{\"q\":\"red shoes\"},{\"q\":\"red shoes blue\"}]}"));
    EXPECT_EQ(view.statuses.last(), S("Bing answers in the as format"));
    EXPECT_EQ(table.GetValue(table.FindRow(S("Keyword"), CVariant::Text(S("red shoes blue"))), S("Bing")).AsUI1(), 2);
    EXPECT_TRUE(starter.started.last().address.contains(S("qry=red%20shoes+a&")));
    EXPECT_EQ(engine.AnswerFormatName(EHarvestService::kBing), S("as"));
    // An endpoint that has gone drops "as" too; qsml is the last one.
    Answer("BING", S("Error: 410"), false, 410);
    EXPECT_EQ(starter.started.last().address, S("http://b.test:81/qsml.aspx?query=red%20shoes+a&market=en-US"));
    Answer("BING", S("Error: 410"), false, 410);
    EXPECT_TRUE(engine.IsChainEnded(EHarvestService::kBing));
    EXPECT_EQ(view.statuses.last(), S("Bing answers in none of its formats; its lookups end"));
    EXPECT_EQ(RunningOf("BING"), -1);
    // Google is not touched by any of it; a network failure is no reason to drop a format.
    Answer("GOOGLE", S("Couldn't connect to server"), false, 0);
    EXPECT_EQ(view.statuses.last(), S("Couldn't connect to server"));
    EXPECT_EQ(engine.AnswerFormatName(EHarvestService::kGoogle), S("toolbar"));
    // The summary names the source that ended, and why.
    engine.OnTimerTick(0, {});
    EXPECT_TRUE(RunSummaryText(engine.RunProgress()).endsWith(S(". Bing answers in none of its formats; its lookups end")))
        << RunSummaryText(engine.RunProgress()).toStdString();
    // The next run tries every format again, from the first.
    starter.running.clear();
    ASSERT_TRUE(Analyze("blue shoes"));
    const auto bing = std::find_if(starter.started.rbegin(), starter.started.rend(),
                                   [](const SLookup& l) { return l.tag == S("BING"); });
    ASSERT_NE(bing, starter.started.rend());
    EXPECT_TRUE(bing->address.startsWith(S("http://b.test:81/osjson.aspx?query=blue%20shoes&"))) << bing->address.toStdString();
    EXPECT_FALSE(RunSummaryText(engine.RunProgress()).contains(S("Bing answers in none")));
}

TEST_F(HarvestEngineTest, AnUnreadableAnswerIsOneFailedLookupAndThreeInARowMoveOn)
{
    ASSERT_TRUE(Analyze("red shoes"));
    const QString page = S("<html><head><title>\u017Forry...</title></head><body>oops</body></html>");
    // One odd answer: a failed lookup; the walk goes on in the same format with the next letter.
    Answer("GOOGLE", page);
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).failed, 1);
    EXPECT_EQ(engine.LookupsDone(EHarvestService::kGoogle), 1);
    EXPECT_EQ(view.statuses.last(), S("Google sent an answer that the toolbar format cannot read"));
    EXPECT_EQ(engine.RunProgress().lastFailure, view.statuses.last());
    EXPECT_EQ(GoogleQueries(), (QStringList{S("red shoes"), S("red shoes+a")}));
    // A readable answer ends the row of failures.
    AnswerGoogle({S("red shoes and boots")});
    DrainPending();
    Answer("GOOGLE", page);
    DrainPending();
    Answer("GOOGLE", page);
    DrainPending();
    EXPECT_EQ(engine.AnswerFormatName(EHarvestService::kGoogle), S("toolbar"));
    // The third in a row: the format gives way, and the next one asks that lookup again.
    Answer("GOOGLE", page);
    DrainPending();
    EXPECT_EQ(engine.AnswerFormatName(EHarvestService::kGoogle), S("firefox"));
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).failed, 3);
    const QStringList asked = GoogleQueries();
    EXPECT_EQ(asked.last(), asked[asked.size() - 2]);
    EXPECT_TRUE(starter.started.last().address.contains(S("client=firefox")));
    // Three more in a row in the last format end the chain; Bing walks on untouched.
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(engine.IsChainEnded(EHarvestService::kGoogle)) << i;
        Answer("GOOGLE", S("garbage"));
        DrainPending();
    }
    EXPECT_TRUE(engine.IsChainEnded(EHarvestService::kGoogle));
    EXPECT_EQ(view.statuses.last(), S("Google answers in none of its formats; its lookups end"));
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).failed, 6);
    AnswerBing({S("red shoes blue")});
    EXPECT_FALSE(engine.IsChainEnded(EHarvestService::kBing));
    EXPECT_GE(RunningOf("BING"), 0);
}

TEST_F(HarvestEngineTest, ARefusalBy403OrDuckDuckGos202PausesLike429)
{
    SHarvestOptions options;
    QString problem;
    ASSERT_TRUE(options.ParseSources(S("google,duckduckgo"), problem));
    engine.SetOptions(options);
    ASSERT_TRUE(Analyze("red shoes"));
    Answer("GOOGLE", S("Error: 403"), false, 403);
    Answer("DUCKDUCKGO", S("Error: 202"), false, 202);
    for (const EHarvestService s : {EHarvestService::kGoogle, EHarvestService::kDuckDuckGo}) {
        EXPECT_TRUE(engine.IsPaused(s)) << ServiceName(s).toStdString();
        EXPECT_FALSE(engine.IsChainEnded(s));
        EXPECT_EQ(engine.LookupsDone(s), 0) << "a refused lookup is asked again";
    }
    // The pause ends on the clock and the refused lookup is asked again.
    const qsizetype asked = starter.started.size();
    clock.Advance(engine.PauseRemainingMs(EHarvestService::kDuckDuckGo));
    engine.OnTimerTick(0, [this](QStringList& p, const QString& t) { return starter.ScheduleNext(p, t); });
    EXPECT_EQ(starter.started.size(), asked + 2);
    EXPECT_EQ(QueryOf(starter.started.last().address.replace(S("?q="), S("&q="))), S("red shoes"));
}

TEST_F(HarvestEngineTest, AnErrorStatusOfAOneFormatSourceIsOneFailedLookupAndThreeInARowEndIt)
{
    SHarvestOptions options;
    QString problem;
    ASSERT_TRUE(options.ParseSources(S("duckduckgo,qwant"), problem));
    engine.SetOptions(options);
    ASSERT_TRUE(Analyze("red shoes"));
    const QString qwantError = S("{\"status\":\"error\",\"data\":{\"error_code\":3}}");
    // One 500, one 404 and one error object that names no captcha: each one failed lookup, the walk goes on.
    Answer("DUCKDUCKGO", S("Error: 500"), false, 500);
    DrainPending();
    Answer("QWANT", qwantError);
    DrainPending();
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kDuckDuckGo).failed, 1);
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kQwant).failed, 1);
    EXPECT_EQ(engine.RunProgress().lastFailure, S("Qwant sent an answer that the v3 format cannot read"));
    for (const char* tag : {"DUCKDUCKGO", "QWANT"})
        EXPECT_GE(RunningOf(tag), 0) << tag << " asks its next lookup";
    Answer("DUCKDUCKGO", BingAnswer({S("red shoes a")}));
    DrainPending();
    // Three in a row end the source's lookups; the other walks on.
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(engine.IsChainEnded(EHarvestService::kDuckDuckGo)) << i;
        Answer("DUCKDUCKGO", S("Error: 404"), false, 404);
        DrainPending();
    }
    EXPECT_TRUE(engine.IsChainEnded(EHarvestService::kDuckDuckGo));
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kDuckDuckGo).failed, 4);
    EXPECT_FALSE(engine.IsChainEnded(EHarvestService::kQwant));
    // A Qwant error object that names a limit is a refusal: a pause, and the lookup is asked again.
    Answer("QWANT", S("{\"status\":\"error\",\"data\":{\"error_code\":24}}"));
    EXPECT_TRUE(engine.IsPaused(EHarvestService::kQwant));
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kQwant).failed, 1);
}

TEST_F(HarvestEngineTest, FixedFormatAndTheDefaultHostOfEachFormat)
{
    WriteSetting(Settings::kGoogleSuggestFormat, S("firefox"));
    WriteSetting(Settings::kBingSuggestHost, S("api.bing.com"));
    WriteSetting(Settings::kBingSuggestFormat, S("as"));
    ASSERT_TRUE(Analyze("red shoes"));
    EXPECT_TRUE(starter.started[0].address.startsWith(S("https://www.bing.com/AS/Suggestions?qry=red%20shoes&")));
    EXPECT_EQ(starter.started[1].address,
              S("http://g.test/complete/search?client=firefox&q=red%20shoes&hl=en&gl=us&ie=utf-8&oe=utf-8"));
    // A fixed format is never dropped: an answer of another shape counts as an empty one.
    Answer("GOOGLE", GoogleAnswer({S("red shoes x")}));
    EXPECT_EQ(GoogleQueries().last(), S("shoes red"));
    Answer("BING", S("Error: 404"), false, 404);
    EXPECT_EQ(view.statuses.last(), S("Error: 404"));
    EXPECT_EQ(RunningOf("BING"), -1);
}

TEST_F(HarvestEngineTest, StoppedRunIsKeptAndGoesOnAfterARestartWithTheLookupsLeft)
{
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerGoogle({S("red shoes"), S("red shoes sale")});   // phrases grow; Google goes on with "red shoes+a"
    AnswerBing({S("red shoes")});                          // Bing skips the letters: "shoes red" next
    AnswerWith("GOOGLE", S("Error: 429"), false, SLookupReply{429, {}, S("HTTP/1.0 429 X\r\nRetry-After: 600\r\n")});
    // A run going on is kept as it started, so that one whose program is killed can be resumed.
    ASSERT_TRUE(LoadRunState().has_value());
    EXPECT_EQ(LoadRunState()->LookupsLeft(), 2 * 2 * 27);
    engine.StopLookups();
    // The Bing lookup in flight still answers and moves its cursor; the kept run follows.
    AnswerBing({S("shoes red blue")});
    std::optional<SRunState> saved = LoadRunState();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->seed, S("red shoes"));
    EXPECT_EQ(saved->language, S("en:English"));
    EXPECT_EQ(saved->country, S("US"));
    EXPECT_EQ(saved->basePhrases, (QStringList{S("red shoes"), S("shoes red"), S("red shoes sale")}));
    EXPECT_EQ(saved->Chain(EHarvestService::kGoogle).phrase, 0);
    EXPECT_EQ(saved->Chain(EHarvestService::kGoogle).letter, 1);
    EXPECT_EQ(saved->Chain(EHarvestService::kBing).phrase, 1);
    EXPECT_EQ(saved->Chain(EHarvestService::kBing).letter, 1);
    EXPECT_EQ(saved->Chain(EHarvestService::kGoogle).pausedUntilEpochMs, clock.EpochMs() + 600000);
    EXPECT_FALSE(saved->Chain(EHarvestService::kBing).pausedUntilEpochMs.has_value());
    EXPECT_EQ(saved->LookupsLeft(), (26 + 2 * 27) + (26 + 27));

    // A restart 100 s later: Bing goes on at once, Google when its pause is over.
    clock.Advance(100000);
    CFakeStarter restarted;
    CGenericTableData rows;
    CHarvestEngine again(restarted, rows, &view);
    ASSERT_TRUE(again.ResumeRun(*saved));
    ASSERT_EQ(restarted.started.size(), 1);
    EXPECT_EQ(QueryOf(restarted.started[0].address), S("shoes red+a"));
    EXPECT_EQ(restarted.started[0].context, S("red shoes"));
    EXPECT_EQ(again.PauseRemainingMs(EHarvestService::kGoogle), 500000);
    EXPECT_EQ(again.LookupsPlanned(EHarvestService::kGoogle), 80);
    clock.Advance(500000);
    again.OnTimerTick(0, [&](QStringList& p, const QString& t) { return restarted.ScheduleNext(p, t); });
    ASSERT_EQ(restarted.started.size(), 2);
    EXPECT_EQ(QueryOf(restarted.started[1].address), S("red shoes+a"));
    EXPECT_EQ(restarted.started[1].tag, S("GOOGLE"));
}

TEST_F(HarvestEngineTest, RunThatEndsNormallyForgetsItsKeptState)
{
    ASSERT_TRUE(Analyze("shoes"));
    engine.StopLookups();
    ASSERT_TRUE(LoadRunState().has_value());
    EXPECT_EQ(LoadRunState()->LookupsLeft(), 2 * 27);
    starter.running.clear();
    // Another seed's run leaves it alone; the same seed's run that ends removes it.
    ASSERT_TRUE(Analyze("boots"));
    AnswerGoogle({});
    AnswerBing({});
    engine.OnTimerTick(0, {});
    EXPECT_TRUE(LoadRunState().has_value());
    ASSERT_TRUE(Analyze("shoes"));
    DrainPending();   // the third Google lookup of the program waits in the queue
    AnswerGoogle({});
    AnswerBing({});
    engine.OnTimerTick(0, {});
    EXPECT_FALSE(LoadRunState().has_value());
}

TEST_F(HarvestEngineTest, NoWaitEndsTheChainOfAKeptPauseInsteadOfWaiting)
{
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerWith("GOOGLE", S("Error: 429"), false, SLookupReply{429, {}, S("HTTP/1.0 429 X\r\nRetry-After: 3000\r\n")});
    engine.StopLookups();
    AnswerBing({});
    const std::optional<SRunState> saved = LoadRunState();
    ASSERT_TRUE(saved.has_value());
    ASSERT_TRUE(saved->Chain(EHarvestService::kGoogle).pausedUntilEpochMs.has_value());

    CFakeStarter restarted;
    CGenericTableData rows;
    CHarvestEngine again(restarted, rows, &view);
    again.SetWaitThroughPauses(false);
    ASSERT_TRUE(again.ResumeRun(*saved));
    EXPECT_FALSE(again.IsPaused(EHarvestService::kGoogle));
    EXPECT_TRUE(again.IsChainEnded(EHarvestService::kGoogle));
    EXPECT_TRUE(view.statuses.contains(S("Google asked for a pause; its lookups end for this run")));
    // Bing goes on; the pause stays with the run kept for later.
    ASSERT_EQ(restarted.started.size(), 1);
    EXPECT_EQ(restarted.started[0].tag, S("BING"));
    ASSERT_TRUE(LoadRunState().has_value());
    EXPECT_EQ(LoadRunState()->Chain(EHarvestService::kGoogle).pausedUntilEpochMs,
              saved->Chain(EHarvestService::kGoogle).pausedUntilEpochMs);
}

TEST_F(HarvestEngineTest, APauseUnderASecondShowsNoCountdown)
{
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerWith("GOOGLE", S("Error: 429"), false, SLookupReply{429, {}, S("HTTP/1.0 429 X\r\nRetry-After: 0\r\n")});
    EXPECT_EQ(view.statuses.last(), S("Google paused by the service, resuming at once"));
}

TEST_F(HarvestEngineTest, ControlCharactersInSuggestionsBecomeSingleSpaces)
{
    ASSERT_TRUE(Analyze("shoes"));
    const QChar nul(0);
    AnswerBing({S("shoes\u001b]0;pwned\u0007 red"), S("shoes") + nul + S("\u0001blue\u009b"),
                S("shoes \u0085 \u007f green")});
    QStringList keywords;
    for (int r = 0; r < table.GetRowCount(); ++r)
        keywords.append(table.GetValue(r, S("Keyword")).TextView().toString());
    EXPECT_EQ(keywords, (QStringList{S("shoes ]0;pwned red"), S("shoes blue"), S("shoes green")}));
}

TEST(RunState, JsonRoundTripAndDamagedFiles)
{
    SRunState state;
    state.seed = QStringLiteral("caf\u00e9 \"x\"");
    state.language = QStringLiteral("de:German");
    state.country = QStringLiteral("-");
    state.basePhrases = {state.seed, QString()};
    state.Chain(EHarvestService::kGoogle) = {1, 27, 1767225600123};
    state.Chain(EHarvestService::kBing) = {2, 0, std::nullopt};
    const std::optional<SRunState> back = RunStateFromJson(RunStateJson(state));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->seed, state.seed);
    EXPECT_EQ(back->basePhrases, state.basePhrases);
    EXPECT_EQ(back->Chain(EHarvestService::kGoogle).letter, 27);
    EXPECT_EQ(back->Chain(EHarvestService::kGoogle).pausedUntilEpochMs, 1767225600123);
    EXPECT_FALSE(back->Chain(EHarvestService::kBing).pausedUntilEpochMs.has_value());
    EXPECT_EQ(back->LookupsLeft(), 0);
    for (const char* bad : {"", "{", "[]", "{\"seed\":1}", "{\"seed\":\"a\",\"basePhrases\":[1]}",
                            "{\"seed\":\"a\",\"basePhrases\":[],\"google\":{}}"})
        EXPECT_FALSE(RunStateFromJson(QByteArray(bad)).has_value()) << bad;
    // A run too large to keep is named for what is too large.
    SRunState big = state;
    for (int i = 0; i <= 100000; ++i)
        big.seedList.append(S("seed %1").arg(i));
    big.seed = big.seedList.first();
    QString problem;
    EXPECT_FALSE(RunStateFromJson(RunStateJson(big), &problem).has_value());
    EXPECT_EQ(problem, S("its list holds more than 100000 seeds"));
}

TEST_F(HarvestEngineTest, StopLetsRunningLookupsAnswerAndRequestsNothingMore)
{
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerGoogle({S("red shoes"), S("red shoes sale")});
    AnswerGoogle({S("red shoes and more")});   // lookup 3 now pending
    ASSERT_EQ(engine.PendingLookups().size(), 1);
    engine.StopLookups();
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_TRUE(engine.PendingLookups().isEmpty());
    const qsizetype started = starter.started.size();
    AnswerBing({S("red shoes blue")});
    EXPECT_EQ(view.statuses.last(), S("Lookups Stopped"));
    EXPECT_EQ(starter.started.size(), started);
    EXPECT_GE(table.FindRow(S("Keyword"), CVariant::Text(S("red shoes blue"))), 0);
    EXPECT_FALSE(engine.IsBusy());
    // A new Analyze clears the stop flag.
    ASSERT_TRUE(Analyze("red shoes"));
    EXPECT_FALSE(engine.IsStopped());
}

TEST_F(HarvestEngineTest, StopRuleByCount)
{
    struct SCase {
        int stopAt;
        int added;
        bool busy;
        bool stop;
    };
    const SCase cases[] = {
        {150, 151, true, true},    {150, 150, true, false},  {150, 151, false, false}, {100, 500, true, false},
        {2500, 3000, true, false}, {2499, 2500, true, true}, {0, 10, true, false},
    };
    for (const SCase& c : cases) {
        CFakeStarter s;
        CGenericTableData t;
        CHarvestEngine e(s, t);
        e.SetStopAtCount(c.stopAt);
        e.SetSeedText(S("k"));
        ASSERT_TRUE(e.StartAnalysis());
        for (int i = 0; i < c.added; ++i)
            t.SetValue(i, S("Keyword"), CVariant::Text(QString::number(i)));
        if (!c.busy)
            s.running.clear();
        EXPECT_EQ(e.CheckStopRule(), c.stop) << c.stopAt << " " << c.added;
        EXPECT_EQ(e.OnTimerTick(0, {}).postStop, c.stop);
    }
}

TEST_F(HarvestEngineTest, TimerArmsSortAfterARunAndReportsWaiting)
{
    // Idle at start with rows: the button starts enabled, so nothing is posted.
    table.SetValue(0, S("Keyword"), CVariant::Text(S("red")));
    EXPECT_FALSE(engine.OnTimerTick(1, {}).postSort);
    ASSERT_TRUE(Analyze("red shoes"));
    view.statuses.clear();
    auto waiting = [](QStringList&, const QString&) { return 1; };
    CHarvestEngine::STickResult tick = engine.OnTimerTick(1, waiting);
    EXPECT_TRUE(tick.busy);
    EXPECT_FALSE(tick.postSort);
    EXPECT_FALSE(engine.CanSort());
    // Waiting and the lookups' own texts are activity, not news for the status line.
    EXPECT_EQ(view.activity, QStringList{S("Google Waiting...")});
    engine.OnLookupStatus(S("red shoes"), S("BING"), S("Request sent to server"));
    EXPECT_EQ(view.activity.last(), S("Bing Request sent to server"));
    EXPECT_TRUE(view.statuses.isEmpty()) << view.statuses.join(u'|').toStdString();
    engine.StopLookups();
    starter.running.clear();
    tick = engine.OnTimerTick(1, {});
    EXPECT_TRUE(tick.postSort);
    EXPECT_TRUE(tick.runEnded);
    EXPECT_TRUE(engine.CanSort());
    // Idle ticks leave the status line to the run's summary.
    EXPECT_FALSE(engine.OnTimerTick(1, {}).postSort);   // only once
    EXPECT_TRUE(view.statuses.isEmpty()) << view.statuses.join(u'|').toStdString();
    // An empty list disables it again.
    engine.OnTimerTick(0, {});
    EXPECT_FALSE(engine.CanSort());
}

TEST_F(HarvestEngineTest, ProgressCountsLookupsDoneAndPlannedPerServiceAndSumsUpTheRun)
{
    auto google = [&] { return engine.ServiceProgress(EHarvestService::kGoogle); };
    auto bing = [&] { return engine.ServiceProgress(EHarvestService::kBing); };
    ASSERT_TRUE(Analyze("red shoes"));   // two base phrases of 27 lookups each
    EXPECT_TRUE(engine.IsRunGoingOn());
    EXPECT_EQ(google().planned, 54);
    EXPECT_EQ(bing().planned, 54);
    // Before any answer the run's estimate takes the assumed times, Google's own pacing in them.
    EXPECT_EQ(bing().timeLeftMs, -1);
    // The second phrase alone leads on to its letters one time in ten until the run tells otherwise.
    EXPECT_EQ(engine.RunProgress().TimeLeftMs(), (27 + 1 + 3) * AssumedLookupMs(EHarvestService::kGoogle, 0));

    // A third phrase joins the plan; the pace so far estimates the rest.
    clock.Advance(4000);
    AnswerGoogle({S("red shoes"), S("red shoes sale")});
    EXPECT_EQ(google().done, 1);
    EXPECT_EQ(google().planned, 1 + 1 + 25 + 2 * 27);
    EXPECT_EQ(google().timeLeftMs, 80 * 4000);

    // Nothing for the phrase alone: its letters leave the plan.
    AnswerBing({});
    EXPECT_EQ(bing().planned, 1 + 1 + 26 + 27);
    // A failure ends the chain: nothing more is planned.
    Answer("BING", S("Could not resolve host: b.test"), false);
    EXPECT_EQ(bing(), (SServiceProgress{2, 1, 2, 0, 0}));

    // Google's third lookup waits in the pending list; Stop drops it from the plan.
    AnswerGoogle({S("red shoes a")});
    ASSERT_EQ(engine.PendingLookups().size(), 1);
    EXPECT_EQ(google().planned, 2 + 1 + 24 + 2 * 27);
    engine.StopLookups();
    EXPECT_EQ(google().planned, 2);

    const CHarvestEngine::STickResult tick = engine.OnTimerTick(3, {});
    EXPECT_TRUE(tick.runEnded);
    EXPECT_FALSE(engine.IsRunGoingOn());
    EXPECT_EQ(RunSummaryText(engine.RunProgress()),
              S("Stopped: 3 found (3 new), 3 keywords, 4 lookups, 1 failed: Could not resolve host: b.test"));
    EXPECT_FALSE(engine.OnTimerTick(3, {}).runEnded);

    // The next run starts its counts afresh.
    ASSERT_TRUE(Analyze("garden tools"));
    EXPECT_EQ(engine.RunProgress().Done(), 0);
    EXPECT_TRUE(engine.RunProgress().lastFailure.isEmpty());
}

TEST(RunProgressText, ShowsEachServiceTheTimeLeftPausesAndFailures)
{
    SRunProgress p;
    p.Of(EHarvestService::kGoogle) = {12, 0, 54, 40000, 0};
    p.Of(EHarvestService::kBing) = {20, 2, 54, 100000, 0};
    p.keywords = 131;
    p.newRows = 65;
    p.found = 80;
    p.lastFailure = S("Could not resolve host");
    EXPECT_EQ(RunProgressText(p),
              S("Google 12/54, Bing 20/54 lookups, about 100 s left, 2 failed: Could not resolve host"));
    EXPECT_EQ(RunSummaryText(p),
              S("Done: 80 found (65 new), 131 keywords, 32 lookups, 2 failed: Could not resolve host"));

    p.Of(EHarvestService::kBing) = {20, 0, 54, -1, 0};
    p.Of(EHarvestService::kGoogle).pauseLeftMs = 41200;
    p.Of(EHarvestService::kGoogle).timeLeftMs = 600000;
    EXPECT_EQ(RunProgressText(p), S("Google 12/54 (paused 42 s), Bing 20/54 lookups, about 10 min left"));
    p.Of(EHarvestService::kGoogle).timeLeftMs = -1;
    p.newRows = -3;   // the list was wiped during the run
    EXPECT_EQ(RunProgressText(p), S("Google 12/54 (paused 42 s), Bing 20/54 lookups"));
    EXPECT_EQ(RunSummaryText(p), S("Done: 80 found (0 new), 131 keywords, 32 lookups"));
    p.stopped = true;
    EXPECT_TRUE(RunSummaryText(p).startsWith(S("Stopped: 80 found"))) << RunSummaryText(p).toStdString();

    // Every lookup failed: no service answered at all, and the summary says where the hosts are set.
    SRunProgress offline;
    offline.Of(EHarvestService::kGoogle) = {1, 1, 1, 0, 0};
    offline.Of(EHarvestService::kBing) = {1, 1, 1, 0, 0};
    offline.keywords = 7;
    offline.lastFailure = S("Could not resolve host: api.bing.com");
    EXPECT_EQ(RunSummaryText(offline),
              S("Done: 0 found (0 new), 7 keywords, 2 lookups, 2 failed: Could not resolve host: api.bing.com. "
                "No service could be reached: check the hosts in Settings, page \"Services\""));
    // One answer is enough to show a service was reached.
    offline.Of(EHarvestService::kBing).failed = 0;
    EXPECT_FALSE(RunSummaryText(offline).contains(S("No service")));
}

TEST_F(HarvestEngineTest, RowsKeepTheSeedThatFoundThemFirstAndTheRunsThatSawThemFirstAndLast)
{
    clock.SetEpochMs(QDateTime(QDate(2026, 3, 1), QTime(9, 30)).toMSecsSinceEpoch());
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerBing({S("red shoes sale"), S("red shoes women")});
    const double first = engine.RunStartDate();
    EXPECT_EQ(table.GetText(0, S("First Seen")), S("2026-03-01 09:30:00"));
    EXPECT_EQ(engine.RowsFound(), 2);
    engine.StopLookups();
    starter.running.clear();

    // The next run of another seed finds one of them again and a new one; a row found twice in
    // one run counts once.
    clock.Advance(86400000);
    ASSERT_TRUE(Analyze("red shoes women"));
    AnswerBing({S("red shoes women"), S("red shoes women sale"), S("red shoes women")});
    const double second = engine.RunStartDate();
    EXPECT_EQ(engine.RowsFound(), 2);
    EXPECT_EQ(engine.RunProgress().found, 2);
    EXPECT_EQ(engine.RunProgress().newRows, 1);
    struct SRow {
        const char* keyword;
        const char* seed;
        double firstSeen, lastSeen;
    };
    for (const SRow& row : {SRow{"red shoes sale", "red shoes", first, first},
                            SRow{"red shoes women", "red shoes", first, second},
                            SRow{"red shoes women sale", "red shoes women", second, second}}) {
        const int r = table.FindRow(S("Keyword"), CVariant::Text(S(row.keyword)));
        ASSERT_GE(r, 0) << row.keyword;
        EXPECT_EQ(table.GetText(r, S("Seed")), S(row.seed)) << row.keyword;
        EXPECT_EQ(table.GetValue(r, S("First Seen")).AsR8(), row.firstSeen) << row.keyword;
        EXPECT_EQ(table.GetValue(r, S("Last Seen")).Type(), VT_DATE);
        EXPECT_EQ(table.GetValue(r, S("Last Seen")).AsR8(), row.lastSeen) << row.keyword;
    }
    EXPECT_EQ(table.GetText(2, S("Last Seen")), S("2026-03-02 09:30:00"));
}

TEST_F(HarvestEngineTest, ATableFromBeforeTheSeenColumnsGainsThemThroughAHarvestAndItsFile)
{
    const QString path = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(S("old-table.bin"));
    {
        CGenericTableData old;
        old.SetValue(0, S("Keyword"), CVariant::Text(S("red shoes sale")));
        old.SetValue(0, S("Google"), CVariant::UI1(2));
        old.SetValue(0, S("Count"), CVariant::I4(4));
        ASSERT_TRUE(SaveTableFile(path, old, nullptr));
    }
    ASSERT_TRUE(LoadTableFile(path, table, nullptr));
    EXPECT_TRUE(table.GetValue(0, S("Last Seen")).IsEmpty());
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerBing({S("red shoes sale"), S("red shoes new")});
    // The old row was found again: only the latest run is known of it.
    EXPECT_TRUE(table.GetText(0, S("Seed")).isEmpty());
    EXPECT_TRUE(table.GetValue(0, S("First Seen")).IsEmpty());
    EXPECT_EQ(table.GetValue(0, S("Count")).AsI4(), 5);
    ASSERT_TRUE(SaveTableFile(path, table, nullptr));

    CGenericTableData reloaded;
    ASSERT_TRUE(LoadTableFile(path, reloaded, nullptr));
    ASSERT_EQ(reloaded.GetRowCount(), 2);
    for (const char* column : {"Keyword", "Seed", "First Seen", "Last Seen", "Count"})
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(reloaded.GetValue(r, S(column)).Type(), table.GetValue(r, S(column)).Type()) << column << r;
            EXPECT_EQ(reloaded.GetText(r, S(column)), table.GetText(r, S(column))) << column << " " << r;
        }
    EXPECT_EQ(reloaded.GetValue(1, S("Last Seen")).AsR8(), engine.RunStartDate());
    EXPECT_EQ(reloaded.GetText(1, S("Seed")), S("red shoes"));
}

TEST_F(HarvestEngineTest, TimeLeftFollowsASmoothedPaceAndCountsThePauseStillToGo)
{
    ASSERT_TRUE(Analyze("red shoes"));
    auto bing = [&] { return engine.ServiceProgress(EHarvestService::kBing); };
    auto left = [&] { return qint64(bing().planned - bing().done); };
    clock.Advance(1000);
    AnswerBing({S("red shoes")});
    EXPECT_EQ(bing().timeLeftMs, left() * 1000);
    // One slow answer moves the estimate only part of the way.
    clock.Advance(11000);
    AnswerBing({S("red shoes a")});
    EXPECT_EQ(bing().timeLeftMs, left() * 4000);
    // A pause: its time left comes on top, and waiting it out does not slow the pace.
    AnswerWith("BING", S("Error: 429"), false, SLookupReply{429, {}, S("HTTP/1.0 429 X\r\nRetry-After: 60\r\n")});
    ASSERT_TRUE(engine.IsPaused(EHarvestService::kBing));
    EXPECT_EQ(bing().timeLeftMs, left() * 4000 + 60000);
    clock.Advance(60000);
    engine.OnTimerTick(0, {});
    ASSERT_FALSE(engine.IsPaused(EHarvestService::kBing));
    clock.Advance(4000);
    AnswerBing({S("red shoes b")});
    EXPECT_EQ(bing().timeLeftMs, left() * 4000);
}

TEST_F(HarvestEngineTest, SortByStrengthRanksStrongestFirst)
{
    struct SRow {
        const char* keyword;
        int google;
        int bing;
    };
    const SRow rows[] = {{"none", 0, 0}, {"bing2", 0, 2}, {"both1", 1, 1}, {"google10", 10, 0}, {"google1", 1, 0}};
    for (int r = 0; r < 5; ++r) {
        table.SetValue(r, S("Keyword"), CVariant::Text(S(rows[r].keyword)));
        if (rows[r].google)
            table.SetValue(r, S("Google"), CVariant::UI1(std::uint8_t(rows[r].google)));
        if (rows[r].bing)
            table.SetValue(r, S("Bing"), CVariant::UI1(std::uint8_t(rows[r].bing)));
    }
    // A position of another type than VT_UI1 counts as 0.
    table.SetValue(0, S("Google"), CVariant::I4(1));
    engine.SortByStrength();
    EXPECT_EQ(view.sorts, 1);
    QStringList order;
    for (int r = 0; r < table.GetSize(); ++r)
        order.append(table.GetText(r, S("Keyword")));
    EXPECT_EQ(order, (QStringList{S("both1"), S("google1"), S("bing2"), S("google10"), S("none")}));
    EXPECT_EQ(table.GetValue(0, S("Strength")).Type(), VT_R4);
    EXPECT_EQ(double(table.GetValue(0, S("Strength")).AsR4()), 3.0999999046325684);
    EXPECT_EQ(table.GetValue(4, S("Strength")).AsR4(), 0.0f);

    CGenericTableData empty;
    CHarvestEngine e(starter, empty, &view);
    e.SortByStrength();
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(view.sorts, 2);
}

TEST_F(HarvestEngineTest, LanguageLettersAndDigitsLengthenTheWalkOfEveryPhrase)
{
    SHarvestOptions options;
    options.languageLetters = true;
    options.digits = true;
    engine.SetOptions(options);
    engine.SetLanguageText(S("de:German"));
    ASSERT_TRUE(Analyze("kaffee"));
    AnswerGoogle({S("kaffee"), S("kaffeemaschine")});
    const QStringList letters = engine.Walk().Letters();
    ASSERT_EQ(letters.size(), 40);   // a to z, ä ö ü ß, 0 to 9
    for (int step = 1; step <= letters.size(); ++step) {
        DrainPending();
        AnswerGoogle({S("kaffee x")});
    }
    DrainPending();
    const QStringList queries = GoogleQueries();
    ASSERT_EQ(queries.size(), 42);
    EXPECT_EQ(queries.mid(1, 3), (QStringList{S("kaffee+a"), S("kaffee+ä"), S("kaffee+b")}));
    EXPECT_EQ(queries[40], S("kaffee+9"));
    EXPECT_EQ(queries[41], S("kaffeemaschine"));   // the next phrase after the last digit
    // Every third Google lookup still waited in the pending list.
    EXPECT_EQ(engine.GoogleRequestCount(), 42);
}

TEST_F(HarvestEngineTest, ModifierLookupsFollowThePhrasesAndKeepSuggestionsHoldingTheSeed)
{
    SHarvestOptions options;
    options.questions = options.prepositions = options.comparisons = true;
    engine.SetOptions(options);
    ASSERT_TRUE(Analyze("red shoes"));
    QStringList modifiers{S("how+red shoes"),  S("what+red shoes"),  S("why+red shoes"), S("where+red shoes"),
                          S("when+red shoes"), S("which+red shoes"), S("who+red shoes"), S("will+red shoes"),
                          S("are+red shoes"),  S("can+red shoes"),   S("is+red shoes")};
    for (const char* after : {"for", "with", "without", "to", "near", "vs", "versus", "or", "and", "like"})
        modifiers.append(S("red shoes+") + S(after));

    AnswerGoogle({S("red shoes")});   // only the phrase itself: no letters
    DrainPending();
    AnswerGoogle({});   // the last phrase alone, empty: the modifiers follow
    DrainPending();
    AnswerGoogle({S("how to clean red shoes"), S("red shoes"), S("blue boots")});
    DrainPending();
    AnswerGoogle({S("what Red Shoes mean"), S("how to clean red shoes")});
    for (int i = 2; i < modifiers.size(); ++i) {
        DrainPending();
        AnswerGoogle({});
    }
    DrainPending();
    EXPECT_EQ(GoogleQueries(), QStringList({S("red shoes"), S("shoes red")}) + modifiers);
    EXPECT_EQ(RunningOf("GOOGLE"), -1);   // the chain ends after the last modifier
    EXPECT_TRUE(engine.PendingLookups().isEmpty());

    // Rows: the modifier that first found them; none for a row the phrase walk found first.
    const auto row = [&](const char* keyword) { return table.FindRow(S("Keyword"), CVariant::Text(S(keyword))); };
    ASSERT_GE(row("how to clean red shoes"), 0);
    EXPECT_EQ(table.GetText(row("how to clean red shoes"), S("Modifier")), S("how"));
    EXPECT_EQ(table.GetText(row("how to clean red shoes"), S("Count")), S("2"));
    EXPECT_EQ(table.GetText(row("how to clean red shoes"), S("Google")), S("2"));
    EXPECT_EQ(table.GetText(row("what Red Shoes mean"), S("Modifier")), S("what"));
    EXPECT_EQ(table.GetText(row("red shoes"), S("Modifier")), QString());
    EXPECT_EQ(table.GetText(row("red shoes"), S("Count")), S("2"));
    EXPECT_LT(row("blue boots"), 0);

    // Bing walks the same modifiers after its phrases.
    AnswerBing({S("red shoes")});
    AnswerBing({S("shoes red")});
    for (qsizetype i = 0; i < modifiers.size(); ++i)
        AnswerBing({});
    EXPECT_EQ(BingQueries(), QStringList({S("red shoes"), S("shoes red")}) + modifiers);
    EXPECT_EQ(RunningOf("BING"), -1);
}

TEST_F(HarvestEngineTest, ModifierSetsComeFromTheSettingsOfTheLanguage)
{
    WriteProfileString(QString::fromLatin1(Settings::kModifiersSection), S("Prepositions de"), S(" für , mit,,für"));
    SHarvestOptions options;
    options.prepositions = true;
    engine.SetOptions(options);
    engine.SetLanguageText(S("de:German"));
    ASSERT_TRUE(Analyze("kaffee"));
    AnswerGoogle({});
    DrainPending();
    AnswerGoogle({S("kaffee für zwei")});
    DrainPending();
    AnswerGoogle({});
    DrainPending();
    EXPECT_EQ(GoogleQueries(), (QStringList{S("kaffee"), S("kaffee+für"), S("kaffee+mit")}));
    EXPECT_EQ(RunningOf("GOOGLE"), -1);
    WriteModifiers(EModifierSet::kPrepositions, S("de"), DefaultModifiers(EModifierSet::kPrepositions, S("de")));
    EXPECT_EQ(Modifiers(EModifierSet::kPrepositions, S("de")).first(), S("für"));
}

TEST(ModifierSets, NoWordIsBothAPrepositionAndAComparisonInAnyLanguage)
{
    // Both sets go after the seed: a word in both would be one lookup shown under two sets.
    for (const char* language : {"en", "de", "it", "fr", "es", "nl"}) {
        const QStringList prepositions = DefaultModifiers(EModifierSet::kPrepositions, S(language));
        for (const QString& word : DefaultModifiers(EModifierSet::kComparisons, S(language)))
            EXPECT_FALSE(prepositions.contains(word)) << language << ": " << word.toStdString();
    }
}

TEST_F(HarvestEngineTest, PhrasesAddedLaterLeaveAChainInItsModifierLookups)
{
    SHarvestOptions options;
    options.comparisons = true;
    engine.SetOptions(options);
    ASSERT_TRUE(Analyze("shoes"));
    AnswerBing({});   // Bing is done with its only phrase before Google's first answer
    EXPECT_EQ(BingQueries().last(), S("shoes+vs"));
    AnswerGoogle({S("shoes"), S("shoes for women")});   // a second base phrase arrives
    AnswerBing({S("shoes vs boots")});
    EXPECT_EQ(BingQueries().last(), S("shoes+versus"));
    EXPECT_EQ(table.GetText(table.FindRow(S("Keyword"), CVariant::Text(S("shoes vs boots"))), S("Modifier")), S("vs"));
}

TEST_F(HarvestEngineTest, RefusedLookupCountsOnceAndItsPauseCountsDownInTheProgress)
{
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerGoogle({S("red shoes"), S("red shoes sale")});
    const SServiceProgress before = engine.ServiceProgress(EHarvestService::kGoogle);
    EXPECT_EQ(before.done, 1);
    // The refused "red shoes+a" is neither done nor failed, and stays in the plan through the pause.
    AnswerWith("GOOGLE", S("Error: 429"), false, SLookupReply{429, {}, S("HTTP/1.0 429 X\r\nRetry-After: 30\r\n")});
    ASSERT_TRUE(engine.IsPaused(EHarvestService::kGoogle));
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).done, 1);
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).failed, 0);
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).planned, before.planned);
    // The progress line counts the pause down.
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).pauseLeftMs, 30000);
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kBing).pauseLeftMs, 0);
    clock.Advance(12500);
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).pauseLeftMs, 17500);
    EXPECT_TRUE(RunProgressText(engine.RunProgress()).startsWith(S("Google 1/81 (paused 18 s), Bing 0/81")))
        << RunProgressText(engine.RunProgress()).toStdString();
    clock.Advance(17500);
    engine.OnTimerTick(0, [this](QStringList& p, const QString& t) { return starter.ScheduleNext(p, t); });
    ASSERT_EQ(GoogleQueries().last(), S("red shoes+a"));
    AnswerGoogle({S("red shoes and more")});
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).done, 2);
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).pauseLeftMs, 0);
    EXPECT_EQ(engine.ServiceProgress(EHarvestService::kGoogle).planned, before.planned);
}

TEST_F(HarvestEngineTest, ResumeGoesOnInTheModifierLookupsWithTheWalkOfTheStoppedRun)
{
    SHarvestOptions options;
    options.digits = true;
    options.comparisons = true;
    engine.SetOptions(options);
    ASSERT_TRUE(Analyze("shoes"));
    const int modifiers = engine.Walk().ModifierCount();
    ASSERT_GT(modifiers, 1);
    AnswerBing({});   // Bing's only phrase gives nothing: its first modifier lookup follows
    AnswerBing({});
    ASSERT_EQ(BingQueries().last(), S("shoes+versus"));
    engine.StopLookups();
    AnswerBing({S("shoes versus boots")});   // in flight at Stop: still merged, the cursor moves on

    std::optional<SRunState> saved = LoadRunState();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->letterCount, 36);
    EXPECT_EQ(saved->modifierCount, modifiers);
    EXPECT_EQ(saved->Chain(EHarvestService::kBing).modifier, 2);
    EXPECT_EQ(saved->Chain(EHarvestService::kGoogle).modifier, -1);
    EXPECT_TRUE(saved->options == options);
    EXPECT_EQ(saved->LookupsLeft(), (37 + modifiers) + (modifiers - 2));

    // The resumed run walks the digits and the modifiers even though the next run's options are plain.
    CFakeStarter restarted;
    CGenericTableData rows;
    CHarvestEngine again(restarted, rows, &view);
    ASSERT_TRUE(again.ResumeRun(*saved));
    ASSERT_EQ(restarted.started.size(), 2);
    EXPECT_EQ(QueryOf(restarted.started[0].address), S("shoes+or"));
    EXPECT_EQ(QueryOf(restarted.started[1].address), S("shoes"));
    EXPECT_EQ(again.Walk().LetterCount(), 36);
    EXPECT_EQ(again.LookupsLeft(EHarvestService::kBing), modifiers - 2);
    EXPECT_EQ(again.CurrentRunState().Chain(EHarvestService::kBing).modifier, 2);

    // Modifier words edited since: the cursor would point elsewhere, so the run does not go on.
    WriteModifiers(EModifierSet::kComparisons, S("en"), {S("vs")});
    CFakeStarter other;
    CHarvestEngine refused(other, rows, &view);
    EXPECT_FALSE(refused.ResumeRun(*saved));
    EXPECT_TRUE(other.started.isEmpty());
    EXPECT_FALSE(refused.IsRunGoingOn());
    WriteModifiers(EModifierSet::kComparisons, S("en"), DefaultModifiers(EModifierSet::kComparisons, S("en")));
}

TEST_F(HarvestEngineTest, UnfinishedRunThatCannotBeWrittenSaysWhy)
{
    // A folder in the file's place: the rename over it fails for any user.
    const QString path = GetDataFolder() + kRunStateFileName;
    ASSERT_TRUE(QDir().mkpath(path));
    const auto cleanUp = qScopeGuard([&] { QDir(path).removeRecursively(); });
    ASSERT_TRUE(Analyze("shoes"));
    engine.StopLookups();
    // Each answer after Stop saves again; the failure is still said once.
    AnswerGoogle({S("shoes red")});
    AnswerBing({S("shoes blue")});
    engine.OnTimerTick(0, {});
    const QString expected = S("The unfinished run could not be kept in the data folder: Could not write ") + path;
    const auto reported = std::count_if(view.statuses.begin(), view.statuses.end(),
                                        [&](const QString& s) { return s.startsWith(expected); });
    EXPECT_EQ(reported, 1) << view.statuses.join(S(" | ")).toStdString();
    EXPECT_TRUE(engine.UnfinishedRunLost());
    EXPECT_TRUE(QFileInfo(path).isDir());

    SWriteFailure failure;
    EXPECT_FALSE(SaveRunState(engine.CurrentRunState(), &failure));
    EXPECT_EQ(failure.path, path);
    EXPECT_FALSE(failure.reason.isEmpty());
}

// A suggestion longer than a kept run's phrase may be stays a row and is never a base
// phrase, so the stopped run is kept and found again; a run that cannot be kept for what
// it holds says so, and does not blame a write.
TEST_F(HarvestEngineTest, AnOverLongSuggestionIsARowButNoBasePhrase)
{
    ASSERT_TRUE(Analyze("red shoes"));
    const QString longOne = S("red shoes ") + QString(kLongestBasePhrase, u'x');
    AnswerGoogle({S("red shoes"), longOne, S("red shoes sale")});
    EXPECT_EQ(engine.BasePhrases(), (QStringList{S("red shoes"), S("shoes red"), S("red shoes sale")}));
    EXPECT_GE(table.FindRow(S("Keyword"), CVariant::Text(longOne)), 0);
    engine.StopLookups();
    AnswerBing({});
    const SSavedRuns saved = LoadSavedRuns();
    ASSERT_NE(saved.FindSeed(S("red shoes")), nullptr) << view.statuses.join(S(" | ")).toStdString();
    EXPECT_FALSE(engine.UnfinishedRunLost());

    CFakeStarter otherStarter;
    CGenericTableData rows;
    CHarvestEngine other(otherStarter, rows, &view);
    other.SetSeedText(QString(kLongestBasePhrase + 1, u'y'));
    ASSERT_TRUE(other.StartAnalysis());
    other.StopLookups();
    ASSERT_FALSE(otherStarter.started.isEmpty());
    other.OnLookupResult(otherStarter.started[0].context, otherStarter.started[0].tag, BingAnswer({}), QString(), true);
    EXPECT_TRUE(view.statuses.contains(S("The unfinished run could not be kept in the data folder: the run cannot be "
                                         "kept: a base phrase is longer than 1000 characters")))
        << view.statuses.join(S(" | ")).toStdString();
}

namespace {
QString OpenSearchAnswer(const QStringList& items)
{
    QString a = S("[\"q\",[");
    for (qsizetype i = 0; i < items.size(); ++i)
        a += (i ? S(",\"") : S("\"")) + items[i] + S("\"");
    return a + S("]]");
}

QString AmazonAnswer(const QStringList& items)
{
    QString a = S("{\"suggestions\":[{\"type\":\"WIDGET\"}");
    for (const QString& i : items)
        a += S(",{\"type\":\"KEYWORD\",\"value\":\"") + i + S("\"}");
    return a + S("]}");
}

// The query text of any source's address.
QString QueryOfAny(const QString& address)
{
    for (const char* key : {"query=", "prefix=", "search=", "?q=", "&q="}) {
        const qsizetype at = address.indexOf(S(key));
        if (at < 0)
            continue;
        const qsizetype start = at + qsizetype(qstrlen(key));
        const qsizetype end = address.indexOf(QLatin1Char('&'), start);
        return QUrl::fromPercentEncoding(address.mid(start, end < 0 ? -1 : end - start).toUtf8());
    }
    return QString();
}

SHarvestOptions AllSources()
{
    SHarvestOptions options;
    QString problem;
    EXPECT_TRUE(options.ParseSources(S("google,bing,duckduckgo,youtube,amazon,wikipedia"), problem));
    return options;
}

class HarvestSourcesTest : public HarvestEngineTest {
protected:
    // Answers the running lookup of a source in the source's own format.
    void AnswerSource(const char* tag, const QStringList& items)
    {
        const QString t = S(tag);
        Answer(tag,
               t == S("GOOGLE")       ? GoogleAnswer(items)
                   : t == S("BING")   ? BingAnswer(items)
                   : t == S("AMAZON") ? AmazonAnswer(items)
                                      : OpenSearchAnswer(items));
    }
    QStringList QueriesOfTag(const char* tag) const
    {
        QStringList q;
        for (const SLookup& l : starter.started)
            if (l.tag == S(tag))
                q.append(QueryOfAny(l.address));
        return q;
    }
    int Position(const char* keyword, const char* column) const
    {
        const CVariant v = table.GetValue(table.FindRow(S("Keyword"), CVariant::Text(S(keyword))), S(column));
        return v.Type() == VT_UI1 ? int(v.AsUI1()) : 0;
    }
    int SourcesOf(const char* keyword) const
    {
        const CVariant v = table.GetValue(table.FindRow(S("Keyword"), CVariant::Text(S(keyword))), S("Sources"));
        return v.Type() == VT_I4 ? v.AsI4() : -1;
    }
};
}

TEST_F(HarvestSourcesTest, EverySourceWalksItsOwnChainAndOnlyGoogleGrowsPhrasesAndIsDeferred)
{
    engine.SetOptions(AllSources());
    ASSERT_TRUE(Analyze("red shoes"));
    QStringList tags, addresses;
    for (const SLookup& l : starter.started) {
        tags.append(l.tag);
        addresses.append(l.address);
    }
    EXPECT_EQ(tags, (QStringList{S("BING"), S("GOOGLE"), S("DUCKDUCKGO"), S("YOUTUBE"), S("AMAZON"), S("WIKIPEDIA")}));
    EXPECT_EQ(
        addresses.mid(2),
        (QStringList{S("https://duckduckgo.com/ac/?q=red%20shoes&kl=us-en&type=list"),
                     S("https://suggestqueries.google.com/complete/search?client=firefox&ds=yt&q=red%20"
                       "shoes&hl=en&gl=us&ie=utf-8&oe=utf-8"),
                     S("https://completion.amazon.com/api/2017/suggestions?mid=ATVPDKIKX0DER&alias=aps&prefix=red%20"
                       "shoes"),
                     S("https://en.wikipedia.org/w/api.php?action=opensearch&format=json&formatversion=2&search="
                       "red%20shoes&namespace=0&limit=10")}));

    // A further source's first answer adds no phrase; its letters follow, each started at once.
    AnswerSource("DUCKDUCKGO", {S("red shoes"), S("red shoes nike")});
    EXPECT_EQ(engine.BasePhrases(), (QStringList{S("red shoes"), S("shoes red")}));
    for (int letter = 1; letter <= 26; ++letter)
        AnswerSource("DUCKDUCKGO", {});
    EXPECT_TRUE(engine.PendingLookups().isEmpty());
    EXPECT_EQ(clock.Slept(), 0) << "only Google waits between phrases";
    EXPECT_EQ(QueriesOfTag("DUCKDUCKGO").size(), 28);
    EXPECT_EQ(QueriesOfTag("DUCKDUCKGO")[1], S("red shoes+a"));
    EXPECT_EQ(QueriesOfTag("DUCKDUCKGO").last(), S("shoes red"));

    // Google keeps its rules: its first answer grows the phrases, its third lookup waits in the pending list.
    AnswerSource("GOOGLE", {S("red shoes"), S("red shoes sale")});
    EXPECT_EQ(engine.BasePhrases().size(), 3);
    AnswerSource("GOOGLE", {});
    EXPECT_EQ(engine.PendingLookups().size(), 1);
    EXPECT_TRUE(engine.PendingLookups().first().endsWith(S("::GOOGLE")));

    // Positions land in each source's column; "Sources" counts the columns that list the row.
    AnswerSource("AMAZON", {S("blue shoes"), S("red shoes sale"), S("red shoes")});
    AnswerSource("WIKIPEDIA", {S("Red shoes (film)")});
    AnswerSource("YOUTUBE", {S("red shoes sale")});
    EXPECT_EQ(Position("red shoes", "DuckDuckGo"), 1);
    EXPECT_EQ(Position("red shoes", "Google"), 1);
    EXPECT_EQ(Position("red shoes", "Amazon"), 3);
    EXPECT_EQ(SourcesOf("red shoes"), 3);
    EXPECT_EQ(SourcesOf("red shoes nike"), 1);
    EXPECT_EQ(SourcesOf("red shoes sale"), 3);
    EXPECT_EQ(Position("red shoes sale", "YouTube"), 1);
    EXPECT_EQ(SourcesOf("Red shoes (film)"), 1);
    EXPECT_EQ(table.FindRow(S("Keyword"), CVariant::Text(S("blue shoes"))), -1);

    // "Strength" stays Google's and Bing's alone.
    engine.SortByStrength();
    EXPECT_FLOAT_EQ(
        table.GetValue(table.FindRow(S("Keyword"), CVariant::Text(S("red shoes nike"))), S("Strength")).AsR4(), 0.0f);
    EXPECT_TRUE(RunProgressText(engine.RunProgress())
                    .startsWith(S("Google 2/81, Bing 0/81, DuckDuckGo 27/81, YouTube 1/81, Amazon 1/81, Wikipedia "
                                  "1/81 lookups")))
        << RunProgressText(engine.RunProgress()).toStdString();
}

TEST_F(HarvestSourcesTest, APlainRunMakesNoColumnBeyondItsOwn)
{
    ASSERT_TRUE(Analyze("red shoes"));
    EXPECT_EQ(starter.started.size(), 2);
    AnswerSource("GOOGLE", {S("red shoes"), S("red shoes sale")});
    AnswerSource("BING", {S("red shoes sale")});
    QStringList headings;
    for (int c = 0; c < table.GetColumnCount(); ++c)
        headings.append(table.GetHeading(c));
    EXPECT_EQ(headings, (QStringList{S("Keyword"), S("Google"), S("SID"), S("Count"), S("Seed"), S("First Seen"),
                                     S("Last Seen"), S("Bing")}));
    EXPECT_EQ(RunProgressText(engine.RunProgress()).section(S(" lookups"), 0, 0), S("Google 1/81, Bing 1/81"));

    // A run of one further source alone asks only that one.
    SHarvestOptions wiki;
    QString problem;
    ASSERT_TRUE(wiki.ParseSources(S("wikipedia"), problem));
    starter.running.clear();
    engine.PendingLookups().clear();
    engine.SetOptions(wiki);
    const qsizetype before = starter.started.size();
    ASSERT_TRUE(Analyze("blue shoes"));
    ASSERT_EQ(starter.started.size(), before + 1);
    EXPECT_EQ(starter.started.last().tag, S("WIKIPEDIA"));
}

TEST_F(HarvestSourcesTest, APlainRunKeepsTheSourcesCountOfATableThatHasOne)
{
    SHarvestOptions three;
    QString problem;
    ASSERT_TRUE(three.ParseSources(S("google,bing,wikipedia"), problem));
    engine.SetOptions(three);
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerSource("WIKIPEDIA", {S("red shoes sale")});
    EXPECT_EQ(SourcesOf("red shoes sale"), 1);

    starter.running.clear();
    engine.PendingLookups().clear();
    engine.SetOptions(SHarvestOptions{});
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerSource("BING", {S("red shoes sale"), S("red shoes blue")});
    EXPECT_EQ(SourcesOf("red shoes sale"), 2);
    EXPECT_EQ(SourcesOf("red shoes blue"), 1);
}

TEST_F(HarvestSourcesTest, ARefusalOfOneSourcePausesOnlyThatSource)
{
    engine.SetOptions(AllSources());
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerWith("AMAZON", S("Error: 503"), false, SLookupReply{503, {}, S("HTTP/1.0 503 X\r\nRetry-After: 30\r\n")});
    EXPECT_TRUE(engine.IsPaused(EHarvestService::kAmazon));
    EXPECT_EQ(view.statuses.last(), S("Amazon paused by the service, resuming in 0:30"));
    // YouTube is refused by Google's host in its ways, and pauses on its own too.
    Answer("YOUTUBE", S("<html><head><title>Sorry...</title></head></html>"));
    EXPECT_TRUE(engine.IsPaused(EHarvestService::kYouTube));
    EXPECT_EQ(engine.PauseRemainingMs(EHarvestService::kYouTube), 180000);
    for (const EHarvestService s :
         {EHarvestService::kGoogle, EHarvestService::kBing, EHarvestService::kDuckDuckGo, EHarvestService::kWikipedia})
        EXPECT_FALSE(engine.IsPaused(s)) << ServiceName(s).toStdString();

    // The others go on meanwhile; Amazon is sent nothing until its pause is over.
    AnswerSource("DUCKDUCKGO", {S("red shoes nike")});
    AnswerSource("WIKIPEDIA", {S("red shoes film")});
    AnswerSource("BING", {S("red shoes sale")});
    EXPECT_EQ(QueriesOfTag("DUCKDUCKGO").last(), S("red shoes+a"));
    EXPECT_EQ(QueriesOfTag("AMAZON").size(), 1);
    auto schedule = [this](QStringList& pending, const QString& type) { return starter.ScheduleNext(pending, type); };
    clock.Advance(29000);
    engine.OnTimerTick(0, schedule);
    EXPECT_EQ(QueriesOfTag("AMAZON").size(), 1);
    clock.Advance(1000);
    engine.OnTimerTick(0, schedule);
    EXPECT_FALSE(engine.IsPaused(EHarvestService::kAmazon));
    EXPECT_TRUE(engine.IsPaused(EHarvestService::kYouTube));
    EXPECT_TRUE(view.statuses.contains(S("Amazon resumed")));
    EXPECT_EQ(QueriesOfTag("AMAZON"), (QStringList{S("red shoes"), S("red shoes")}));
}

TEST_F(HarvestSourcesTest, AStoppedRunKeepsItsSourcesAndGoesOnWithThem)
{
    SHarvestOptions options;
    QString problem;
    ASSERT_TRUE(options.ParseSources(S("google,duckduckgo,amazon"), problem));
    engine.SetOptions(options);
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerSource("DUCKDUCKGO", {S("red shoes nike")});
    AnswerSource("DUCKDUCKGO", {});
    AnswerWith("AMAZON", S("Error: 429"), false, SLookupReply{429, {}, S("HTTP/1.0 429 X\r\nRetry-After: 600\r\n")});
    engine.StopLookups();
    const std::optional<SRunState> saved = LoadRunState();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->options.SourcesText(), S("Google,DuckDuckGo,Amazon"));
    EXPECT_EQ(saved->Chain(EHarvestService::kDuckDuckGo).letter, 2);
    EXPECT_EQ(saved->Chain(EHarvestService::kAmazon).pausedUntilEpochMs, clock.EpochMs() + 600000);
    EXPECT_EQ(saved->LookupsLeft(), 54 + (54 - 2) + 54);
    EXPECT_FALSE(RunStateJson(*saved).contains("\"bing\""));

    // After a restart, with other sources in the settings: the run goes on with its own.
    CFakeStarter restarted;
    CGenericTableData rows;
    CHarvestEngine again(restarted, rows, &view);
    again.SetOptions(SHarvestOptions());
    ASSERT_TRUE(again.ResumeRun(*saved));
    QStringList tags;
    for (const SLookup& l : restarted.started)
        tags.append(l.tag + S(" ") + QueryOfAny(l.address));
    EXPECT_EQ(tags, (QStringList{S("GOOGLE red shoes"), S("DUCKDUCKGO red shoes+b")}));
    EXPECT_TRUE(again.IsPaused(EHarvestService::kAmazon));
    EXPECT_EQ(again.RunOptions().SourcesText(), S("Google,DuckDuckGo,Amazon"));

    // A file of a run from before the further sources reads as a Google and Bing run.
    const QByteArray old = "{\"seed\":\"red\",\"language\":\"en:English\",\"country\":\"US\",\"basePhrases\":[\"red\"],"
                           "\"google\":{\"phrase\":0,\"letter\":3},\"bing\":{\"phrase\":0,\"letter\":5},"
                           "\"options\":{\"digits\":false},\"letterCount\":26,\"modifierCount\":0}";
    const std::optional<SRunState> before = RunStateFromJson(old);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->options.SourcesText(), S("Google,Bing"));
    EXPECT_EQ(before->LookupsLeft(), 24 + 22);
    // A saved source without its chain, or an unknown source, is no run of ours.
    QByteArray noChain = old;
    noChain.replace("\"digits\":false", "\"sources\":\"Google,Amazon\"");
    EXPECT_FALSE(RunStateFromJson(noChain).has_value());
    QByteArray unknown = old;
    unknown.replace("\"digits\":false", "\"sources\":\"Google,Yahoo\"");
    EXPECT_FALSE(RunStateFromJson(unknown).has_value());
}

namespace {
// What the engine tells the history, in order: "start alpha", "end alpha done", ...
class CCallRecorder : public IRunRecorder {
public:
    void RunStarted(const SRunDescription& run) override { calls.append(S("start ") + run.seed); }
    void RunResumed(const SRunDescription& run) override { calls.append(S("resume ") + run.seed); }
    void LookupDone(const QString&, const QString&, ELookupOutcome, const QStringList&) override { }
    void RunEnded(ERunStatus status) override { calls.append(S("end ") + RunStatusText(status)); }
    QStringList calls;
};

class CSeedEndView : public CRecordingView {
public:
    void OnSeedEnded(const SSeedSummary& summary) override { ended.append(summary.seed); }
    QStringList ended;
};

class SeedListEngineTest : public HarvestEngineTest {
protected:
    void SetUp() override
    {
        HarvestEngineTest::SetUp();
        engine.SetView(&seedView);
        engine.SetRecorder(&recorder);
    }
    void UseSources(const char* sources)
    {
        SHarvestOptions options;
        QString problem;
        ASSERT_TRUE(options.ParseSources(S(sources), problem));
        engine.SetOptions(options);
    }
    void Tick() { engine.OnTimerTick(table.GetRowCount(), nullptr); }

    const QStringList seeds{S("alpha"), S("beta"), S("gamma")};
    CCallRecorder recorder;
    CSeedEndView seedView;
};
}

// Three seeds over Google and Bing: one after another as soon as the last answer of
// the one before is in; Google's pacing (every third lookup through the queue) and a
// refusal's count carry over; a seed whose lookups all fail is reported and the list goes on.
TEST_F(SeedListEngineTest, SeedsRunInTurnWithOnePaceAndAFailingSeedDoesNotEndTheList)
{
    ASSERT_TRUE(engine.StartSeedList(seeds));
    EXPECT_EQ(engine.SeedListProgress().seed, 1);
    EXPECT_EQ(engine.SeedListProgress().seedCount, 3);
    EXPECT_TRUE(RunProgressText(engine.RunProgress()).contains(S("lookups, seed 1 of 3")));
    // An empty answer to the seed alone skips its letters: one lookup per source and seed.
    AnswerBing({});
    EXPECT_EQ(BingQueries(), QStringList{S("alpha")});   // Google's answer is still out
    AnswerGoogle({S("alpha one")});
    Answer("GOOGLE", GoogleAnswer({}));   // "alpha+a" ... the letters follow a non-empty answer
    ASSERT_EQ(engine.PendingLookups().size(), 1);   // Google's third lookup goes through the queue
    DrainPending();
    // Answers of the letters: empty ones move on letter by letter; end the walk quickly.
    while (engine.SeedListProgress().seed == 1) {
        DrainPending();
        AnswerGoogle({});
    }
    // The last answer of "alpha" started "beta" at once, in both sources.
    ASSERT_EQ(engine.SeedListProgress().seed, 2);
    EXPECT_EQ(BingQueries().last(), S("beta"));
    ASSERT_EQ(engine.SeedSummaries().size(), 1u);
    const SSeedSummary alpha = engine.SeedSummaries()[0];
    EXPECT_EQ(alpha.seed, S("alpha"));
    EXPECT_EQ(alpha.keywords, 1);
    EXPECT_EQ(alpha.newRows, 1);
    EXPECT_EQ(alpha.lookups, 1 + 28);
    EXPECT_EQ(alpha.status, ERunStatus::kDone);
    EXPECT_EQ(table.GetValue(0, S("Seed")).TextValue(), S("alpha"));
    // The pace of the answers so far carries over: a new run of one seed would not know it yet.
    EXPECT_NE(engine.ServiceProgress(EHarvestService::kBing).timeLeftMs, -1);

    // beta: Bing refuses once (paused, then asked again), then both sources fail.
    Answer("BING", S("Error: 429"), false, 429);
    EXPECT_TRUE(engine.IsPaused(EHarvestService::kBing));
    EXPECT_EQ(engine.PauseRemainingMs(EHarvestService::kBing), kFirstPauseMs);
    DrainPending();
    Answer("GOOGLE", S("Error: no route"), false);
    Tick();
    EXPECT_EQ(engine.SeedListProgress().seed, 2);   // Bing's pause holds beta
    clock.Advance(kFirstPauseMs);
    Tick();
    EXPECT_EQ(BingQueries().last(), S("beta"));
    Answer("BING", S("Error: no route"), false);
    ASSERT_EQ(engine.SeedListProgress().seed, 3);
    const SSeedSummary beta = engine.SeedSummaries()[1];
    EXPECT_EQ(beta.lookups, 2);
    EXPECT_EQ(beta.failed, 2);
    EXPECT_EQ(beta.refused, 1);
    EXPECT_TRUE(beta.FailedEntirely());
    EXPECT_TRUE(seedView.statuses.contains(S("Every lookup for \"beta\" failed; the list goes on")));

    // gamma: Bing's second refusal in the program pauses twice as long.
    Answer("BING", S("Error: 429"), false, 429);
    EXPECT_EQ(engine.PauseRemainingMs(EHarvestService::kBing), 2 * kFirstPauseMs);
    clock.Advance(2 * kFirstPauseMs);
    Tick();
    AnswerBing({});
    DrainPending();
    AnswerGoogle({});
    DrainPending();
    Tick();
    EXPECT_FALSE(engine.IsRunGoingOn());
    ASSERT_EQ(engine.SeedSummaries().size(), 3u);
    EXPECT_EQ(seedView.ended, seeds);
    // beta's every lookup failed: it is no base for its next run.
    EXPECT_EQ(recorder.calls, (QStringList{S("start alpha"), S("end done"), S("start beta"), S("end failed"),
                                           S("start gamma"), S("end done")}));
    // A finished list leaves nothing to resume.
    EXPECT_EQ(LoadSavedRuns().FindList(seeds), nullptr);
}

TEST_F(SeedListEngineTest, WithoutWaitingARefusalLeavesTheSourceAloneForTheSeedsAfterIt)
{
    UseSources("google,bing");
    engine.SetWaitThroughPauses(false);
    ASSERT_TRUE(engine.StartSeedList(seeds));
    Answer("BING", S("Error: 429"), false, 429);
    EXPECT_TRUE(engine.IsChainEnded(EHarvestService::kBing));
    AnswerGoogle({});
    ASSERT_EQ(engine.SeedListProgress().seed, 2);
    EXPECT_TRUE(engine.IsChainEnded(EHarvestService::kBing));
    EXPECT_EQ(BingQueries(), QStringList{S("alpha")});
    // Once the pause would have ended, the next seed asks the source again.
    clock.Advance(kFirstPauseMs);
    AnswerGoogle({});
    ASSERT_EQ(engine.SeedListProgress().seed, 3);
    EXPECT_EQ(BingQueries(), (QStringList{S("alpha"), S("gamma")}));
    EXPECT_EQ(engine.SeedSummaries()[0].status, ERunStatus::kRefused);
}

// A list left unfinished at its last seed by a refusal, resumed while the pause still holds:
// the finished source is asked once more and must keep a place that can be saved again.
TEST_F(SeedListEngineTest, AResumeWhileASourceIsStillPausedKeepsTheListAgain)
{
    UseSources("google,bing");
    engine.SetWaitThroughPauses(false);
    ASSERT_TRUE(engine.StartSeedList(seeds));
    for (int seed = 1; seed <= 2; ++seed) {
        AnswerBing({});
        AnswerGoogle({});
    }
    ASSERT_EQ(engine.SeedListProgress().seed, 3);
    Answer("BING", S("Error: 429"), false, 429);
    DrainPending();   // Google's third lookup goes out through the queue
    AnswerGoogle({});
    Tick();
    ASSERT_FALSE(engine.IsRunGoingOn());
    // Each resume while the pause holds ends at once and keeps the list again, as often as it is tried.
    for (int resume = 1; resume <= 3; ++resume) {
        SCOPED_TRACE(resume);
        const SSavedRuns saved = LoadSavedRuns();
        const SRunState* kept = saved.FindList(seeds);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->seed, S("gamma"));
        EXPECT_LE(kept->Chain(EHarvestService::kGoogle).phrase, kept->basePhrases.size() + 1);
        seedView.statuses.clear();
        ASSERT_TRUE(engine.ResumeRun(*kept));
        Tick();
        EXPECT_FALSE(engine.IsRunGoingOn());
        for (const QString& status : seedView.statuses)
            EXPECT_FALSE(status.contains(S("could not be kept"))) << status.toStdString();
    }
}

// Stop in the middle of the second seed: the list is kept with that seed and each
// source's exact place, and a resume goes on there and then with the third seed.
TEST_F(SeedListEngineTest, StopInTheSecondSeedResumesAtItsSeedAndCursors)
{
    UseSources("bing");
    ASSERT_TRUE(engine.StartSeedList(seeds));
    AnswerBing({});
    ASSERT_EQ(engine.SeedListProgress().seed, 2);
    AnswerBing({S("beta one")});   // "beta" alone: its letters follow
    AnswerBing({S("beta a")});     // "beta+a"; "beta+b" goes out
    engine.StopLookups();
    AnswerBing({S("beta b")});     // the lookup in progress still answers and moves the cursor
    Tick();
    EXPECT_FALSE(engine.IsRunGoingOn());
    ASSERT_EQ(engine.SeedSummaries().size(), 2u);
    EXPECT_EQ(engine.SeedSummaries()[1].status, ERunStatus::kStopped);
    EXPECT_EQ(SeedListTotalText(engine.SeedSummaries(), 3, true),
              S("Stopped: 2 of 3 seeds, 3 found (3 new), 4 lookups, 0 failed, 0 refused"));

    const SSavedRuns saved = LoadSavedRuns();
    const SRunState* kept = saved.FindList(seeds);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(saved.FindSeed(S("beta")), nullptr);   // not offered as a run of one seed
    EXPECT_EQ(kept->seed, S("beta"));
    EXPECT_EQ(kept->seedIndex, 1);
    EXPECT_EQ(kept->Chain(EHarvestService::kBing).phrase, 0);
    EXPECT_EQ(kept->Chain(EHarvestService::kBing).letter, 3);
    EXPECT_EQ(kept->Chain(EHarvestService::kBing).modifier, -1);

    const qsizetype before = starter.started.size();
    ASSERT_TRUE(engine.ResumeRun(*kept));
    EXPECT_EQ(engine.SeedListProgress().seed, 2);
    ASSERT_EQ(starter.started.size(), before + 1);
    EXPECT_EQ(BingQueries().last(), S("beta+c"));
    // A row the first part found, found again, counts once for the seed; a new one adds to it.
    AnswerBing({S("beta one"), S("beta c")});
    // The rest of beta's letters, then gamma.
    while (BingQueries().last() != S("gamma"))
        AnswerBing({});
    AnswerBing({});
    Tick();
    EXPECT_FALSE(engine.IsRunGoingOn());
    // The summary covers the whole list, beta with both of its parts.
    ASSERT_EQ(engine.SeedSummaries().size(), 3u);
    EXPECT_EQ(engine.SeedSummaries()[1].seed, S("beta"));
    EXPECT_EQ(engine.SeedSummaries()[1].lookups, 3 + 24);   // then "beta+c" to "beta+z"
    EXPECT_EQ(engine.SeedSummaries()[1].keywords, 4);
    EXPECT_EQ(engine.SeedSummaries()[1].newRows, 4);
    EXPECT_EQ(engine.SeedSummaries()[1].status, ERunStatus::kDone);
    EXPECT_EQ(recorder.calls.mid(4), (QStringList{S("resume beta"), S("end done"), S("start gamma"), S("end done")}));
    EXPECT_EQ(LoadSavedRuns().FindList(seeds), nullptr);
}

namespace {
// The hosts' pace at the intervals a user gets: each source's own default.
class HostPacingTest : public HarvestSourcesTest {
protected:
    void SetUp() override
    {
        HarvestSourcesTest::SetUp();
        for (const SSuggestSource& source : SuggestSources())
            WriteSetting(source.intervalSetting, source.intervalSetting.defaultValue);
        WriteSetting(Settings::kGoogleSuggestHost, Settings::kGoogleSuggestHost.Default());
        engine.Pacing().SetRandomSource([this] { return random; });
    }
    // The waits between an answer of the source and its next lookup going out.
    QList<qint64> GapsAfterAnswers(const char* tag, int answers)
    {
        QList<qint64> gaps;
        for (int i = 0; i < answers; ++i) {
            const qint64 answeredAt = clock.NowMs();
            if (S(tag) == S("QWANT"))
                Answer(tag, S(R"({"status":"success","data":{"items":[{"value":"red shoes x"}]}})"));
            else
                AnswerSource(tag, {S("red shoes x")});
            gaps.append(starter.started.last().atMs - answeredAt);
        }
        return gaps;
    }
    static SHarvestOptions Sources(const char* names)
    {
        SHarvestOptions options;
        QString problem;
        EXPECT_TRUE(options.ParseSources(S(names), problem)) << problem.toStdString();
        return options;
    }
    int random = 0;
};
}

TEST_F(HostPacingTest, EachHostWaitsItsIntervalAfterAnAnswerWithAtMostAQuarterMore)
{
    struct SCase {
        const char* source;
        const char* tag;
        qint64 intervalMs;
    };
    const SCase cases[] = {{"duckduckgo", "DUCKDUCKGO", 1000}, {"wikipedia", "WIKIPEDIA", 1000},
                           {"qwant", "QWANT", 1000},           {"amazon", "AMAZON", 300},
                           {"bing", "BING", 300}};
    for (const SCase& c : cases) {
        engine.StopLookups();
        starter.running.clear();
        WriteSetting(Settings::kBingSuggestHost, Settings::kBingSuggestHost.Default());
        engine.SetOptions(Sources(c.source));
        ASSERT_TRUE(Analyze("red shoes")) << c.source;
        // The random part runs from nothing to a quarter of the interval.
        random = 0;
        EXPECT_EQ(GapsAfterAnswers(c.tag, 2), (QList<qint64>{c.intervalMs, c.intervalMs})) << c.source;
        random = 32767;
        const qint64 most = c.intervalMs + 32767 % (c.intervalMs / 4 + 1);
        EXPECT_EQ(GapsAfterAnswers(c.tag, 1), QList<qint64>{most}) << c.source;
        EXPECT_LE(most, c.intervalMs + c.intervalMs / 4);
        random = 1000;
        EXPECT_EQ(GapsAfterAnswers(c.tag, 1), QList<qint64>{c.intervalMs + 1000 % (c.intervalMs / 4 + 1)});
    }
}

TEST_F(HostPacingTest, GoogleAloneKeepsItsPaceAndYouTubeOnItsHostIsPacedWithIt)
{
    // Google alone: nothing waits beyond its own rules (the third lookup is deferred).
    engine.SetOptions(Sources("google"));
    ASSERT_TRUE(Analyze("red shoes"));
    const qint64 google = clock.NowMs();
    AnswerGoogle({S("red shoes x")});
    AnswerGoogle({S("red shoes x")});
    EXPECT_EQ(starter.started.last().atMs, google);
    EXPECT_EQ(clock.NowMs(), google);
    EXPECT_EQ(engine.PendingLookups().size(), 1);
    engine.StopLookups();
    starter.running.clear();
    starter.started.clear();

    // With YouTube, the one host is asked once at a time, 300 ms after each answer.
    engine.SetOptions(Sources("google,youtube"));
    ASSERT_TRUE(Analyze("red shoes"));
    ASSERT_EQ(starter.started.size(), 1);
    EXPECT_EQ(starter.started[0].tag, S("GOOGLE"));
    qint64 answeredAt = clock.NowMs();
    AnswerGoogle({S("red shoes x")});
    ASSERT_EQ(starter.started.size(), 2);
    EXPECT_EQ(starter.started[1].tag, S("YOUTUBE"));
    EXPECT_EQ(starter.started[1].atMs - answeredAt, 300);
    answeredAt = clock.NowMs();
    AnswerSource("YOUTUBE", {S("red shoes x")});
    ASSERT_EQ(starter.started.size(), 3);
    EXPECT_EQ(starter.started[2].tag, S("GOOGLE"));
    EXPECT_EQ(starter.started[2].atMs - answeredAt, 300);
    // Google's deferred lookup waits in the pending list, and the host counts as asked meanwhile.
    answeredAt = clock.NowMs();
    AnswerGoogle({S("red shoes x")});
    EXPECT_EQ(starter.started.last().tag, S("YOUTUBE"));
    EXPECT_EQ(starter.started.last().atMs - answeredAt, 300);
    answeredAt = clock.NowMs();
    AnswerSource("YOUTUBE", {S("red shoes x")});
    EXPECT_EQ(engine.PendingLookups().size(), 1);
    EXPECT_EQ(clock.NowMs() - answeredAt, 300);
    const qsizetype asked = starter.started.size();
    EXPECT_EQ(starter.started.last().tag, S("YOUTUBE"));
    DrainPending();
    ASSERT_EQ(starter.started.size(), asked + 1);
    EXPECT_EQ(starter.started.last().tag, S("GOOGLE"));

    // Pointed at one local service, each source keeps its own pace and both go out at once.
    engine.StopLookups();
    starter.running.clear();
    starter.started.clear();
    WriteSetting(Settings::kGoogleSuggestHost, S("127.0.0.1:5000"));
    WriteSetting(Settings::kYouTubeSuggestHost, S("127.0.0.1:5000"));
    const qint64 start = clock.NowMs();
    ASSERT_TRUE(Analyze("red shoes"));
    ASSERT_EQ(starter.started.size(), 2);
    EXPECT_EQ(starter.started[1].atMs, start);
    AnswerGoogle({S("red shoes x")});
    EXPECT_EQ(starter.started.last().tag, S("GOOGLE"));
    EXPECT_EQ(starter.started.last().atMs, start);
}

TEST_F(HostPacingTest, AHostSetDuringARunIsPacedFromItsFirstLookup)
{
    engine.SetOptions(Sources("google"));
    ASSERT_TRUE(Analyze("red shoes"));
    AnswerGoogle({S("red shoes x")});
    // Set as the Settings dialog, `config` or the demo sets it, after the window started.
    WriteSetting(Settings::kGoogleSuggestHost, S("127.0.0.1:5001"));
    EXPECT_EQ(ReadSetting(Settings::kConnectionMinWait, S("127.0.0.1:5001")), 5);
    AnswerGoogle({S("red shoes x")});
    ASSERT_EQ(engine.PendingLookups().size(), 1);
    EXPECT_TRUE(engine.PendingLookups().first().startsWith(S("http://127.0.0.1:5001/")));
    EXPECT_EQ(ReadSetting(Settings::kConnectionMinWait, S("127.0.0.1:5001")), 1);
    EXPECT_EQ(ReadSetting(Settings::kConnectionMaxWait, S("127.0.0.1:5001")), 1);
}

namespace {
// Runs of one source whose answers take a fixed time, watched as the progress line watches them.
class TimeLeftRunTest : public HarvestEngineTest {
protected:
    struct SMoment {
        int done;   // lookups answered
        qint64 nowMs;
        qint64 shownMs;
    };
    // Answers every lookup of the source answerMs after it went out; the answer at refuseAt is a
    // 429 with Retry-After pauseSeconds. Google's first answer to a seed adds `added` phrases, as
    // the offline service's does. Ends when nothing is left.
    std::vector<SMoment> RunThrough(qint64 answerMs, int refuseAt = -1, int pauseSeconds = 0,
                                    EHarvestService service = EHarvestService::kBing, int added = 0)
    {
        const bool google = service == EHarvestService::kGoogle;
        const char* tag = google ? "GOOGLE" : "BING";
        const auto answer = [&](const QStringList& items) { google ? AnswerGoogle(items) : AnswerBing(items); };
        std::vector<SMoment> moments;
        for (int answered = 0; RunningOf(tag) >= 0 || engine.IsBusy(); ++answered) {
            DrainPending();
            if (RunningOf(tag) < 0) {
                clock.Advance(1000);
                engine.OnTimerTick(0, {});
                continue;
            }
            clock.Advance(answerMs);
            // As the offline service does, a further phrase alone finds nothing new: its letters are skipped.
            const CHarvestEngine::SCursor cursor = engine.Cursor(service);
            if (answered != refuseAt && cursor.phrase >= 1 && cursor.letter == 0) {
                answer({});
            } else if (answered == refuseAt) {
                AnswerWith(tag, S("Error: 429"), false,
                           SLookupReply{429, {}, S("HTTP/1.1 429 X\r\nRetry-After: %1\r\n").arg(pauseSeconds)});
            } else if (google && cursor.phrase == 0 && cursor.letter == 0) {
                const QString seed = engine.BasePhrases().first();
                QStringList items{seed};
                for (int i = 0; i < added; ++i)
                    items.append(seed + S(" kind %1").arg(i));
                answer(items);
            } else {
                answer({S("red shoes x")});
            }
            const SRunProgress p = engine.RunProgress();
            moments.push_back({p.Done(), clock.NowMs(), p.TimeLeftMs()});
        }
        return moments;
    }
    // The estimate on show when the share of the run's lookups was first done, against the time
    // the run really took from there.
    static void ExpectWithinAQuarter(const std::vector<SMoment>& moments, double share, const char* what)
    {
        const qint64 end = moments.back().nowMs;
        for (const SMoment& m : moments) {
            if (m.done < share * moments.back().done)
                continue;
            const qint64 real = end - m.nowMs;
            EXPECT_NEAR(double(m.shownMs), double(real), 0.25 * double(real) + 1000)
                << what << " at " << share * 100 << "%";
            return;
        }
        ADD_FAILURE() << what << ": never reached " << share * 100 << "%";
    }
};
}

TEST_F(TimeLeftRunTest, TheEstimateHoldsWithinAQuarterFromATenthOnForRunsListsAndPauses)
{
    struct SCase {
        const char* what;
        QStringList seeds;   // more than one: a list run
        qint64 answerMs;
        int refuseAt;
        EHarvestService service = EHarvestService::kBing;
        int added = 0;   // phrases Google's first answer adds to each seed
        // Google's second before each further phrase makes those lookups four times the letters'
        // here, which a pace from the mean cannot follow to the end: only the list's start is held.
        bool steadyPace = true;
    };
    // Seeds of one word: how far a further phrase leads cannot be known before it is asked.
    const SCase cases[] = {
        {"a seed, quick answers", {S("garden")}, 120, -1},
        {"a seed, slow answers", {S("garden")}, 900, -1},
        {"a list of four seeds", {S("garden"), S("shoes"), S("blue"), S("tea")}, 300, -1},
        {"a refusal at a fifth", {S("garden")}, 300, 6},
        // Every seed's first answer adds phrases: the seeds to come get theirs too.
        {"a list of three seeds with Google", {S("garden tools"), S("red shoes"), S("coffee maker")}, 300, -1,
         EHarvestService::kGoogle, 9, false},
    };
    for (const SCase& c : cases) {
        SHarvestOptions options;
        QString problem;
        ASSERT_TRUE(options.ParseSources(c.service == EHarvestService::kGoogle ? S("google") : S("bing"), problem));
        engine.SetOptions(options);
        if (c.seeds.size() > 1) {
            ASSERT_TRUE(engine.StartSeedList(c.seeds)) << c.what;
        } else {
            ASSERT_TRUE(Analyze(c.seeds.first().toUtf8().constData())) << c.what;
        }
        const std::vector<SMoment> moments = RunThrough(c.answerMs, c.refuseAt, 20, c.service, c.added);
        ASSERT_GT(moments.size(), 20u) << c.what;
        // A refusal cannot be foreseen: from it on the pause is part of the estimate.
        std::vector<double> shares{0.1, 0.5, 0.9};
        if (c.refuseAt >= 0)
            shares = {0.5, 0.9};
        else if (!c.steadyPace)
            shares = {0.1, 0.5};
        for (const double share : shares)
            ExpectWithinAQuarter(moments, share, c.what);
        // Between causes, it never rises.
        for (size_t i = 1; c.steadyPace && i < moments.size(); ++i)
            if (c.refuseAt < 0 || int(i) != c.refuseAt)
                EXPECT_LE(moments[i].shownMs, moments[i - 1].shownMs) << c.what << " after answer " << i;
    }
}
