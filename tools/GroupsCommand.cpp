/*
 * Sorts the keywords of the stored results table into groups and prints them as TSV, CSV or JSON.
 * RunGroupsCommand reads its options first, so a usage error ends it before the results file is
 * opened. The rows then become an SGroupingInput, which a filter may narrow, and GroupKeywords
 * works on that with the options of the chosen language. The result is built as one text, which
 * WriteUtf8 sends to standard output in parts, while the command's own messages go to standard
 * error.
 */
#include "tools/GroupsCommand.h"

#include "data/GenericTableData.h"
#include "data/KeywordFilter.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SettingsEntries.h"
#include "data/TableFileRows.h"
#include "engine/Markets.h"
#include "engine/ModifierSets.h"
#include "insight/KeywordGroups.h"
#include "insight/KeywordGroupsText.h"
#include "tools/CommandLine.h"

#include <cstdio>

// An option added here also needs its entry in kGroupsHelp, in the list given to TakeOption and in
// the chain of branches in RunGroupsCommand.
const char* const kGroupsSynopsis
    = "groups [--by modifier|words] [--min-size N] [--seed SEED] [--language TEXT] [--filter TEXT] "
      "[--format tsv|csv|json]";

// The defaults named in this text are the starting values of by, minSize and format in
// RunGroupsCommand and have to change with them.
const char* const kGroupsHelp
    = "Sorts the keywords of the stored results table into groups and prints them\n"
      "(UTF-8). The same table gives the same groups on every run.\n"
      "  --by words       (the default) by the words the keywords share once the\n"
      "                   seed's words and the language's stop words (the settings\n"
      "                   section \"Stop Words\") are set aside; forms of a word (\"grinder\",\n"
      "                   \"grinders\") count as one; a keyword joins the group of its\n"
      "                   most frequent word\n"
      "  --by modifier    by the modifier that found the keyword (the Modifier column),\n"
      "                   else the first word of the language's modifier sets it holds\n"
      "  --min-size N     groups of the words mode with fewer keywords go to \"other\"\n"
      "                   (default 3)\n"
      "  --seed SEED      the seed whose words make no group (default: the words found\n"
      "                   in more than half of the keywords)\n"
      "  --language TEXT  the language of the stemmer, stop words and modifiers, one of\n"
      "                   the harvest's (default: the window's language box)\n"
      "  --filter TEXT    groups only the keywords that pass the filter, as show does\n"
      "  --format tsv|csv|json  tsv (the default): a header line, then Keyword TAB Group\n"
      "                   per keyword (\"other\" for a keyword in no group); csv the same\n"
      "                   as RFC 4180 with CR LF; json an array of the groups with their\n"
      "                   figures (Size, summed Count, mean Strength, Sources, the best\n"
      "                   position per source, the most frequent Modifier) and keywords\n";

namespace {
int UsageError(const QString& problem)
{
    return CommandUsageError("groups", kGroupsSynopsis, problem);
}

// The text in UTF-8 a part at a time, never cut inside a surrogate pair: the bytes of
// toUtf8 without a second copy of a million lines.
bool WriteUtf8(std::FILE* out, QStringView text)
{
    // Counted in UTF-16 units. A unit takes at most three bytes in UTF-8, so the buffer of one
    // part stays within 3 MiB.
    constexpr qsizetype kPart = 1 << 20;
    while (!text.isEmpty()) {
        qsizetype size = std::min(kPart, text.size());
        // Giving one unit back moves the whole pair into the next part. This happens only when
        // more text follows, so size is then at least kPart - 1 and the loop always advances; a
        // high surrogate at the very end of the text stays where it is.
        if (size < text.size() && text[size - 1].isHighSurrogate())
            --size;
        const QByteArray bytes = text.first(size).toUtf8();
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out) != std::size_t(bytes.size()))
            return false;
        text = text.sliced(size);
    }
    // True means that stdio took the bytes, perhaps only into its buffer; the caller has to flush
    // to learn whether they went out.
    return true;
}
}

int RunGroupsCommand(QStringList args)
{
    EGroupBy by = EGroupBy::kWords;
    int minSize = 3;
    QString seed;
    QString language = ReadSetting(Settings::kLanguage);
    CKeywordFilter filter;
    QString format = QStringLiteral("tsv");
    // Each option overwrites what came before it, so of a repeated option the last value counts.
    while (!args.isEmpty()) {
        QString arg;
        QString value;
        QString problem;
        if (!TakeOption(args, {"--by", "--min-size", "--seed", "--language", "--filter", "--format"}, {}, arg, value,
                        problem))
            return UsageError(problem);
        if (arg == QLatin1String("--by")) {
            if (value != QLatin1String("words") && value != QLatin1String("modifier"))
                return UsageError(QStringLiteral("--by takes modifier or words, not \"%1\"").arg(value));
            by = value == QLatin1String("words") ? EGroupBy::kWords : EGroupBy::kModifier;
        } else if (arg == QLatin1String("--min-size")) {
            bool ok = false;
            minSize = value.toInt(&ok);
            if (!ok || minSize < 1)
                return UsageError(QStringLiteral("--min-size wants a number of keywords (1 or more), not \"%1\"").arg(value));
        } else if (arg == QLatin1String("--seed")) {
            seed = value;
        } else if (arg == QLatin1String("--language")) {
            if (!MarketLanguages().contains(value))
                return UsageError(UnknownMarketProblem(QStringLiteral("language"), value));
            language = value;
        } else if (arg == QLatin1String("--filter")) {
            // A filter that does not parse is reported without ending the command, unlike the bad
            // values of the other options.
            filter = CKeywordFilter(value);
            if (!filter.IsValid())
                PrintLine(stderr, QStringLiteral("quenbrook-cli: invalid expression (%1); the filter is ignored")
                                      .arg(filter.ErrorText()));
        } else {
            // This branch takes whatever is left of the names given to TakeOption, which is only
            // "--format"; another name needs a branch of its own above.
            if (value != QLatin1String("tsv") && value != QLatin1String("csv") && value != QLatin1String("json"))
                return UsageError(QStringLiteral("unknown format \"%1\" (tsv, csv or json)").arg(value));
            format = value;
        }
    }
    // Modifiers are looked up by the part of the language text before its first colon, or by the
    // whole text when it has none.
    QStringList modifiers;
    for (const EModifierSet set : kModifierSets)
        modifiers += Modifiers(set, language.section(QLatin1Char(':'), 0, 0));
    // Built after the loop because --language may follow the other options. GroupingOptionsFor is
    // not given the mode or the minimum size, so both are set on its result.
    SGroupingOptions options = GroupingOptionsFor(language, seed, modifiers);
    options.by = by;
    options.minSize = minSize;

    // What grouping reads of each row, read a row at a time: the table itself is never held.
    CStandardErrorSink sink;
    // file gets the address of sink, so sink is declared first and outlives it.
    CTableFileRows file(DataFolderFilePath(kResultsFileName), &sink);
    SGroupingInput input = SGroupingInput::FromTableFile(file);
    if (filter.IsActive()) {
        // The seed is the whole table's: the keywords a filter keeps may share more words.
        if (seed.trimmed().isEmpty())
            options.seed = SeedOfKeywords(input);
        // The accessor reads rows of the full input by index; input is replaced only after Rows
        // has returned the narrowed one.
        input = input.Rows(FilteredRows(
            int(input.rows.size()), [&input](int r) { return input.rows[std::size_t(r)].keyword.TextView(); }, filter));
    }
    const SGroupingResult groups = GroupKeywords(input, options);
    const QString text = format == QLatin1String("json") ? GroupsJsonText(input, groups)
                                                         : KeywordGroupLines(input, groups, format == QLatin1String("csv"));
    // A full disk or closed pipe may show only when the buffer is emptied, so the flush counts as
    // part of the writing.
    if (!WriteUtf8(stdout, text) || std::fflush(stdout) != 0) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: the output could not be written"));
        return 1;
    }
    return 0;
}
