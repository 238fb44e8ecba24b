// The further sources end to end: the offline service's answers for each, and
// quenbrook-cli harvests that ask them alongside Google and Bing.
#include "tests/e2e/CliFixture.h"

#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "engine/AnswerFormats.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kPro = S("garden tools \"pro\", 2m");
const QStringList kCorpus{S("garden tools"), S("garden tools set"), S("garden tools sale"), S("tools garden"), kPro};
const QString kAllSources = S("google,bing,duckduckgo,youtube,amazon,wikipedia");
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
        for (const char* name : {"DuckDuckGo", "YouTube", "Amazon", "Wikipedia"})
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
    };
    for (const SCase& c : cases) {
        // The addresses the harvest builds, on the service's port, each read with its source's parser.
        const SAnswerFormat& format = AnswerFormats(c.source)[0];
        const QString address = format.buildAddress(S("http://127.0.0.1:%1").arg(service.Port()), S("red%20shoes"),
                                                    S("de:German"), S("DE"));
        const QByteArray target = address.mid(address.indexOf(QLatin1Char('/'), 7)).toUtf8();
        const SHttpAnswer answer = HttpGet(service.Port(), target);
        ASSERT_EQ(answer.status, 200) << target.constData();
        QStringList items;
        EXPECT_TRUE(format.parse(QString::fromUtf8(answer.body), items)) << answer.body.constData();
        EXPECT_EQ(items, c.items) << target.constData();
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
        {{S("harvest"), S("--sources"), S("google,yahoo"), S("x")}, "unknown source \"yahoo\""},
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
