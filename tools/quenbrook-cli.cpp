// quenbrook-cli: the harvest and the results table without the window.
#include "data/ExportTexts.h"
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "data/TableExportTexts.h"
#include "data/UnicodeTextFile.h"
#include "engine/HarvestEngine.h"
#include "engine/Markets.h"
#include "engine/RunState.h"
#include "http/LookupScheduler.h"
#include "tools/HarvestRun.h"
#include "tools/ServiceCheck.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kDefaultTickMs = 2000;

const QStringList& kLanguages = MarketLanguages();
const QStringList& kCountries = MarketCountries();

const char* kUsage =
    "usage:\n"
    "  quenbrook-cli harvest [--language TEXT] [--country TEXT] [--stop-at N] [--no-wait] SEED\n"
    "  quenbrook-cli harvest --resume [--stop-at N] [--no-wait] SEED\n"
    "      Runs one harvest for SEED, adds its keywords to the results table,\n"
    "      sorts it by strength, saves it and prints it.\n"
    "      --language  one of: en:English de:German it:Italian fr:French es:Spanish nl:Dutch\n"
    "                  (default en:English)\n"
    "      --country   one of: US UK DE FR IT AU CA ES NL IN - (default US; - sends none)\n"
    "      --stop-at   stop after more than N new rows (101 to 2499; default: the setting\n"
    "                  \"Stop Lookups At Count\")\n"
    "      --no-wait   a service that refuses ends its lookups for this run instead of\n"
    "                  pausing until it takes lookups again\n"
    "      --resume    continue the unfinished run of SEED (stopped, interrupted or ended\n"
    "                  by refusals) with the lookups it had left, in its language and country\n"
    "  quenbrook-cli check [SEED]\n"
    "      Asks each suggestion service once in each of its answer formats (default seed\n"
    "      \"test\") and prints a line per service and format: address, status, format\n"
    "      recognised or not, number of suggestions, refusal detected or not. Exits with 0\n"
    "      when each service has at least one working format.\n"
    "  quenbrook-cli show\n"
    "      Prints the stored results table.\n"
    "  quenbrook-cli export txt|bar|csv FILE\n"
    "      Writes every row to FILE (UTF-16 with byte order mark, CR LF): txt one keyword a\n"
    "      line, bar each keyword followed by \"|\", csv keyword, Google and Bing columns.\n"
    "  quenbrook-cli config SECTION ENTRY [VALUE]\n"
    "      Prints a settings entry, or writes it: digits (with an optional minus sign) as an\n"
    "      integer, anything else as a text.\n";

void PrintLine(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toUtf8().constData());
}

int Usage(const QString& problem = QString())
{
    if (!problem.isEmpty())
        PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Damaged parts of the results file are reported and reading goes on, as in the window.
void LoadResults(CGenericTableData& table)
{
    CStandardErrorSink sink;
    LoadTableFromDataFolder(kResultsFileName, table, &sink);
}

void PrintTable(const CGenericTableData& table)
{
    static const QStringList kColumns{QString::fromLatin1(ResultColumns::kKeyword), QString::fromLatin1(ResultColumns::kGoogle),
                                      QString::fromLatin1(ResultColumns::kBing), QString::fromLatin1(ResultColumns::kCount),
                                      QString::fromLatin1(ResultColumns::kStrength)};
    QByteArray out = "#\tKeyword\tGoogle\tBing\tCount\tStrength\n";
    for (int r = 0; r < table.GetRowCount(); ++r) {
        QString line = QString::number(r + 1);
        for (const QString& column : kColumns)
            line += QLatin1Char('\t') + table.GetText(r, column);
        out += line.toUtf8() + '\n';
        if (out.size() > (1 << 20)) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            out.clear();
        }
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

int TickMs()
{
    // For tests only: a shorter timer period keeps end-to-end runs short.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUENBROOK_TICK_MS", &ok);
    return ok && ms > 0 ? ms : kDefaultTickMs;
}

int Harvest(QStringList args)
{
    QString language = kLanguages.first();
    QString country = kCountries.first();
    std::optional<int> stopAt;
    bool wait = true;
    bool resume = false;
    bool languageOrCountry = false;
    QStringList seedWords;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--language") || arg == QLatin1String("--country") || arg == QLatin1String("--stop-at")) {
            if (args.isEmpty())
                return Usage(arg + QStringLiteral(" needs a value"));
            const QString value = args.takeFirst();
            languageOrCountry = languageOrCountry || arg != QLatin1String("--stop-at");
            if (arg == QLatin1String("--language")) {
                if (!kLanguages.contains(value))
                    return Usage(QStringLiteral("unknown language \"%1\"").arg(value));
                language = value;
            } else if (arg == QLatin1String("--country")) {
                if (!kCountries.contains(value))
                    return Usage(QStringLiteral("unknown country \"%1\"").arg(value));
                country = value;
            } else {
                bool ok = false;
                const int n = value.toInt(&ok);
                if (!ok)
                    return Usage(QStringLiteral("--stop-at wants a number, not \"%1\"").arg(value));
                stopAt = n;
            }
        } else if (arg == QLatin1String("--no-wait")) {
            wait = false;
        } else if (arg == QLatin1String("--resume")) {
            resume = true;
        } else if (arg == QLatin1String("--")) {
            seedWords += args;
            args.clear();
        } else if (arg.startsWith(QLatin1String("--"))) {
            return Usage(QStringLiteral("unknown option ") + arg);
        } else {
            seedWords.append(arg);
        }
    }
    if (seedWords.size() != 1)
        return Usage(seedWords.isEmpty() ? QStringLiteral("harvest needs a seed keyword")
                                         : QStringLiteral("give the seed as one argument (in quotes)"));
    // The keyword box trims the seed; an empty seed starts nothing.
    const QString seed = seedWords.first().trimmed();
    if (seed.isEmpty())
        return Usage(QStringLiteral("the seed keyword is empty"));
    if (seed.compare(QLatin1String("<clear>"), Qt::CaseInsensitive) == 0)
        return Usage(QStringLiteral("\"<clear>\" clears the window's keyword history; it is no seed"));
    if (resume && languageOrCountry)
        return Usage(QStringLiteral("--resume goes on in the language and country of the unfinished run"));
    std::optional<SRunState> saved;
    if (resume) {
        saved = LoadRunState();
        if (!saved || saved->seed != seed) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: there is no unfinished run for \"%1\"").arg(seed));
            return 1;
        }
    }

    // What the window does when it starts: pace the Google host, load the results.
    CHarvestEngine::WriteGooglePacingEntries();
    CGenericTableData table;
    LoadResults(table);

    CLookupScheduler scheduler;
    CHarvestEngine engine(scheduler, table);
    scheduler.SetHooks(&engine);
    engine.SetSeedText(seed);
    engine.SetLanguageText(language);
    engine.SetCountryText(country);
    engine.SetWaitThroughPauses(wait);
    engine.SetStopAtCount(stopAt ? *stopAt : ReadSetting(Settings::kStopLookupsAtCount));

    CHarvestRun run(engine, scheduler, table, TickMs(), isatty(STDERR_FILENO) == 1);
    engine.SetView(&run);
    QObject::connect(&run, &CHarvestRun::Finished, QCoreApplication::instance(), &QCoreApplication::quit);
    if (saved) {
        PrintLine(stderr, QStringLiteral("Continuing the unfinished run for \"%1\" (%2 lookups left)")
                              .arg(seed)
                              .arg(saved->LookupsLeft()));
        engine.ResumeRun(*saved);
    } else if (!engine.StartAnalysis()) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: the harvest did not start"));
        return 1;
    }
    run.Start();
    QCoreApplication::exec();

    if (table.GetRowCount() > 0)
        engine.SortByStrength();
    scheduler.Drain();
    CStandardErrorSink sink;
    if (!SaveTable(table, kResultsFileName, &sink))
        PrintLine(stderr, QStringLiteral("quenbrook-cli: the results were not saved"));
    PrintTable(table);
    return 0;
}

int Show(const QStringList& args)
{
    if (!args.isEmpty())
        return Usage(QStringLiteral("show takes no arguments"));
    CGenericTableData table;
    LoadResults(table);
    PrintTable(table);
    return 0;
}

int Export(const QStringList& args)
{
    if (args.size() != 2)
        return Usage(QStringLiteral("export needs a layout and a file"));
    const QString& layout = args[0];
    if (layout != QLatin1String("txt") && layout != QLatin1String("bar") && layout != QLatin1String("csv"))
        return Usage(QStringLiteral("unknown export layout \"%1\"").arg(layout));
    CGenericTableData table;
    LoadResults(table);
    if (table.GetRowCount() == 0) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: the results table is empty; nothing exported"));
        return 1;
    }
    QString text;
    if (layout == QLatin1String("txt"))
        text = KeywordLinesText(ResultsKeywords(table));
    else if (layout == QLatin1String("bar"))
        text = BarListText(ResultsKeywords(table));
    else
        text = ResultsCsvText(table);
    bool writeFailed = false;
    if (!WriteUnicodeTextFile(args[1], text, &writeFailed)) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: ")
                              + (writeFailed ? DiskFullMessage() : QStringLiteral("cannot create %1").arg(args[1])));
        return 1;
    }
    return 0;
}

int Config(const QStringList& args)
{
    if (args.size() != 2 && args.size() != 3)
        return Usage(QStringLiteral("config needs a section, an entry and maybe a value"));
    const QString& section = args[0];
    const QString& entry = args[1];
    if (section.isEmpty() || entry.isEmpty())
        return Usage(QStringLiteral("section and entry must not be empty"));
    if (args.size() == 2) {
        QString value = GetProfileString(section, entry, QString());
        if (value.isNull()) {
            // Not a text: an integer reads the same whatever the default.
            const int a = GetProfileInt(section, entry, 0);
            if (a == GetProfileInt(section, entry, 1))
                value = QString::number(a);
        }
        if (value.isNull()) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: [%1] \"%2\" is not set").arg(section, entry));
            return 1;
        }
        PrintLine(stdout, value);
        return 0;
    }
    const QString& value = args[2];
    static const QRegularExpression kInteger(QStringLiteral("^-?[0-9]+$"));
    bool written = false;
    if (kInteger.match(value).hasMatch()) {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: %1 does not fit a 32-bit integer").arg(value));
            return 1;
        }
        written = WriteProfileInt(section, entry, number);
    } else {
        written = WriteProfileString(section, entry, value);
    }
    if (!written) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: could not write the setting"));
        return 1;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("harvest"))
        return Harvest(args);
    if (command == QLatin1String("show"))
        return Show(args);
    if (command == QLatin1String("check")) {
        if (args.size() > 1)
            return Usage(QStringLiteral("check takes at most one seed (in quotes)"));
        const QString seed = args.isEmpty() ? QStringLiteral("test") : args.first().trimmed();
        if (seed.isEmpty())
            return Usage(QStringLiteral("the seed keyword is empty"));
        return CheckServices(seed) ? 0 : 1;
    }
    if (command == QLatin1String("export"))
        return Export(args);
    if (command == QLatin1String("config"))
        return Config(args);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage(QStringLiteral("unknown command ") + command);
}
