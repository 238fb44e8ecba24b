// The further sources end to end: the offline service's answers for each, and
// quenbrook-cli harvests that ask them alongside Google and Bing.
#include "tests/e2e/CliFixture.h"

#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kPro = S("garden tools \"pro\", 2m");
const QStringList kCorpus{S("garden tools"), S("garden tools set"), S("garden tools sale"), S("tools garden"), kPro};
const QString kAllSources = S("google,bing,duckduckgo,youtube,amazon,wikipedia");
const char* const kNewSources[] = {"Brave", "Yandex", "Ecosia", "Qwant", "Startpage", "Yahoo", "eBay", "Baidu", "Naver"};
const char* const kFurtherTags[] = {"DUCKDUCKGO", "YOUTUBE", "AMAZON", "WIKIPEDIA"};

// The chain of a source that finds the seed's letters worth walking and every further phrase alone.
QStringList FullChain()
{
    return WithLetters(S("garden tools"))
        + QStringList({S("tools garden"), S("garden tools set"), S("garden tools sale"), kPro});
}

class CliSources : public CliHarvest {
protected:
    // Points the further sources at the offline service as well (over http: it speaks no TLS).
    void UseFurtherSources()
    {
        for (const char* name : {"DuckDuckGo", "YouTube", "Amazon", "Wikipedia", "Brave", "Yandex", "Ecosia", "Qwant",
                                 "Startpage", "Yahoo", "eBay", "Baidu", "Naver"})
            ASSERT_EQ(home.Run({S("config"), S("Settings"), S(name) + S(" Suggest Host"),
                                S("http://127.0.0.1:%1").arg(service->Port())})
                          .exitCode,
                      0);
    }
    // The stored results table.
    void LoadResults(CGenericTableData& table)
    {
        CStandardErrorSink sink;
        ASSERT_TRUE(LoadTableFile(QDir(home.DataFolder()).filePath(kResultsFileName), table, &sink));
    }
    // "DuckDuckGo 4, Sources 5": the further columns of a keyword's row, and its count of sources.
    QString Row(const CGenericTableData& table, const QString& keyword)
    {
        const int row = table.FindRow(S("Keyword"), CVariant::Text(keyword));
        QStringList cells;
        for (const char* column : {"Google", "Bing", "DuckDuckGo", "YouTube", "Amazon", "Wikipedia", "Sources"})
            cells.append(S(column) + QLatin1Char(' ') + table.GetText(row, S(column)));
        return cells.join(S(", "));
    }
};
}

TEST(SuggestService, AnswersEachFurtherSourceWithASliceOfItsOwn)
{
    QTemporaryDir dir;
    const QString corpus = dir.filePath(QStringLiteral("corpus.txt"));
    ASSERT_TRUE(WriteUtf8File(corpus,
                              S("red shoes\nred shoes a\nred shoes b\nred shoes c\nred shoes d\nred shoes e\n"
                                "red shoes f\nblue shoes\n")));
    CSuggestService service({QStringLiteral("--corpus"), corpus});
    ASSERT_NE(service.Port(), 0) << service.StandardError().toStdString();

    const QStringList all{S("red shoes"),   S("red shoes a"), S("red shoes b"), S("red shoes c"),
                          S("red shoes d"), S("red shoes e"), S("red shoes f")};
    struct SCase {
        EHarvestService source;
        QStringList items;
    };
    const SCase cases[] = {
        {EHarvestService::kDuckDuckGo, QStringList(all.rbegin(), all.rend())},
        {EHarvestService::kYouTube, all.mid(1)},
        {EHarvestService::kAmazon, {S("red shoes"), S("red shoes b"), S("red shoes d"), S("red shoes f")}},
        {EHarvestService::kWikipedia, all.mid(0, 5)},
        {EHarvestService::kBrave, all},
        {EHarvestService::kYandex, all.mid(2)},
        {EHarvestService::kEcosia, {S("red shoes a"), S("red shoes c"), S("red shoes e")}},
        {EHarvestService::kQwant, all.mid(0, 6)},
        {EHarvestService::kStartpage, QStringList(all.rbegin(), all.rend())},
        {EHarvestService::kYahoo, all},
        {EHarvestService::kEbay, all.mid(0, 4)},
        {EHarvestService::kBaidu, all},
        {EHarvestService::kNaver, all},
    };
    const QByteArray browser = "User-Agent: " + QByteArray(Settings::kUserAgent.defaultValue) + "\r\n";
    const auto targetOf = [](const QString& address) { return address.mid(address.indexOf(QLatin1Char('/'), 7)).toUtf8(); };
    for (const SCase& c : cases) {
        // The addresses the harvest builds in each format, on the service's port, each read with its format's parser.
        for (const SAnswerFormat& format : AnswerFormats(c.source)) {
            const QString host = S("http://127.0.0.1:%1").arg(service.Port());
            const QByteArray target = targetOf(format.buildAddress(host, S("red%20shoes"), S("de:German"), S("DE")));
            const SHttpAnswer answer = HttpGet(service.Port(), target, browser);
            ASSERT_EQ(answer.status, 200) << target.constData();
            QStringList items;
            EXPECT_TRUE(format.parse(QString::fromUtf8(answer.body), items)) << answer.body.constData();
            EXPECT_EQ(items, c.items) << target.constData();
            // No match is an empty answer of the same shape, not another shape.
            const QByteArray none = targetOf(format.buildAddress(host, S("zzz"), S("en"), S("US")));
            items.clear();
            EXPECT_TRUE(format.parse(QString::fromUtf8(HttpGet(service.Port(), none, browser).body), items))
                << format.name;
            EXPECT_TRUE(items.isEmpty());
        }
    }
    // Amazon's answer carries an entry that is no keyword, which the parser passes over.
    EXPECT_TRUE(HttpGet(service.Port(), "/api/2017/suggestions?mid=X&alias=aps&prefix=red").body.contains("WIDGET"));
    // Google's own firefox answer is untouched by YouTube's path.
    const SHttpAnswer google = HttpGet(service.Port(), "/complete/search?client=firefox&q=red%20shoes");
    QStringList items;
    ASSERT_TRUE(AnswerFormats(EHarvestService::kGoogle)[1].parse(QString::fromUtf8(google.body), items));
    EXPECT_EQ(items, all);
}

TEST_F(CliSources, AllSixSourcesFillTheirColumnsAndTheSourcesCount)
{
    StartService(kCorpus);
    UseFurtherSources();
    const SCliResult run = home.Run({S("harvest"), S("--sources"), kAllSources, S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // Every source walked the same plan: the seed with its letters, then each further phrase alone.
    EXPECT_EQ(QueriesOf(logPath, "GOOGLE"), FullChain());
    EXPECT_EQ(QueriesOf(logPath, "BING"), FullChain());
    for (const char* tag : kFurtherTags)
        EXPECT_EQ(QueriesOf(logPath, tag), FullChain()) << tag;
    EXPECT_EQ(Lines(run.err).last(), S("Done: 4 found (4 new), 4 keywords, 186 lookups")) << run.err.toStdString();

    CGenericTableData table;
    LoadResults(table);
    ASSERT_EQ(table.GetRowCount(), 4);
    // Positions from each source's latest answer holding the row; "Sources" counts the columns that hold one.
    EXPECT_EQ(Row(table, S("garden tools")),
              S("Google 1, Bing 1, DuckDuckGo 4, YouTube , Amazon 1, Wikipedia 1, Sources 5"));
    EXPECT_EQ(Row(table, S("garden tools set")),
              S("Google 1, Bing 1, DuckDuckGo 1, YouTube 1, Amazon 1, Wikipedia 1, Sources 6"));
    EXPECT_EQ(Row(table, kPro), S("Google 1, Bing 1, DuckDuckGo 1, YouTube 3, Amazon 1, Wikipedia 1, Sources 6"));
    // Strength stays Google's and Bing's: the same as a plain run's.
    EXPECT_EQ(table.GetText(table.FindRow(S("Keyword"), CVariant::Text(S("garden tools"))), S("Strength")), S("3.1"));
}

TEST_F(CliSources, ARefusingSourcePausesAloneAndMissesNothing)
{
    StartService(kCorpus,
                 {S("--refuse-source"), S("duckduckgo"), S("--refuse-after"), S("3"), S("--refuse-style"), S("429"),
                  S("--retry-after"), S("2")});
    UseFurtherSources();
    const SCliResult run = home.Run({S("harvest"), S("--sources"), S("bing,duckduckgo,amazon"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList err = Lines(run.err);
    EXPECT_TRUE(err.contains(S("DuckDuckGo paused by the service, resuming in 0:02"))) << run.err.toStdString();
    EXPECT_TRUE(err.contains(S("DuckDuckGo resumed"))) << run.err.toStdString();
    EXPECT_TRUE(QueriesOf(logPath, "GOOGLE").isEmpty());

    // Nothing went to DuckDuckGo during its pause, while the others went on; the refused lookup came again.
    const QStringList log = Lines(ReadFileBytes(logPath));
    qsizetype refused = -1;
    for (qsizetype i = 0; i < log.size() && refused < 0; ++i)
        if (log[i].startsWith(S("DUCKDUCKGO-REFUSED\t")))
            refused = i;
    ASSERT_GE(refused, 0);
    const qint64 refusedAt = log[refused].section(QLatin1Char('\t'), 3, 3).toLongLong();
    int othersDuringPause = 0;
    for (qsizetype i = refused + 1; i < log.size(); ++i) {
        const qint64 at = log[i].section(QLatin1Char('\t'), 3, 3).toLongLong();
        if (log[i].startsWith(S("DUCKDUCKGO")))
            EXPECT_GE(at - refusedAt, 2000) << log[i].toStdString();
        else if (at - refusedAt < 2000)
            ++othersDuringPause;
    }
    EXPECT_GT(othersDuringPause, 0);
    // Without Google no phrase grows from its first answer: the seed's letters, then its words turned round.
    const QStringList chain = WithLetters(S("garden tools")) + QStringList{S("tools garden")};
    EXPECT_EQ(QueriesOf(logPath, "DUCKDUCKGO"), chain);
    EXPECT_EQ(QueriesOf(logPath, "AMAZON"), chain);
    EXPECT_EQ(QueriesOf(logPath, "BING"), chain);
}

TEST_F(CliSources, SourcesOptionErrorsAreUsageErrors)
{
    struct SCase {
        QStringList args;
        const char* message;
    };
    const SCase cases[] = {
        {{S("harvest"), S("--sources"), S("google,lycos"), S("x")}, "unknown source \"lycos\""},
        {{S("harvest"), S("--sources"), S(","), S("x")}, "no source named"},
        {{S("harvest"), S("--sources")}, "--sources needs a value"},
        {{S("harvest"), S("--resume"), S("--sources"), S("bing"), S("x")}, "--resume goes on with the sources"},
        {{S("check"), S("--sources"), S("altavista")}, "unknown source \"altavista\""},
    };
    for (const SCase& c : cases) {
        const SCliResult r = home.Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

TEST_F(CliSources, QueryTextsWithReservedCharactersReachTheServiceAsTheyAre)
{
    // Each of these once broke the address it was put in: a stray parameter, a cut, a broken escape, a space.
    const QStringList seeds{S("h&m"), S("c# course"), S("100% cotton"), S("a+b"), S("what is 1/2?"),
                            S("naïve café"), S("東京")};
    QStringList corpus;
    for (const QString& seed : seeds)
        corpus << seed << seed + S(" x1");
    StartService(corpus);
    UseFurtherSources();
    // Google's own pacing would only make this slow; its addresses are built the same way.
    const char* const tags[] = {"BING", "YAHOO", "NAVER"};
    for (const QString& seed : seeds) {
        qsizetype before[3];
        for (int t = 0; t < 3; ++t)
            before[t] = QueriesOf(logPath, tags[t]).size();
        const SCliResult run = home.Run({S("harvest"), S("--sources"), S("bing,yahoo,naver"), seed});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The seed, then the seed with each letter: the log decodes each back to exactly that text.
        for (int t = 0; t < 3; ++t)
            EXPECT_TRUE(QueriesOf(logPath, tags[t]).mid(before[t], 27) == WithLetters(seed))
                << tags[t] << " " << seed.toStdString() << ": "
                << QueriesOf(logPath, tags[t]).mid(before[t], 3).join(S(" | ")).toStdString();
    }
    // The first answer was merged under the text it was asked for.
    EXPECT_TRUE(home.Run({S("show")}).out.contains("c# course x1"));
}

TEST_F(CliSources, OneGarbageAnswerOfEachSourceCostsOneLookupAndEveryWalkCompletes)
{
    // The second answer of every source is an HTML page no format reads.
    StartService(kCorpus, {S("--garbage-answer"), S("1")});
    UseFurtherSources();
    const SCliResult run = home.Run({S("harvest"), S("--verbose"), S("--sources"), S("all"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList err = Lines(run.err);
    EXPECT_FALSE(run.err.contains("none of its formats")) << run.err.toStdString();
    for (const EHarvestService source : kAllServices) {
        // The walk went past the odd answer in the same format ("garden tools a" was the odd one) to its end.
        const QStringList asked = QueriesOf(logPath, SuggestSource(source).tag);
        EXPECT_EQ(asked, FullChain()) << SuggestSource(source).name;
        EXPECT_TRUE(err.contains(S("%1 sent an answer that the %2 format cannot read")
                                     .arg(ServiceName(source), QLatin1String(AnswerFormats(source)[0].name))))
            << SuggestSource(source).name;
    }
    CGenericTableData table;
    LoadResults(table);
    for (const char* column : kNewSources)
        EXPECT_GE(table.FindHeading(S(column)), 0) << column;
}

TEST_F(CliSources, EachRefusalStyleOfEachSourcePausesItAloneAndItResumes)
{
    using E = EHarvestService;
    struct SRefusing {
        E source;
        QStringList styles;   // one refusal in each, in turn
    };
    // YouTube stands for Google's host, whose ways it shares, without Google's pace; four refusals
    // each at most, as the fifth ends a source's lookups.
    const QList<SRefusing> refusing{
        {E::kYouTube, {S("sorry-redirect"), S("sorry-host"), S("title"), S("captcha")}},
        {E::kDuckDuckGo, {S("202"), S("418"), S("not-a-robot"), S("429")}},
        {E::kQwant, {S("datadome"), S("error-object"), S("error-captcha"), S("503")}},
        {E::kStartpage, {S("sp-captcha"), S("403")}},
        {E::kBaidu, {S("wappass"), S("forbid-spider")}},
        {E::kYandex, {S("yandex-captcha"), S("429")}},
        {E::kBing, {S("429"), S("503")}},
        {E::kAmazon, {S("403")}},
        {E::kWikipedia, {S("429")}},
        {E::kBrave, {S("503")}},
        {E::kEcosia, {S("403")}},
        {E::kYahoo, {S("429")}},
        {E::kEbay, {S("503")}},
        {E::kNaver, {S("403")}},
    };
    // Every way a source refuses is here (YouTube's last below), and Google refuses as YouTube does.
    const QStringList shared{S("429"), S("503"), S("403")};
    for (const SRefusing& r : refusing)
        for (const SRefusalSignal& signal : SuggestSource(r.source).refusals)
            EXPECT_TRUE(shared.contains(S(signal.style)) || r.styles.contains(S(signal.style))
                        || S(signal.style) == S("sorry-link"))
                << ServiceName(r.source).toStdString() << " " << signal.style;
    ASSERT_EQ(SuggestSource(E::kGoogle).refusals.size(), SuggestSource(E::kYouTube).refusals.size());

    QStringList options{S("--refuse-after"), S("1"), S("--retry-after"), S("1")};
    QStringList sources;
    for (const SRefusing& r : refusing) {
        options << S("--refuse") << ServiceName(r.source).toLower() + QLatin1Char('=') + r.styles.join(QLatin1Char(','));
        sources.append(ServiceName(r.source).toLower());
    }
    StartService(kCorpus, options);
    UseFurtherSources();
    const SCliResult run = home.Run({S("harvest"), S("--sources"), sources.join(QLatin1Char(',')), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList err = Lines(run.err);
    // Without Google no phrase grows from its first answer: the seed's letters, then its words turned round.
    const QStringList chain = WithLetters(S("garden tools")) + QStringList{S("tools garden")};
    for (const SRefusing& r : refusing) {
        const QString name = ServiceName(r.source);
        EXPECT_EQ(err.count(name + S(" paused by the service, resuming in 0:01")), r.styles.size()) << name.toStdString();
        EXPECT_EQ(err.count(name + S(" resumed")), r.styles.size()) << name.toStdString();
        // Each refused lookup was asked again: the walk is whole.
        EXPECT_EQ(QueriesOf(logPath, SuggestSource(r.source).tag), chain) << name.toStdString();
    }
    EXPECT_FALSE(run.err.contains("lookups end")) << run.err.toStdString();
}

TEST_F(CliSources, OnlyTheRefusingSourcePauses)
{
    StartService(kCorpus, {S("--refuse-after"), S("2"), S("--retry-after"), S("1"), S("--refuse"), S("youtube=sorry-link")});
    UseFurtherSources();
    const SCliResult run = home.Run({S("harvest"), S("--sources"), S("youtube,bing,naver"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList err = Lines(run.err);
    EXPECT_EQ(err.count(S("YouTube paused by the service, resuming in 0:01")), 1) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Bing paused") || run.err.contains("Naver paused")) << run.err.toStdString();
    const QStringList chain = WithLetters(S("garden tools")) + QStringList{S("tools garden")};
    for (const char* tag : {"YOUTUBE", "BING", "NAVER"})
        EXPECT_EQ(QueriesOf(logPath, tag), chain) << tag;
}

TEST_F(CliSources, AnswersInIso88591OrWithoutACharsetAreReadAsTheyAre)
{
    const QStringList corpus{S("café au lait"), S("café crème"), S("café noir")};
    for (const char* charset : {"iso-8859-1", "none"}) {
        StartService(corpus, {S("--charset"), S(charset)});
        UseFurtherSources();
        const SCliResult run = home.Run({S("harvest"), S("--sources"), S("bing,duckduckgo,qwant"), S("café")});
        ASSERT_EQ(run.exitCode, 0) << charset << ": " << run.err.toStdString();
        const QString shown = QString::fromUtf8(home.Run({S("show")}).out);
        for (const QString& phrase : corpus)
            EXPECT_TRUE(shown.contains(phrase)) << charset << ": " << shown.toStdString();
        // Read in another charset, "é" would be a replacement character or "Ã©": new rows of their own.
        EXPECT_FALSE(shown.contains(QChar(0xFFFD)) || shown.contains(QChar(0xC3))) << charset << ": " << shown.toStdString();
        service.reset();
    }
}

TEST_F(CliSources, OneErrorStatusOfAOneFormatSourceCostsOneLookupAndTheWalkCompletes)
{
    for (const char* status : {"500", "404"}) {
        // The second answer of every source comes with the status.
        StartService(kCorpus, {S("--garbage-answer"), S("1"), S("--garbage-status"), S(status)});
        UseFurtherSources();
        const SCliResult run = home.Run({S("harvest"), S("--sources"), S("duckduckgo,qwant,naver"), S("garden tools")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(Lines(run.err).contains(S("Error: ") + S(status))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("lookups end")) << run.err.toStdString();
        const QStringList chain = WithLetters(S("garden tools")) + QStringList{S("tools garden")};
        for (const char* tag : {"DUCKDUCKGO", "QWANT", "NAVER"})
            EXPECT_EQ(QueriesOf(logPath, tag), chain) << status << " " << tag;
        service.reset();
        QFile::remove(logPath);
    }
}
