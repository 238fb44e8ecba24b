// quenbrook-cli: the harvest and the results table without the window.
#include "data/DataFolderLock.h"
#include "data/ExportTexts.h"
#include "data/GenericTableData.h"
#include "data/KeywordFilter.h"

#include <optional>
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/ResultColumns.h"
#include "data/SafeWrite.h"
#include "data/SettingsEntries.h"
#include "data/SeedList.h"
#include "data/SettingsStore.h"
#include "data/TableExportTexts.h"
#include "data/TableFileRows.h"
#include "data/UnicodeTextFile.h"
#include "engine/AnswerFormats.h"
#include "engine/HarvestEngine.h"
#include "engine/Markets.h"
#include "engine/RunState.h"
#include "history/HistoryRecorder.h"
#include "insight/RunChanges.h"
#include "http/LookupScheduler.h"
#include "text/CountText.h"
#include "tools/GroupsCommand.h"
#include "tools/HarvestRun.h"
#include "tools/HistoryCommands.h"
#ifdef QB_WITH_MAP
#include "tools/MapCommand.h"
#endif
#include "tools/ResultsOutput.h"
#include "tools/ServiceCheck.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {
// Milliseconds between timer ticks of a harvest; TickMs() hands this out when the environment
// gives no usable value.
constexpr int kDefaultTickMs = 2000;

// Order matters here: Harvest() takes the first entry of each of these two lists as its default,
// and the help text names en:English and US as those defaults. An option's value must equal an
// entry exactly, letter case included.
const QStringList& kLanguages = MarketLanguages();
const QStringList& kCountries = MarketCountries();

// One command of the tool: its usage lines (after "quenbrook-cli ") and its help.
struct SCommand {
    // What the user types. FindCommand() compares it exactly, letter case included, and Usage()
    // repeats it in the hint to try --help.
    const char* name;
    const char* synopsis;   // one usage a line
    const char* help;
    // Affects the help only: PrintCommandHelp() then adds kListOptionsHelp. The options themselves
    // are parsed by the command, which has to call TakeListOptions() for that.
    bool takesListOptions;
    // Gets the arguments after the command's name, by value, so that a command can consume its own
    // copy. What it returns becomes the exit status, unless main() cannot write the settings.
    // Being a plain function pointer, it takes functions and lambdas without captures.
    int (*run)(QStringList args);
};
// The command being run, whose usage a usage error repeats.
const SCommand* g_command = nullptr;

// One text for show and export, printed in their own help and once at the end of the tool's help.
// TakeListOptions() is the code it has to agree with when an option is added or changed.
const char* kListOptionsHelp = "Options of show and export:\n"
                               "  --format tsv|csv|json     the form on standard output: tsv (the default) puts a\n"
                               "                            TAB between fields and ends lines with LF; csv follows\n"
                               "                            RFC 4180 (fields quoted where needed, CR LF); json is one\n"
                               "                            array of objects keyed by column name, empty cells null.\n"
                               "                            All three are UTF-8.\n"
                               "  --sort COLUMN[:asc|desc]  sorts by Keyword, Google, Bing, Count or Strength first:\n"
                               "                            asc (the default) texts A to Z and numbers smallest\n"
                               "                            first, desc the reverse; rows without a value come last.\n"
                               "                            The stored table keeps its order.\n"
                               "  --limit N                 at most N rows (after sorting).\n"
                               "  --filter TEXT             only rows whose keyword holds every word of TEXT and none\n"
                               "                            of its words that start with \"-\" (letter case of A to Z\n"
                               "                            ignored); /TEXT/ is a regular expression instead, letter\n"
                               "                            case ignored. One that does not compile filters nothing.\n";

// Scripts rely on these numbers, so a change here goes with one in the returns: Usage() gives 2,
// and diff has 3 to itself. The statuses above 128 of a harvest stopped by a signal are described
// in harvest's own help.
const char* kExitStatusHelp = "Exit status:\n"
                              "  0  done\n"
                              "  1  a save, a file or the output could not be written (the file keeps its old\n"
                              "     contents), the harvest did not start or was refused because another Quenbrook\n"
                              "     works with the data folder, every lookup of the harvest failed (the run is\n"
                              "     kept as \"failed\"), history or diff found the run history damaged, or config\n"
                              "     found no such entry (a message on standard error says which)\n"
                              "  2  usage error (a message on standard error says what is wrong)\n"
                              "  3  diff: something changed between the two runs\n";

// Writes UTF-8 whatever the locale. The text goes in as an argument of "%s", never as the format
// itself, so a percent sign in a seed or a file name is printed as it stands.
void PrintLine(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toUtf8().constData());
}

void PrintSynopsis(FILE* to, const SCommand& command, const char* first, const char* next)
{
    const QStringList lines = QString::fromUtf8(command.synopsis).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        std::fprintf(to, "%s%s\n", i ? next : first, lines[i].toUtf8().constData());
}

void PrintUsageLines(FILE* to, const SCommand& command)
{
    // Both prefixes are 21 characters wide ("usage: " and seven spaces before the same name),
    // which keeps the command names of several usage lines in one column.
    PrintSynopsis(to, command, "usage: quenbrook-cli ", "       quenbrook-cli ");
}

// Goes to standard output because the help was asked for, and the callers then return 0. Usage()
// prints the same synopsis to standard error instead, as part of a failure.
void PrintCommandHelp(const SCommand& command)
{
    PrintUsageLines(stdout, command);
    std::fprintf(stdout, "\n%s", command.help);
    if (command.takesListOptions)
        std::fprintf(stdout, "\n%s", kListOptionsHelp);
    std::fprintf(stdout, "\n%s", kExitStatusHelp);
}

// Returns 2 each time, so that a command can report a mistake and leave with one "return
// Usage(...)". HistoryCommand, DiffCommand and WatchCommand are handed this function, so their
// usage errors can look and count the same.
int Usage(const QString& problem = QString())
{
    if (!problem.isEmpty())
        PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + problem);
    // Set by Run() before a command starts. It is null when no command was given or the name is
    // unknown; then only the general usage can be shown.
    if (g_command) {
        PrintUsageLines(stderr, *g_command);
        std::fprintf(stderr, "Try 'quenbrook-cli %s --help' for more.\n", g_command->name);
    } else {
        std::fputs("usage: quenbrook-cli COMMAND [OPTION]... [ARGUMENT]...\n"
                   "Try 'quenbrook-cli --help' for more.\n",
                   stderr);
    }
    return 2;
}

// Damaged parts of the results file are reported and reading goes on, as in the window.
// With maxRows, only the first rows are read.
void LoadResults(CGenericTableData& table, std::optional<qsizetype> maxRows = std::nullopt)
{
    CStandardErrorSink sink;
    // The count is clamped before it is narrowed to 32 bits. A limit of 5000000000 thus becomes
    // 4294967295; a plain cast would wrap it to 705032704 and read too few rows. Without maxRows
    // the loader gets no limit at all.
    LoadTableFromDataFolder(kResultsFileName, table, &sink,
                            maxRows ? std::optional<std::uint32_t>(std::uint32_t(std::clamp<qsizetype>(*maxRows, 0, UINT32_MAX)))
                                    : std::nullopt);
}

// False, with a message, when standard output could not take the rows.
bool PrintRows(CGenericTableData& table, const std::vector<int>& rows, EOutputFormat format)
{
    if (WriteResults(stdout, table, rows, format))
        return true;
    PrintLine(stderr, QStringLiteral("quenbrook-cli: the output could not be written"));
    return false;
}

int TickMs()
{
    // For tests only: a shorter timer period keeps end-to-end runs short.
    bool ok = false;
    // ok is false for a variable that is unset or no integer. Zero and negative periods are turned
    // down as well: "50" gives 50, while "0" and "fast" both give 2000.
    const int ms = qEnvironmentVariableIntValue("QUENBROOK_TICK_MS", &ok);
    return ok && ms > 0 ? ms : kDefaultTickMs;
}

// Works in stages whose order counts: parse the options, refuse combinations that make no sense,
// find the unfinished run, answer a dry run, take the lock, load the table, run the event loop,
// then save and print. The usage errors all come before the lock, so a mistyped command never
// holds up another harvest.
int Harvest(QStringList args)
{
    QString language = kLanguages.first();
    QString country = kCountries.first();
    // Stays empty unless --stop-at is given; the stored setting then decides when the engine is
    // set up.
    std::optional<int> stopAt;
    bool wait = true;
    bool verbose = false;
    bool resume = false;
    // Remembers that an option was given, not what it said. "--country US" leaves country at its
    // default value, so comparing values could not tell --resume that there is something to
    // refuse. depthGiven and sourcesGiven serve the same purpose.
    bool languageOrCountry = false;
    // Starts from the stored settings; --letters, --expand and --sources then change this copy, so
    // the options hold for one run and the settings stay as they are.
    SHarvestOptions depth = SHarvestOptions::FromSettings();
    bool depthGiven = false;
    bool sourcesGiven = false;
    QStringList seedWords;
    std::optional<QString> seedsPath;
    std::optional<QString> summaryPath;
    bool dryRun = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // The next argument is taken as the file name whatever it looks like, which lets "-"
        // through for standard input. When an option is repeated, the last file given counts.
        if (arg == QLatin1String("--seeds") || arg == QLatin1String("--summary")) {
            if (args.isEmpty())
                return Usage(arg + QStringLiteral(" needs a file"));
            (arg == QLatin1String("--seeds") ? seedsPath : summaryPath) = args.takeFirst();
        } else if (arg == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (arg == QLatin1String("--letters") || arg == QLatin1String("--expand")
            || arg == QLatin1String("--sources")) {
            if (args.isEmpty())
                return Usage(arg + QStringLiteral(" needs a value"));
            QString problem;
            const QString value = args.takeFirst();
            // An empty list would quietly mean the defaults or nothing; "none" says nothing.
            if (value.trimmed().isEmpty())
                return Usage(arg + QStringLiteral(" needs a list (none for no entries)"));
            // All three parsers work on the same options object and fill problem when they turn
            // the value down, so a single check afterwards serves them all.
            const bool parsed = arg == QLatin1String("--letters") ? depth.ParseLetters(value, problem)
                : arg == QLatin1String("--expand")                ? depth.ParseExpand(value, problem)
                                                                  : depth.ParseSources(value, problem);
            if (!parsed)
                return Usage(problem);
            (arg == QLatin1String("--sources") ? sourcesGiven : depthGiven) = true;
        } else if (arg == QLatin1String("--language") || arg == QLatin1String("--country")
                   || arg == QLatin1String("--stop-at")) {
            if (args.isEmpty())
                return Usage(arg + QStringLiteral(" needs a value"));
            const QString value = args.takeFirst();
            // --stop-at shares this branch but is left out of the flag, because it may go with
            // --resume, while language and country may not.
            languageOrCountry = languageOrCountry || arg != QLatin1String("--stop-at");
            if (arg == QLatin1String("--language")) {
                if (!kLanguages.contains(value))
                    return Usage(UnknownMarketProblem(QStringLiteral("language"), value));
                language = value;
            } else if (arg == QLatin1String("--country")) {
                if (!kCountries.contains(value))
                    return Usage(UnknownMarketProblem(QStringLiteral("country"), value));
                country = value;
            } else {
                bool ok = false;
                // The whole text has to be a decimal integer that fits an int: "1e3" and a number
                // beyond 2147483647 both leave ok false.
                const int n = value.toInt(&ok);
                if (!ok)
                    return Usage(QStringLiteral("--stop-at wants a number, not \"%1\"").arg(value));
                // Outside this range the stop rule does nothing: a silent no-op would surprise.
                if (n < 101 || n > 2499)
                    return Usage(QStringLiteral("--stop-at wants a number from 101 to 2499, not %1").arg(n));
                stopAt = n;
            }
        } else if (arg == QLatin1String("--no-wait")) {
            wait = false;
        } else if (arg == QLatin1String("--verbose")) {
            verbose = true;
        } else if (arg == QLatin1String("--resume")) {
            resume = true;
        } else if (arg == QLatin1String("--")) {
            // Everything after "--" is seed text, even what looks like an option, so "harvest --
            // --verbose" looks for the phrase "--verbose". Emptying args ends the loop.
            seedWords += args;
            args.clear();
        } else if (arg.startsWith(QLatin1String("--"))) {
            return Usage(QStringLiteral("unknown option ") + arg);
        } else {
            // Words are collected instead of refused at the second one, so that the count can be
            // judged after the loop: harvest red shoes leaves two entries here, and the message
            // can then ask for quotes.
            seedWords.append(arg);
        }
    }
    if (seedsPath && !seedWords.isEmpty())
        return Usage(QStringLiteral("give either a seed or --seeds FILE, not both"));
    // Both options describe a list run and mean nothing for a single seed. When both are given
    // without --seeds, the message names --dry-run.
    if (!seedsPath && (dryRun || summaryPath))
        return Usage((dryRun ? QStringLiteral("--dry-run") : QStringLiteral("--summary"))
                     + QStringLiteral(" goes with --seeds FILE"));
    // Checked before the run because the ending chooses the form of the file when it is written
    // after the harvest. Finding out only then that the name fits neither form would come too late
    // for the user.
    if (summaryPath && !summaryPath->endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
        && !summaryPath->endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return Usage(QStringLiteral("--summary writes a .csv or a .json file, not \"%1\"").arg(*summaryPath));
    if (dryRun && resume)
        return Usage(QStringLiteral("--dry-run plans a new list run; it does not go with --resume"));
    SSeedList seedList;
    if (seedsPath) {
        // The whole list is read before anything starts, so a file that cannot be used is a usage
        // error and not a run that breaks off halfway. From here on seedsPath tells a list run
        // from a single one, and seed stays empty for a list.
        seedList = ReadSeedList(*seedsPath);
        if (!seedList.IsValid())
            return Usage(seedList.error);
    } else if (seedWords.size() != 1) {
        return Usage(seedWords.isEmpty() ? QStringLiteral("harvest needs a seed keyword")
                                         : QStringLiteral("give the seed as one argument (in quotes)"));
    }
    // The keyword box trims the seed; an empty seed starts nothing.
    const QString seed = seedsPath ? QString() : seedWords.first().trimmed();
    if (!seedsPath && seed.isEmpty())
        return Usage(QStringLiteral("the seed keyword is empty"));
    if (const QString problem = SeedCharacterProblem(seed); !problem.isEmpty())
        return Usage(QStringLiteral("the seed keyword ") + problem);
    if (!seedsPath && seed.compare(QLatin1String("<clear>"), Qt::CaseInsensitive) == 0)
        return Usage(QStringLiteral("\"<clear>\" clears the window's keyword history; it is no seed"));
    // A resumed run carries its own language, country, letters, modifiers and sources, so these
    // options are refused here and below instead of being dropped without a word. --stop-at,
    // --no-wait and --verbose are not part of that and may change from one sitting to the next.
    if (resume && languageOrCountry)
        return Usage(QStringLiteral("--resume goes on in the language and country of the unfinished run"));
    if (resume && depthGiven)
        return Usage(QStringLiteral("--resume goes on with the letters and modifiers of the unfinished run"));
    if (resume && sourcesGiven)
        return Usage(QStringLiteral("--resume goes on with the sources of the unfinished run"));
    // Decides later whether the engine resumes or starts. It stays empty without --resume and also
    // after a damaged file, in which case the run starts with the defaults and settings gathered
    // above.
    std::optional<SRunState> unfinished;
    if (resume) {
        const SSavedRuns saved = LoadSavedRuns();
        // A damaged file is kept aside and said; the run starts afresh.
        if (!saved.keptAs.isEmpty()) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + saved.DamagedMessage()
                                  + QStringLiteral(" A new run starts."));
        } else if (const SRunState* run = seedsPath ? saved.FindList(seedList.seeds) : saved.FindSeed(seed)) {
            // Copied, since saved ends with this block and the run is needed until the engine is
            // told to resume it.
            unfinished = *run;
        } else if (seedsPath) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: there is no unfinished run for this seed list"));
            return 1;
        } else {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: there is no unfinished run for \"%1\"").arg(seed));
            return 1;
        }
    }
    // Returns before the data folder is looked up and locked, so a plan can be printed while
    // another harvest is at work.
    if (dryRun) {
        // Nothing is asked and nothing is written: the plan at the pace a fresh start assumes.
        const SSeedListPlan plan = PlanSeedList(seedList.seeds, language, depth, UnknownPaces());
        for (const QString& s : std::as_const(seedList.seeds))
            PrintLine(stdout, s);
        // The four texts are given to a single arg() call, which replaces the places in one pass;
        // a percent sign inside one of them is not taken for another place.
        PrintLine(stdout, QStringLiteral("%1, %2 dropped, %3 planned, %4")
                              .arg(CountText(plan.seeds, QStringLiteral("seed")),
                                   CountText(seedList.duplicatesDropped, QStringLiteral("duplicate")),
                                   CountText(plan.lookups, QStringLiteral("lookup")), TimeLeftText(plan.estimatedMs)));
        return 0;
    }

    // The results go to the data folder, which one harvest at a time may write:
    // refuse before the run rather than lose it at the end.
    QString problem;
    const QString folder = GetDataFolder(&problem);
    // An empty folder name is the sign of failure. It may come without a reason, hence the
    // fallback text.
    if (folder.isEmpty()) {
        PrintLine(stderr,
                  QStringLiteral("quenbrook-cli: the results cannot be saved: ")
                      + (problem.isEmpty() ? QStringLiteral("there is no data folder") : problem));
        return 1;
    }
    // A local of this function, so it covers the reading of the table, the run and the save. Those
    // three belong under one lock: the save writes back the table that was read, and rows another
    // process stored in between would be lost.
    CDataFolderLock lock(folder);
    if (!lock.TryLock()) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + lock.Problem());
        return 1;
    }

    // What the window does when it starts: pace the Google host, load the results.
    CHarvestEngine::WriteGooglePacingEntries();
    CGenericTableData table;
    // The run adds to the stored rows and the whole table is saved at the end, so it must start
    // from what is in the file. Starting with an empty table would replace the stored results with
    // those of this run.
    LoadResults(table);

    // Table and scheduler are declared before the engine that is built on them. Locals are
    // destroyed in reverse order, so both outlast the engine.
    CLookupScheduler scheduler;
    CHarvestEngine engine(scheduler, table);
    scheduler.SetRequestHeaders([&engine](const QString& tag) { return engine.RequestHeaders(tag); });
    scheduler.SetHostRecordKey(&CHarvestEngine::HostRecordKey);
    scheduler.SetHooks(&engine);
    engine.SetSeedText(seed);
    engine.SetLanguageText(language);
    engine.SetCountryText(country);
    engine.SetWaitThroughPauses(wait);
    engine.SetOptions(depth);
    // An option beats the setting "Stop Lookups At Count" for this run and does not write it.
    engine.SetStopAtCount(stopAt ? *stopAt : ReadSetting(Settings::kStopLookupsAtCount));
    // Every run goes into the history beside the table; a history that cannot be written never stops the run.
    CHistoryRecorder history(
        CHistoryDatabase::DefaultPath(),
        [](const QString& text) { PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + text); }, CountRunChanges);
    engine.SetRecorder(&history);

    // The last argument tells whether standard error is a terminal: there the progress is one line
    // kept up to date, while in a log or a pipe it comes as separate lines. Standard output is not
    // asked, so the progress looks the same when the rows are redirected.
    CHarvestRun run(engine, scheduler, table, TickMs(), isatty(STDERR_FILENO) == 1);
    run.SetVerbose(verbose);
    engine.SetView(&run);
    // Finished is what ends the event loop entered further down; without this connection exec()
    // would not return and nothing would be saved.
    QObject::connect(&run, &CHarvestRun::Finished, QCoreApplication::instance(), &QCoreApplication::quit);
    if (unfinished) {
        // Refused before anything is started, since the lookups that were left belong to the old
        // letters and modifier words. The status is 1, as for a harvest that did not start.
        if (unfinished->WalkChanged()) {
            PrintLine(stderr,
                      QStringLiteral("quenbrook-cli: the unfinished run cannot go on: its letters or "
                                     "modifier words have changed"));
            return 1;
        }
        // seedIndex counts from 0 and is shown counting from 1: index 11 in a list of 40 reads as
        // "seed 12 of 40".
        if (seedsPath)
            PrintLine(stderr, QStringLiteral("Continuing the unfinished list run at seed %1 of %2, \"%3\" (%4 lookups left of it)")
                                  .arg(unfinished->seedIndex + 1)
                                  .arg(unfinished->seedList.size())
                                  .arg(unfinished->seed)
                                  .arg(unfinished->LookupsLeft()));
        else
            PrintLine(stderr,
                      QStringLiteral("Continuing the unfinished run for \"%1\" (%2 lookups left)")
                          .arg(seed)
                          .arg(unfinished->LookupsLeft()));
        engine.ResumeRun(*unfinished);
    } else if (seedsPath) {
        if (seedList.duplicatesDropped > 0)
            PrintLine(stderr, QStringLiteral("%1; %2 dropped")
                                  .arg(CountText(seedList.seeds.size(), QStringLiteral("seed")),
                                       CountText(seedList.duplicatesDropped, QStringLiteral("duplicate"))));
        // The second of three ways to begin: resume, list or single seed. Exactly one of them is
        // taken, and a start that fails leaves before the event loop is entered, so that the
        // program does not wait for a Finished that would not come.
        if (!engine.StartSeedList(seedList.seeds)) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: the harvest did not start"));
            return 1;
        }
    } else if (!engine.StartAnalysis()) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: the harvest did not start"));
        return 1;
    }
    // A run in a script must not stop for it: the lookups go on with the default contact.
    if (engine.RunOptions().Asks(EHarvestService::kWikipedia) && WikipediaWantsContact())
        PrintLine(stderr, QStringLiteral("quenbrook-cli: Wikipedia asks every caller for a contact: set one with "
                                         "\"quenbrook-cli config Settings Contact ADDRESS\" (an e-mail address or a "
                                         "page where you can be reached); asking with the default meanwhile"));
    // The rows of a list run are those its first seed (or the resumed one) and the seeds after it saw.
    const double firstStartDate = engine.RunStartDate();
    run.Start();
    // Blocks until the run reports Finished. What follows is therefore the closing work, done
    // alike for a run that completed, one whose lookups all failed and one stopped by a signal;
    // the exit status tells them apart at the end.
    QCoreApplication::exec();

    if (table.GetRowCount() > 0)
        engine.SortByStrength();
    scheduler.Drain();
    history.Flush();
    CStandardErrorSink sink;
    // A failed save is remembered, not returned at once: the rows found are still printed below,
    // so the user has them on standard output even when the file could not take them.
    const bool saved = SaveTable(table, kResultsFileName, &sink);
    if (!saved)
        PrintLine(stderr, QStringLiteral("quenbrook-cli: the results were not saved"));
    // What this run found, strongest first; `show` prints the whole table.
    std::vector<int> found = OrderRows(table, std::nullopt);
    const QString lastSeen = QString::fromLatin1(ResultColumns::kLastSeen);
    // Keeps the rows whose last-seen date lies between the start of the first seed's run and that
    // of the latest, both included. With seeds started at 10:00, 10:05 and 10:10, a row stamped
    // 10:05 stays and one from yesterday goes. For a single seed both bounds are the same date.
    // The type is tested first, so that a cell without a date is dropped before it is read as a
    // number.
    std::erase_if(found, [&](int r) {
        const CVariant v = table.GetValue(r, lastSeen);
        return v.Type() != VT_DATE || v.AsR8() < firstStartDate || v.AsR8() > engine.RunStartDate();
    });
    PrintRows(table, found, EOutputFormat::kTsv);
    bool summaryWritten = true;
    if (summaryPath) {
        // The ending was checked while parsing, so a name that is not .json can only be .csv here.
        const bool json = summaryPath->endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
        SWriteFailure failure;
        summaryWritten = WriteFileSafely(*summaryPath,
                                         json ? SeedSummariesJson(engine.SeedSummaries())
                                              : SeedSummariesCsv(engine.SeedSummaries()),
                                         &failure);
        if (!summaryWritten)
            PrintLine(stderr, QStringLiteral("quenbrook-cli: the summary was not written: ") + failure.Message());
    }
    // The first reason that applies sets the status: a lost unfinished run or an unwritten summary
    // gives 1, then a signal gives 128 plus its number (130 for SIGINT, which is 2, and 143 for
    // SIGTERM, which is 15), then a run without one successful lookup gives 1, and last the save
    // decides.
    if (engine.UnfinishedRunLost() || !summaryWritten)
        return 1;   // the status line said why
    // Stopped by a signal: the rows are saved and the run kept, yet the harvest did not finish.
    if (const int signal = CHarvestRun::StopSignal(); signal != 0)
        return 128 + signal;
    if (engine.LastRunFailed()) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: every lookup failed; the run is kept in the history as \"failed\""));
        return 1;
    }
    return saved ? 0 : 1;
}

// The options that choose and order the rows of show and export.
struct SListOptions {
    // Empty when no --format was given, which matters to both commands: Show() falls back to tsv,
    // while Export() takes an empty format to mean that a layout and a file must follow.
    std::optional<EOutputFormat> format;
    // Empty: no order was asked for. Together with an inactive filter this lets Export() read just
    // the first rows of the file.
    std::optional<SOutputSort> sort;
    // Empty means no limit, whereas 0 is a valid limit of no rows. TakeListOptions() turns
    // negative numbers away, so the code that uses it need not check again.
    std::optional<qsizetype> limit;
    CKeywordFilter filter;
};

// The rows to print or export: sorted as asked, those the filter passes, at most
// the limit; none (said on standard error) when the filter's expression is too
// complex to decide some row.
std::optional<std::vector<int>> ChosenRows(CGenericTableData& table, const SListOptions& options)
{
    // With no filter to apply, the limit can go straight to the ordering.
    if (!options.filter.IsActive())
        return OrderRows(table, options.sort, options.limit);
    // Here the limit has to wait until the filter is done. If just rows 4 and 9 of ten pass and
    // the limit is 2, cutting first would leave rows 1 and 2 and then nothing; filtering first
    // gives 4 and 9.
    std::vector<int> rows = OrderRows(table, options.sort);
    bool tooComplex = false;
    const QString keyword = QString::fromLatin1(ResultColumns::kKeyword);
    // Matches() raises the flag when it cannot decide a row. The remaining rows are then dropped
    // without being tried, as the whole list is given up below anyway.
    std::erase_if(rows, [&](int r) {
        return tooComplex || !options.filter.Matches(table.GetValue(r, keyword).TextView(), &tooComplex);
    });
    if (tooComplex) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: --filter: ") + kExpressionTooComplex);
        return std::nullopt;
    }
    // Shrinks only. Without the size check, a limit of 50 on 3 rows would make resize() add 47
    // zeros, and row 0 would be exported again for each of them.
    if (options.limit && qsizetype(rows.size()) > *options.limit)
        rows.resize(std::size_t(*options.limit));
    return rows;
}

// show and export --format: the rows read from the results file as they are printed.
int PrintResults(const SListOptions& options, EOutputFormat format)
{
    CStandardErrorSink sink;
    CTableFileRows file(DataFolderFilePath(kResultsFileName), &sink);
    // The filter is passed by address, so options must stay alive until PrintResultsFile()
    // returns; as the caller's object it does.
    const SRowChoice choice{options.sort, options.limit, &options.filter};
    switch (PrintResultsFile(stdout, file, choice, format)) {
    case EPrintOutcome::kPrinted: return 0;
    case EPrintOutcome::kFilterTooComplex:
        PrintLine(stderr, QStringLiteral("quenbrook-cli: --filter: ") + kExpressionTooComplex);
        // The status of a usage error, since the expression came from the command line, but
        // without the usage lines: the command was well formed.
        return 2;
    case EPrintOutcome::kWriteFailed: break;
    }
    PrintLine(stderr, QStringLiteral("quenbrook-cli: the output could not be written"));
    return 1;
}

// Takes the options out of args ("--name VALUE" or "--name=VALUE"), leaving
// the other arguments; the problem with them, or an empty text.
QString TakeListOptions(QStringList& args, SListOptions& options)
{
    // Collects the arguments that are no options, in their order. They replace args at the very
    // end.
    QStringList rest;
    while (!args.isEmpty()) {
        QString arg = args.takeFirst();
        // Ends the options, so that a file name may begin with two dashes: "export txt --
        // --list.txt" leaves txt and --list.txt.
        if (arg == QLatin1String("--")) {
            rest += args;
            args.clear();
            break;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            rest.append(arg);
            continue;
        }
        QString value;
        // Only the first "=" separates name and value: "--filter=a=b" has the value "a=b". An
        // option that ends in "=" has an empty value and does not take the next argument.
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        const bool joined = equals > 0;
        if (joined) {
            value = arg.mid(equals + 1);
            arg.truncate(equals);
        }
        // The name is checked before a value is fetched, so a misspelt option at the end of the
        // line is reported as unknown and not as lacking a value.
        if (arg != QLatin1String("--format") && arg != QLatin1String("--sort") && arg != QLatin1String("--limit")
            && arg != QLatin1String("--filter"))
            return QStringLiteral("unknown option ") + arg;
        if (!joined) {
            if (args.isEmpty())
                return arg + QStringLiteral(" needs a value");
            // Taken even when it starts with a dash, which a filter needs: "--filter -cheap"
            // leaves out the keywords holding "cheap".
            value = args.takeFirst();
        }
        if (arg == QLatin1String("--format")) {
            options.format = ParseOutputFormat(value);
            if (!options.format)
                return QStringLiteral("unknown format \"%1\" (tsv, csv or json)").arg(value);
        } else if (arg == QLatin1String("--filter")) {
            // A repeated --filter replaces the earlier one; the two are not combined. The same
            // goes for the other options here.
            options.filter = CKeywordFilter(value);
            // As in the window, an expression that does not compile filters nothing; here it is said aloud.
            if (!options.filter.IsValid())
                PrintLine(stderr,
                          QStringLiteral("quenbrook-cli: invalid expression (%1); the filter is ignored")
                              .arg(options.filter.ErrorText()));
        } else if (arg == QLatin1String("--sort")) {
            QString problem;
            options.sort = ParseOutputSort(value, &problem);
            if (!options.sort)
                return problem;
        } else {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            if (!ok || n < 0)
                return QStringLiteral("--limit wants a number of rows (0 or more), not \"%1\"").arg(value);
            options.limit = qsizetype(n);
        }
    }
    // Done on success only. After an error args is left partly consumed, so a caller must stop
    // there, as Show() and Export() do.
    args = rest;
    return QString();
}

int Check(QStringList args)
{
    SHarvestOptions sources = SHarvestOptions::FromSettings();
    QStringList seeds;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--sources")) {
            if (args.isEmpty())
                return Usage(arg + QStringLiteral(" needs a value"));
            QString problem;
            if (!sources.ParseSources(args.takeFirst(), problem))
                return Usage(problem);
        } else if (arg == QLatin1String("--")) {
            seeds += args;
            args.clear();
        } else if (arg.startsWith(QLatin1String("--"))) {
            return Usage(QStringLiteral("unknown option ") + arg);
        } else {
            seeds.append(arg);
        }
    }
    if (seeds.size() > 1)
        return Usage(QStringLiteral("check takes at most one seed (in quotes)"));
    // The default stands in only when no seed was given at all. A seed of nothing but spaces is
    // trimmed to an empty text and refused below, so that a script with an unset variable in
    // quotes hears about it.
    const QString seed = seeds.isEmpty() ? QStringLiteral("test") : seeds.first().trimmed();
    if (seed.isEmpty())
        return Usage(QStringLiteral("the seed keyword is empty"));
    return CheckServices(seed, sources) ? 0 : 1;
}

int Show(QStringList args)
{
    SListOptions options;
    if (const QString problem = TakeListOptions(args, options); !problem.isEmpty())
        return Usage(problem);
    // TakeListOptions() leaves just the arguments that are no options, and show has no use for
    // any.
    if (!args.isEmpty())
        return Usage(QStringLiteral("show takes options only, not \"%1\"").arg(args.first()));
    return PrintResults(options, options.format.value_or(EOutputFormat::kTsv));
}

// Has three ways out: with --format the rows go to standard output through PrintResults(); csv-all
// without order or filter goes from file to file; everything else is loaded into a table, chosen,
// turned into one text and written.
int Export(QStringList args)
{
    ETextEncoding encoding = ETextEncoding::kUtf16;
    // Kept beside encoding so that "--encoding utf-16" can be told from no option at all; with
    // --format either encoding is refused, the default one included.
    std::optional<QString> encodingName;
    // Taken out before TakeListOptions() runs, which would refuse --encoding as unknown. The value
    // has to be an argument of its own, and just the first occurrence is removed, so a second one
    // ends as an unknown option.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] != QLatin1String("--encoding"))
            continue;
        if (i + 1 >= args.size())
            return Usage(QStringLiteral("--encoding needs utf-8 or utf-16"));
        encodingName = args[i + 1];
        args.remove(i, 2);
        break;
    }
    if (encodingName) {
        if (*encodingName == QLatin1String("utf-8"))
            encoding = ETextEncoding::kUtf8;
        else if (*encodingName != QLatin1String("utf-16"))
            return Usage(QStringLiteral("unknown encoding \"%1\"; use utf-8 or utf-16").arg(*encodingName));
    }
    SListOptions options;
    if (const QString problem = TakeListOptions(args, options); !problem.isEmpty())
        return Usage(problem);
    if (options.format) {
        if (!args.isEmpty())
            return Usage(QStringLiteral("--format writes to standard output; give no layout or file with it"));
        if (encodingName)
            return Usage(QStringLiteral("--encoding is for files; --format prints UTF-8"));
        return PrintResults(options, *options.format);
    }
    if (args.size() != 2)
        return Usage(QStringLiteral("export needs a layout and a file, or --format"));
    // Refers into args, which must therefore stay unchanged from here on.
    const QString& layout = args[0];
    // Checked before any row is read. The chain that builds the text relies on it: its last branch
    // takes whatever is not txt, bar or csv to be csv-all.
    if (layout != QLatin1String("txt") && layout != QLatin1String("bar") && layout != QLatin1String("csv")
        && layout != QLatin1String("csv-all"))
        return Usage(QStringLiteral("unknown export layout \"%1\"").arg(layout));
    // Without an order or a filter to apply, only the rows exported are read.
    const bool firstRows = !options.sort && !options.filter.IsActive();
    // This layout can be written straight from the rows of the results file, so no table is built
    // in memory here. The other layouts go through ResultsKeywords() or ResultsCsvText(), which
    // need a table.
    if (firstRows && layout == QLatin1String("csv-all")) {
        CStandardErrorSink sink;
        CTableFileRows file(DataFolderFilePath(kResultsFileName), &sink);
        SWriteFailure failure;
        // Has three outcomes: no value for a failed write, with the reason in failure; 0 for
        // nothing exported, which also gives status 1; otherwise the number of rows.
        const std::optional<qsizetype> written = ExportAllColumnsCsv(file, options.limit, args[1], encoding, &failure);
        if (!written) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + failure.Message());
            return 1;
        }
        if (*written == 0) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: the results table is empty; nothing exported"));
            return 1;
        }
        return 0;
    }
    CGenericTableData table;
    // The limit may cut the reading short only if the first rows are the ones wanted. With "--sort
    // Count:desc --limit 10" the highest count may stand in the last row, so the whole table is
    // read and the limit is left to ChosenRows().
    LoadResults(table, firstRows ? options.limit : std::nullopt);
    const std::optional<std::vector<int>> chosen = ChosenRows(table, options);
    // ChosenRows() has already said why, so just the status is left to give.
    if (!chosen)
        return 2;
    const std::vector<int>& order = *chosen;
    if (order.empty()) {
        PrintLine(stderr,
                  table.GetRowCount() > 0 && options.filter.IsActive()
                      ? QStringLiteral("quenbrook-cli: no row passes the filter; nothing exported")
                      : QStringLiteral("quenbrook-cli: the results table is empty; nothing exported"));
        return 1;
    }
    const QList<int> rows(order.begin(), order.end());
    QString text;
    // The last branch, csv-all, is reached only with an order or a filter, because the plain case
    // has returned above.
    if (layout == QLatin1String("txt"))
        text = KeywordLinesText(ResultsKeywords(table, rows));
    else if (layout == QLatin1String("bar"))
        text = BarListText(ResultsKeywords(table, rows));
    else if (layout == QLatin1String("csv"))
        text = ResultsCsvText(table, rows);
    else
        text = AllColumnsCsvText(table, rows);
    SWriteFailure failure;
    if (!WriteTextFile(args[1], text, encoding, &failure)) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + failure.Message());
        return 1;
    }
    return 0;
}

int Config(QStringList args)
{
    // Removed before the arguments are counted, so --force may stand anywhere among them.
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() != 2 && args.size() != 3)
        return Usage(QStringLiteral("config needs a section, an entry and maybe a value"));
    const QString& section = args[0];
    const QString& entry = args[1];
    if (section.isEmpty() || entry.isEmpty())
        return Usage(QStringLiteral("section and entry must not be empty"));
    // The settings file reads "/" as a group separator: such a name would be stored and never found again.
    for (const QString& name : {section, entry})
        if (name.startsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('/')))
            return Usage(QStringLiteral("\"%1\": section and entry names neither begin nor end with \"/\"").arg(name));
    // A misspelt entry would be stored and never read: say which one was meant.
    if (IsFixedSection(section) && !IsKnownEntry(section, entry) && !(force && args.size() == 3))
        return Usage(QStringLiteral("[%1] has no entry \"%2\"; did you mean \"%3\"? (--force stores it anyway)")
                         .arg(section, entry, ClosestKnownEntry(section, entry)));
    // Two arguments read an entry, three write it. Reading tries a text, then an integer, then the
    // known default, and stops at the first that gives something.
    if (args.size() == 2) {
        // The default is a null text, so that isNull() can show that no text was found under this
        // name.
        QString value = GetProfileString(section, entry, QString());
        if (value.isNull()) {
            // Not a text: an integer reads the same whatever the default.
            const int a = GetProfileInt(section, entry, 0);
            // A stored 7 reads as 7 with either default and is printed. A missing entry gives 0
            // and then 1; the two differ, and value stays null for the next step.
            if (a == GetProfileInt(section, entry, 1))
                value = QString::number(a);
        }
        // An entry never set reads as the program reads it: its default.
        for (const SKnownEntry& known : KnownEntries(section))
            if (value.isNull() && known.entry == entry)
                value = known.defaultText;
        // The message goes to standard error and standard output stays empty, so a script that
        // captures the value does not take the message for it.
        if (value.isNull()) {
            PrintLine(stderr, QStringLiteral("quenbrook-cli: [%1] \"%2\" is not set").arg(section, entry));
            return 1;
        }
        PrintLine(stdout, value);
        return 0;
    }
    const QString& value = args[2];
    // An optional minus sign and digits make an integer; "+5", "1.5" and the empty text are stored
    // as texts. The expression must cover the whole value, hence both anchors.
    static const QRegularExpression kInteger(QStringLiteral("^-?[0-9]+$"));
    bool written = false;
    if (kInteger.match(value).hasMatch()) {
        bool ok = false;
        // A number outside the int range is refused instead of being stored as a text:
        // "3000000000" exceeds 2147483647. Leading zeros are not kept, so "007" is written as 7.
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

// Adding a command means adding a row here, its fields in the order of SCommand. The tool's help
// lists the rows in this order. Lambdas wrap the functions that need more than the arguments, such
// as Usage for the history commands. The map row exists only in a build with QB_WITH_MAP; without
// it "map" is an unknown command.
const SCommand kCommands[] = {
    {"harvest",
     "harvest [--language TEXT] [--country TEXT] [--stop-at N] [--letters LIST] [--expand LIST]\n"
     "        [--sources LIST] [--no-wait] [--verbose] SEED\n"
     "harvest --resume [--stop-at N] [--no-wait] [--verbose] SEED\n"
     "harvest [OPTION]... [--summary FILE] --seeds FILE\n"
     "harvest [--language TEXT] [--letters LIST] [--expand LIST] [--sources LIST] --dry-run --seeds FILE\n"
     "harvest --resume [--stop-at N] [--no-wait] [--verbose] [--summary FILE] --seeds FILE",
     "Runs one harvest for SEED as the window's \"Analyze\" does, adds its keywords\n"
     "to the results table, sorts it by strength, saves it and prints the rows this\n"
     "run found as show does. Standard error carries the progress (on a terminal one\n"
     "line kept up to date, else a line every 10 seconds at most), pauses, warnings\n"
     "and the summary.\n"
     "  --verbose        also the status texts of each lookup, one a line\n"
     "  --language TEXT  one of: en:English de:German it:Italian fr:French\n"
     "                   es:Spanish nl:Dutch (default en:English)\n"
     "  --country TEXT   one of: US UK DE FR IT AU CA ES NL IN - (default US;\n"
     "                   - sends none)\n"
     "  --stop-at N      stop after more than N new rows (101 to 2499; default:\n"
     "                   the setting \"Stop Lookups At Count\")\n"
     "  --letters LIST   what follows each phrase: language (the letters of the\n"
     "                   language instead of a to z), digits (0 to 9 after them),\n"
     "                   language,digits or none (default: the settings\n"
     "                   \"Language Letters\" and \"Digits\")\n"
     "  --expand LIST    after the letters, the seed with the words of these\n"
     "                   modifier sets: questions (before it), prepositions,\n"
     "                   comparisons (after it), or none (default: the settings\n"
     "                   \"Expand Questions\", \"Expand Prepositions\", \"Expand\n"
     "                   Comparisons\")\n"
     "  --sources LIST   the suggestion services asked, each in a column of its\n"
     "                   own: any of google, bing, duckduckgo, youtube, amazon,\n"
     "                   wikipedia, brave, yandex, ecosia, qwant, startpage, yahoo,\n"
     "                   ebay, baidu, naver, or all (default: the setting\n"
     "                   \"Sources\", which is Google,Bing unless changed)\n"
     "  --no-wait        a service that refuses, or whose pause was kept with the\n"
     "                   unfinished run, ends its lookups for this run instead of\n"
     "                   pausing until it takes lookups again\n"
     "  --resume         continue the unfinished run of SEED (stopped, interrupted\n"
     "                   or ended by refusals) with the lookups it had left, in its\n"
     "                   language, country, letters, modifiers and sources\n"
     "  --seeds FILE     harvest each seed of FILE in turn (- reads standard input):\n"
     "                   one seed a line, blank lines and lines starting with #\n"
     "                   skipped; a .csv file gives its first column and skips a\n"
     "                   header named seed or keyword. A seed that comes again\n"
     "                   (spaces, Unicode form and letter case aside) is dropped.\n"
     "                   Each seed is a run in the history and marks its new rows\n"
     "                   in the Seed column; the services keep one pace and their\n"
     "                   pauses over the list. The progress shows \"seed 12 of 40\",\n"
     "                   and standard error gets a summary line per seed at the end\n"
     "  --dry-run        with --seeds: print the seeds, the duplicates dropped, the\n"
     "                   lookups planned and the time they would take; asks nothing\n"
     "  --summary FILE   with --seeds: write the per-seed summary (seed, keywords,\n"
     "                   new, lookups, failed, refused, timeMs, status) to FILE, as\n"
     "                   CSV for a name ending in .csv, JSON for .json; another name\n"
     "                   is a usage error\n"
     "  --resume --seeds FILE  continue the unfinished list run of the seeds of FILE\n"
     "                   at the seed and lookup where it stopped\n"
     "SIGINT (Ctrl-C), SIGTERM and SIGHUP stop the run: the rows are saved, the\n"
     "unfinished run is kept, and the exit status is 128 plus the signal's number.\n"
     "Give a seed that starts with \"-\" after \"--\".\n",
     false, [](QStringList args) { return Harvest(args); }},
    {"check", "check [--sources LIST] [SEED]",
     "Asks each suggestion service of the harvest's sources (the setting \"Sources\",\n"
     "or --sources LIST as for harvest) once in each of its answer formats (default\n"
     "seed \"test\") and prints a line per service and format: the address asked,\n"
     "status (\"timed out\" for a lookup that ran out of time), format recognised or\n"
     "not, what the answer held (the number of suggestions and the first three, or\n"
     "the start of an answer that no format reads), refusal detected or not.\n"
     "Exits with 0 when each service has at least one working format, else 1.\n",
     false, [](QStringList args) { return Check(args); }},
    {"show", "show [--format tsv|csv|json] [--sort COLUMN[:asc|desc]] [--limit N] [--filter TEXT]",
     "Prints the stored results table on standard output: a header line, then one\n"
     "line per row of the columns #, Keyword, Google, Bing, Count and Strength;\n"
     "the further sources' positions (DuckDuckGo, YouTube, ..., Naver) and\n"
     "Sources after Bing, and Modifier last, when the table has them.\n",
     true, Show},
    {"export",
     "export [--sort COLUMN[:asc|desc]] [--limit N] [--filter TEXT] [--encoding utf-8|utf-16]\n"
     "       txt|bar|csv|csv-all FILE\n"
     "export --format tsv|csv|json [--sort COLUMN[:asc|desc]] [--limit N] [--filter TEXT]",
     "Writes the rows of the results table to FILE as the window's export commands\n"
     "do (UTF-16 with byte order mark, CR LF): txt one keyword a line (\"To Text\n"
     "File\"), bar each keyword followed by \"|\" (\"Selected (| - Separator)\"), csv\n"
     "the keyword, Google and Bing columns (\"Selected To CSV File\"), csv-all every\n"
     "column of the table under a header of the column names (\"All Columns To CSV\n"
     "File\"). --encoding utf-8 writes UTF-8 without a byte order mark instead (the\n"
     "window's \"CSV (UTF-8)\"). With no rows it writes nothing and exits with 1.\n"
     "With --format the rows go to standard output as show prints them.\n",
     true, Export},
    {"config", "config [--force] SECTION ENTRY [VALUE]",
     "Prints a settings entry, or writes it: digits (with an optional minus sign)\n"
     "as an integer, anything else, the empty text included, as a text. A known\n"
     "entry that is not set prints its default; another entry that is not set\n"
     "prints nothing and exits with 1. In \"Settings\" and the lists' sections an\n"
     "entry name the program does not know is a usage error naming the closest\n"
     "known one; --force writes it anyway.\n",
     false, [](QStringList args) { return Config(args); }},
    {"history", kHistorySynopsis, kHistoryHelp, false, [](QStringList args) { return HistoryCommand(args, Usage); }},
    {"diff", kDiffSynopsis, kDiffHelp, false, [](QStringList args) { return DiffCommand(args, Usage); }},
    {"watch", kWatchSynopsis, kWatchHelp, false, [](QStringList args) { return WatchCommand(args, Usage); }},
    {"groups", kGroupsSynopsis, kGroupsHelp, false, RunGroupsCommand},
#ifdef QB_WITH_MAP
    {"map", kMapSynopsis, kMapHelp, false, RunMapCommand},
#endif
};

// Returns a pointer into kCommands, which lives as long as the program, so g_command can keep it.
// Null when no name matches exactly; abbreviations are not accepted.
const SCommand* FindCommand(const QString& name)
{
    for (const SCommand& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

bool IsHelpOption(const QString& arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// "--help" anywhere before a "--" asks for the command's help.
bool WantsHelp(const QStringList& args)
{
    for (const QString& arg : args) {
        // Tested before the help options, so that "harvest -- --help" looks for the phrase
        // "--help" instead of printing the help.
        if (arg == QLatin1String("--"))
            return false;
        if (IsHelpOption(arg))
            return true;
    }
    return false;
}

void PrintToolHelp()
{
    std::fputs("usage: quenbrook-cli COMMAND [OPTION]... [ARGUMENT]...\n"
               "\n"
               "Quenbrook's harvest, results table and settings without the window. The tool\n"
               "and the window share the results file and the settings.\n"
               "\n"
               "Commands:\n",
               stdout);
    // Built from the same table that runs the commands, so a new row shows up here by itself.
    // Blank lines in a command's help are left out, and the others are indented by six spaces
    // under its synopsis.
    for (const SCommand& command : kCommands) {
        PrintSynopsis(stdout, command, "  ", "  ");
        for (const QString& line : QString::fromUtf8(command.help).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            PrintLine(stdout, QStringLiteral("      ") + line);
    }
    std::fprintf(stdout,
                 "\n%s\n"
                 "quenbrook-cli COMMAND --help  prints the help of one command.\n"
                 "quenbrook-cli --version       prints the version.\n"
                 "\n%s",
                 kListOptionsHelp, kExitStatusHelp);
}

int Run(QStringList args)
{
    if (args.isEmpty())
        return Usage(QStringLiteral("a command is missing"));
    const QString first = args.takeFirst();
    // Counts only when it stands alone. With further arguments it falls through to the lookup of
    // commands and is reported as an unknown one.
    if (first == QLatin1String("--version") && args.isEmpty()) {
        std::fputs("quenbrook-cli " QB_VERSION "\n", stdout);
        return 0;
    }
    if (IsHelpOption(first) || first == QLatin1String("help")) {
        if (args.isEmpty()) {
            PrintToolHelp();
            return 0;
        }
        // Set before the check, so that the usage error fits: "help show extra" repeats the usage
        // of show, while an unknown name leaves the pointer null and gives the general usage.
        g_command = FindCommand(args.first());
        if (!g_command || args.size() > 1)
            return Usage(QStringLiteral("help takes one command of those quenbrook-cli --help lists"));
        PrintCommandHelp(*g_command);
        return 0;
    }
    // Must be set before the command runs, since Usage() takes the synopsis to repeat from it.
    g_command = FindCommand(first);
    if (!g_command)
        return Usage(QStringLiteral("unknown command ") + first);
    // Looked for before the command sees its arguments, so --help starts nothing and works even
    // when other arguments are wrong or incomplete.
    if (WantsHelp(args)) {
        PrintCommandHelp(*g_command);
        return 0;
    }
    return g_command->run(args);
}

}

int main(int argc, char** argv)
{
    // Under a file-size limit a write fails with a message and the lock is let go, instead
    // of the kernel ending the process mid-save.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef QB_WITH_MAP
    // Kept in a variable to the end of main(): the arguments read below and the event loop of a
    // harvest both need a living application object.
    const auto app = MakeToolApplication(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // Drops the program's own name, so the first entry Run() sees is the command.
    int code = Run(QCoreApplication::arguments().mid(1));
    // Settings written on the way (the pacing entries, config) must reach the file.
    QString problem;
    // Runs whatever status the command gave. A failure here turns a 0 into 1 but leaves any other
    // status alone, so a harvest stopped by Ctrl-C still ends with 130.
    if (!FlushSettings(&problem)) {
        PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + problem);
        if (code == 0)
            code = 1;
    }
    return code;
}
