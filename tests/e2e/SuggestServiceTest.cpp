#include "tests/e2e/E2eSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const char* kGoogle = "/complete/search?output=toolbar&hl=en&gl=us&q=";
const char* kBing = "/qsml.aspx?market=en-US&query=";

QStringList Lines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
}

TEST(SuggestService, AnswersBothServicesFromTheCorpus)
{
    QTemporaryDir dir;
    const QString corpus = dir.filePath(QStringLiteral("corpus.txt"));
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("red shoes %1\n").arg(i);
    text += QStringLiteral("red shoes & \"boots\" <b>\nblue shoes\ncaf\u00e9 au lait\n");
    ASSERT_TRUE(WriteUtf8File(corpus, text));
    CSuggestService service({QStringLiteral("--corpus"), corpus});
    ASSERT_NE(service.Port(), 0) << service.StandardError().toStdString();

    HttpAnswer g = HttpGet(service.Port(), QByteArray(kGoogle) + "RED+shoes");
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(g.body.count("<CompleteSuggestion><suggestion data=\""), 10);  // at most ten
    EXPECT_TRUE(g.body.startsWith("<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\"red shoes 0\"/>"));

    g = HttpGet(service.Port(), QByteArray(kGoogle) + "red%20shoes%20%26");
    EXPECT_EQ(g.body, QByteArray("<?xml version=\"1.0\"?><toplevel><CompleteSuggestion><suggestion data=\""
                                 "red shoes &amp; &quot;boots&quot; &lt;b&gt;\"/></CompleteSuggestion></toplevel>"));

    const HttpAnswer b = HttpGet(service.Port(), QByteArray(kBing) + "caf%C3%A9");
    EXPECT_EQ(b.status, 200);
    EXPECT_TRUE(b.body.contains("<Item><Text>caf\xC3\xA9 au lait</Text></Item>"));
    EXPECT_EQ(b.body.count("<Text>"), 1);

    EXPECT_EQ(HttpGet(service.Port(), QByteArray(kBing) + "zebra").body.count("<Text>"), 0);
    EXPECT_EQ(HttpGet(service.Port(), "/other").status, 404);
}

TEST(SuggestService, BlockPageAfterNGoogleAnswersAndRequestLog)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    CSuggestService service({QStringLiteral("--block-after"), QStringLiteral("2"), QStringLiteral("--log"), log,
                             QStringLiteral("--delay"), QStringLiteral("20")});
    ASSERT_NE(service.Port(), 0) << service.StandardError().toStdString();

    EXPECT_FALSE(HttpGet(service.Port(), QByteArray(kGoogle) + "red+shoes").body.contains("Sorry"));
    EXPECT_FALSE(HttpGet(service.Port(), QByteArray(kBing) + "red+shoes").body.contains("Sorry"));
    EXPECT_FALSE(HttpGet(service.Port(), QByteArray(kGoogle) + "garden").body.contains("Sorry"));
    const HttpAnswer blocked = HttpGet(service.Port(), QByteArray(kGoogle) + "garden+tools");
    EXPECT_EQ(blocked.status, 200);
    EXPECT_TRUE(blocked.body.contains("<title>Sorry...</title>"));
    EXPECT_FALSE(HttpGet(service.Port(), QByteArray(kBing) + "garden").body.contains("Sorry"));

    EXPECT_EQ(Lines(ReadFileBytes(log)),
              (QStringList{QStringLiteral("GOOGLE\tred shoes\t") + QLatin1String(kGoogle) + QStringLiteral("red+shoes"),
                           QStringLiteral("BING\tred shoes\t") + QLatin1String(kBing) + QStringLiteral("red+shoes"),
                           QStringLiteral("GOOGLE\tgarden\t") + QLatin1String(kGoogle) + QStringLiteral("garden"),
                           QStringLiteral("GOOGLE\tgarden tools\t") + QLatin1String(kGoogle) + QStringLiteral("garden+tools"),
                           QStringLiteral("BING\tgarden\t") + QLatin1String(kBing) + QStringLiteral("garden")}));
}

TEST(SuggestService, BuiltInCorpusCompletesTheBareHeadAndLetters)
{
    CSuggestService service({});
    ASSERT_NE(service.Port(), 0);
    const QByteArray head = HttpGet(service.Port(), QByteArray(kGoogle) + "garden+tools").body;
    EXPECT_TRUE(head.contains("<suggestion data=\"garden tools\"/>"));
    EXPECT_EQ(head.count("<suggestion "), 10);
    EXPECT_TRUE(HttpGet(service.Port(), QByteArray(kBing) + "garden+tools+w").body.contains("<Text>garden tools walmart</Text>"));
}
