// quenbrook-cli groups and map on a harvested table: the words and modifier
// groupings in each output form, the filter, the map's files, and usage errors.
#include "tests/e2e/CliFixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>

namespace {
// Keyword -> group of a tsv or csv output, after checking its header.
std::map<QString, QString> GroupOfKeyword(const QByteArray& out, bool csv)
{
    // Keyed by keyword, so a keyword printed twice would leave just its last group here. Comparing
    // two maps checks which keywords came out and their groups, not the order of the rows.
    std::map<QString, QString> groups;
    const QStringList lines = Lines(out);
    EXPECT_FALSE(lines.isEmpty());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (csv) {
            // CSV rows end in CR LF and the CR is still on the line here. It has to go, or the
            // last field would read "beans\r" and match no expected group.
            EXPECT_TRUE(line.endsWith(QLatin1Char('\r')));
            line.chop(1);
        }
        // A plain split that knows nothing of quoting. It is enough while the test keywords hold
        // no comma, tab or quote: "coffee beans,beans" gives two fields.
        const QStringList fields = line.split(QLatin1Char(csv ? ',' : '\t'));
        // ASSERT macros need a function that returns void, so a malformed row is reported here and
        // then kept out of the map by the size test below.
        EXPECT_EQ(fields.size(), 2) << line.toStdString();
        if (i == 0)
            EXPECT_EQ(fields, (QStringList{S("Keyword"), S("Group")}));
        else if (fields.size() == 2)
            groups[fields[0]] = fields[1];
    }
    return groups;
}
}

// One harvest fills the table, and the groups runs after it read that same stored table, so their
// outputs can be compared with each other.
TEST_F(CliHarvest, GroupsOfAHarvestByWordsAndByModifier)
{
    StartService({S("coffee grinder"), S("coffee grinders electric"), S("coffee grinding tips"),
                  S("coffee beans"), S("coffee bean types"), S("coffee beans online"), S("coffee maker"),
                  S("how coffee grinder works"), S("coffee vs tea")});
    // No letter lookups are made; the question and comparison lookups are what give the "how" and
    // "vs" rows the modifier that --by modifier groups on further down.
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("--expand"), S("questions,comparisons"),
                                     S("--letters"), S("none"), S("coffee")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // Nine keywords: four under "grinder", which takes in "grinders" and "grinding", three under
    // "beans", which takes in "bean", and two in "other" because no second keyword shares "maker",
    // "vs" or "tea".
    const std::map<QString, QString> byWords{
        {S("coffee grinder"), S("grinder")},      {S("coffee grinders electric"), S("grinder")},
        {S("coffee grinding tips"), S("grinder")}, {S("how coffee grinder works"), S("grinder")},
        {S("coffee beans"), S("beans")},           {S("coffee bean types"), S("beans")},
        {S("coffee beans online"), S("beans")},    {S("coffee maker"), S("other")},
        {S("coffee vs tea"), S("other")}};
    // The seed's word is found without --seed: it is in every keyword.
    const SCliResult words = home.Run({S("groups")});
    ASSERT_EQ(words.exitCode, 0) << words.err.toStdString();
    EXPECT_EQ(GroupOfKeyword(words.out, false), byWords);
    const SCliResult csv = home.Run({S("groups"), S("--seed"), S("coffee"), S("--format"), S("csv")});
    EXPECT_EQ(GroupOfKeyword(csv.out, true), byWords);
    // The same on every run.
    EXPECT_EQ(home.Run({S("groups")}).out, words.out);

    // With a least size of 4 the three "beans" keywords fall to "other", while the four of
    // "grinder" are just enough to stay a group.
    const std::map<QString, QString> small = GroupOfKeyword(home.Run({S("groups"), S("--min-size=4")}).out, false);
    EXPECT_EQ(small.at(S("coffee beans")), S("other"));
    EXPECT_EQ(small.at(S("coffee grinder")), S("grinder"));
    // In the rows left by this filter "bean" is as common as "coffee". It must still name the
    // group and not be taken for the seed's word.
    EXPECT_EQ(GroupOfKeyword(home.Run({S("groups"), S("--filter"), S("bean")}).out, false),
              (std::map<QString, QString>{{S("coffee beans"), S("beans")},
                                          {S("coffee bean types"), S("beans")},
                                          {S("coffee beans online"), S("beans")}}));

    // By modifier: the Modifier column where a modifier lookup found the row, else the word.
    const SCliResult json = home.Run({S("groups"), S("--by"), S("modifier"), S("--format"), S("json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonArray groups = QJsonDocument::fromJson(json.out).array();
    // Stops here on a wrong count, because the checks below index the array directly.
    ASSERT_EQ(groups.size(), 3) << json.out.toStdString();
    EXPECT_EQ(groups[0].toObject()["Group"].toString(), S("how"));
    EXPECT_EQ(groups[0].toObject()["Keywords"].toArray(), QJsonArray{S("how coffee grinder works")});
    // A modifier with a single keyword still gets its own group, and "other" comes last although
    // it is the largest.
    EXPECT_EQ(groups[1].toObject()["Group"].toString(), S("vs"));
    EXPECT_EQ(groups[2].toObject()["Group"].toString(), S("other"));
    // The nine keywords less the one under "how" and the one under "vs".
    EXPECT_EQ(groups[2].toObject()["Size"].toInt(), 7);
    EXPECT_FALSE(groups[2].toObject()["Best"].toObject()["Bing"].isNull());

    // Values outside what each option accepts, an option without its value, and a stray word,
    // since groups takes no seed as a plain argument.
    for (const QStringList& wrong : {QStringList{S("--by"), S("letters")}, QStringList{S("--min-size"), S("0")},
                                     QStringList{S("--format"), S("xml")}, QStringList{S("--language"), S("xx")},
                                     QStringList{S("--seed")}, QStringList{S("coffee")}}) {
        const SCliResult usage = home.Run(QStringList{S("groups")} + wrong);
        EXPECT_EQ(usage.exitCode, 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(usage.err.contains("usage: quenbrook-cli groups")) << usage.err.toStdString();
    }
}

TEST_F(CliHarvest, GroupsOfAnEmptyTableIsAHeaderOnly)
{
    // Nothing is harvested in this test, so groups runs on a table without rows, which counts as
    // success and not as an error.
    ASSERT_TRUE(home.IsValid());
    const SCliResult run = home.Run({S("groups")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray("Keyword\tGroup\n"));
    // The JSON form has no header to print, but must still be an array that a parser accepts.
    EXPECT_EQ(home.Run({S("groups"), S("--format"), S("json")}).out, QByteArray("[\n]\n"));
}

TEST_F(CliHarvest, MapOfAHarvestAsSvgAndPngWithoutADisplay)
{
    // Six keywords, five of them with a modifier and "tea bags" without one, which is what brings
    // the "other" label onto the map.
    StartService({S("tea for sleep"), S("tea vs coffee"), S("tea with milk"), S("how tea is made"),
                  S("what tea helps"), S("tea bags")});
    const SCliResult run = home.Run({S("harvest"), S("--no-wait"), S("--expand"), S("questions,prepositions,comparisons"),
                                     S("--letters"), S("none"), S("tea")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The tool chooses the offscreen platform itself where there is no display.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    // The programs started below inherit this process's environment. No ASSERT may stand between
    // here and the restoring lines, since it would leave the test with both variables gone for the
    // tests after it.
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    const SCliResult svg = home.Run({S("map"), S("--svg"), home.Path(S("map.svg"))});
    const SCliResult png = home.Run({S("map"), S("--by=groups"), S("--size"), S("strength"), S("--png"),
                                     home.Path(S("map.png")), S("--scale"), S("2"), S("--transparent")});
    // An unset variable reads as empty, so it is left unset rather than set to an empty text.
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    ASSERT_EQ(svg.exitCode, 0) << svg.err.toStdString();
    ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();

    const QString text = QString::fromUtf8(ReadFileBytes(home.Path(S("map.svg"))));
    // The label must be the whole content of a text element: "how" inside the keyword "how tea is
    // made" does not count.
    for (const char* label : {"tea", "how", "what", "for", "with", "vs", "other"})
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<text[^>]*>\\s*%1\\s*</text>").arg(label))))
            << label;
    const QImage image(home.Path(S("map.png")));
    ASSERT_FALSE(image.isNull());
    // The corner lies outside the drawing, so --transparent must leave its alpha at 0.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    // Two of the six keywords are drawn and the tool says on standard error that 4 were left out;
    // that is a notice, so the exit code stays 0.
    const SCliResult limited = home.Run({S("map"), S("--limit"), S("2"), S("--svg"), home.Path(S("small.svg"))});
    EXPECT_EQ(limited.exitCode, 0);
    EXPECT_TRUE(limited.err.contains("4 weaker keywords left out")) << limited.err.toStdString();

    // A map takes exactly one of --svg and --png, --transparent is refused with --svg, and a scale
    // of 3 or a limit of 0 is out of range.
    for (const QStringList& wrong : {QStringList{}, QStringList{S("--svg"), S("a.svg"), S("--png"), S("b.png")},
                                     QStringList{S("--png"), S("b.png"), S("--scale"), S("3")},
                                     QStringList{S("--svg"), S("a.svg"), S("--transparent")},
                                     QStringList{S("--by"), S("words"), S("--svg"), S("a.svg")},
                                     // More keywords than a map holds is refused before anything is drawn.
                                     QStringList{S("--limit"), S("100000"), S("--svg"), S("a.svg")},
                                     QStringList{S("--limit"), S("0"), S("--svg"), S("a.svg")}})
        EXPECT_EQ(home.Run(QStringList{S("map")} + wrong).exitCode, 2) << wrong.join(' ').toStdString();
    // A file that cannot be written keeps the tool from claiming success.
    EXPECT_EQ(home.Run({S("map"), S("--svg"), home.Path(S("no/such/folder/map.svg"))}).exitCode, 1);
}
