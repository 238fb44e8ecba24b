/*
 * Turns the options of the map command into one picture file. MakeToolApplication has to run
 * first, since RunMapCommand draws only under a QApplication and refuses to go on without one.
 * RunMapCommand then checks every option before it reads the stored table, so a usage error costs
 * no loading. From there the data goes one way: table, grouping input, groups, layout, scene, and
 * last the PNG or SVG export.
 */
#include "tools/MapCommand.h"

#include "controls/KeywordMapScene.h"
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SettingsEntries.h"
#include "engine/Markets.h"
#include "engine/ModifierSets.h"
#include "insight/MapLayout.h"
#include "tools/CommandLine.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

const char* const kMapSynopsis
    = "map [--by modifier|groups] [--size count|strength] [--limit N] [--seed SEED] [--language TEXT]\n"
      "    (--png FILE [--scale 1|2|4] [--transparent] | --svg FILE)";

// The limits are plain text here, so a change to kMapMaxKeywords or to the defaults of SMapOptions
// has to be repeated by hand.
const char* const kMapHelp
    = "Draws the map of the stored results table as the window's \"Map\" tab does: the\n"
      "seed in the middle, the branches around it, their keywords further out, and\n"
      "writes it to FILE. Works without a display.\n"
      "  --by modifier    (the default) a branch per question word, preposition and\n"
      "                   comparison word that has keywords, and \"other\"\n"
      "  --by groups      the keyword groups of groups --by words\n"
      "  --size count|strength  what a keyword's dot size follows (default count)\n"
      "  --limit N        at most N keywords, the strongest (default 500, at most 5000);\n"
      "                   the map says how many were left out\n"
      "  --seed SEED      the seed in the middle (default: the words found in more than\n"
      "                   half of the keywords)\n"
      "  --language TEXT  the language of the modifier sets and stop words (default:\n"
      "                   the window's language box)\n"
      "  --png FILE       a PNG at --scale 1, 2 or 4 times (default 1); --transparent\n"
      "                   leaves the background out\n"
      "  --svg FILE       an SVG with every label as text\n";

namespace {
int UsageError(const QString& problem)
{
    return CommandUsageError("map", kMapSynopsis, problem);
}
}

std::unique_ptr<QCoreApplication> MakeToolApplication(int& argc, char** argv)
{
    // The argument count is tested first because argv[1] may not be there. Only the first argument
    // counts: with "map" further along, a QCoreApplication is made and RunMapCommand turns the run
    // down.
    if (argc < 2 || std::strcmp(argv[1], "map") != 0)
        return std::make_unique<QCoreApplication>(argc, argv);
    // Qt picks its platform while the QApplication is constructed, so the variable must be set
    // before that. A platform the user has chosen is kept; a variable that is set but empty counts
    // as not set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps the reference to argc, so argc and argv must outlive the returned application.
    return std::make_unique<QApplication>(argc, argv);
}

int RunMapCommand(QStringList args)
{
    // The cast also gives null when there is no application at all.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return UsageError(QStringLiteral("map must be the first argument"));
    EGroupBy by = EGroupBy::kModifier;
    SMapOptions map;
    QString seed;
    QString language = ReadSetting(Settings::kLanguage);
    QString png;
    QString svg;
    int scale = 1;
    bool transparent = false;
    // An option given twice keeps its last value, as each pass simply overwrites the one before.
    while (!args.isEmpty()) {
        QString arg;
        QString value;
        QString problem;
        if (!TakeOption(args, {"--by", "--size", "--limit", "--seed", "--language", "--png", "--scale", "--svg"},
                        {"--transparent"}, arg, value, problem))
            return UsageError(problem);
        if (arg == QLatin1String("--transparent")) {
            transparent = true;
            continue;
        }
        if (arg == QLatin1String("--by")) {
            if (value != QLatin1String("modifier") && value != QLatin1String("groups"))
                return UsageError(QStringLiteral("--by takes modifier or groups, not \"%1\"").arg(value));
            by = value == QLatin1String("modifier") ? EGroupBy::kModifier : EGroupBy::kWords;
        } else if (arg == QLatin1String("--size")) {
            if (value != QLatin1String("count") && value != QLatin1String("strength"))
                return UsageError(QStringLiteral("--size takes count or strength, not \"%1\"").arg(value));
            map.size = value == QLatin1String("count") ? EMapNodeSize::kCount : EMapNodeSize::kStrength;
        } else if (arg == QLatin1String("--limit")) {
            bool ok = false;
            // Text that is not a number, such as "12x", gives 0 with ok false and is refused
            // below.
            map.limit = value.toInt(&ok);
            if (!ok || map.limit < 1 || map.limit > kMapMaxKeywords)
                return UsageError(QStringLiteral("--limit wants a number of keywords from 1 to %1, not \"%2\"")
                                      .arg(kMapMaxKeywords)
                                      .arg(value));
        } else if (arg == QLatin1String("--scale")) {
            // Compared as text, so "02" is refused although toInt would read it as 2; the
            // conversion below cannot fail.
            if (value != QLatin1String("1") && value != QLatin1String("2") && value != QLatin1String("4"))
                return UsageError(QStringLiteral("--scale takes 1, 2 or 4, not \"%1\"").arg(value));
            scale = value.toInt();
        } else if (arg == QLatin1String("--seed")) {
            seed = value;
        } else if (arg == QLatin1String("--language")) {
            if (!MarketLanguages().contains(value))
                return UsageError(UnknownMarketProblem(QStringLiteral("language"), value));
            language = value;
        } else {
            (arg == QLatin1String("--png") ? png : svg) = value;
        }
    }
    // Equal emptiness means both or neither was given; a file name that is empty counts as not
    // given.
    if (png.isEmpty() == svg.isEmpty())
        return UsageError(QStringLiteral("give one of --png FILE and --svg FILE"));
    // An explicit --scale 1 looks the same as the default, so it passes with --svg.
    if (!svg.isEmpty() && (transparent || scale != 1))
        return UsageError(QStringLiteral("--scale and --transparent go with --png"));

    CGenericTableData table;
    CStandardErrorSink sink;
    LoadTableFromDataFolder(kResultsFileName, table, &sink);
    if (table.GetRowCount() == 0) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: the results table is empty; no map drawn"));
        return 1;
    }
    QStringList modifiers;
    // Only the part of the language before the first colon picks the sets; a text without a colon
    // is used whole.
    for (const EModifierSet set : kModifierSets)
        modifiers += Modifiers(set, language.section(QLatin1Char(':'), 0, 0));
    SGroupingOptions grouping = GroupingOptionsFor(language, seed, modifiers);
    grouping.by = by;
    auto input = std::make_shared<SGroupingInput>(SGroupingInput::FromTable(table));
    auto groups = std::make_shared<SGroupingResult>(GroupKeywords(*input, grouping));
    // Taken from the grouping's result and not from the option, which is empty when --seed was not
    // given.
    map.seed = groups->seed;
    const SMapLayout layout = LayoutMap(*input, *groups, map, CKeywordMapScene::Measure());
    CKeywordMapScene scene;
    scene.SetMap(input, groups, layout, map);
    // The check above left exactly one name filled, so an empty png means SVG. An empty problem
    // means the file was written.
    const QString problem = png.isEmpty() ? ExportMapSvg(scene, svg) : ExportMapPng(scene, png, scale, transparent);
    if (!problem.isEmpty()) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + problem);
        return 1;
    }
    // Only a notice: the file is already written and the status stays 0.
    if (layout.leftOut > 0)
        PrintLine(stderr, QStringLiteral("%1 weaker keywords left out (the strongest %2 shown)")
                              .arg(layout.leftOut)
                              .arg(layout.nodes.size()));
    return 0;
}
