/*
 * Carries out three commands around the harvest history: listing or pruning recorded runs,
 * comparing two runs of a seed, and writing systemd units that repeat harvest and comparison. Each
 * command takes its arguments through ReadSeedArguments, with a lambda for its own options, and
 * checks them before it opens the database or writes a file. The reading commands collect their
 * records first and ask ReadProblem before printing, because a list cut short by a read error
 * looks like a whole one. The exit status is part of the interface: the service that watch writes
 * relies on the one diff returns for a change.
 */
#include "tools/HistoryCommands.h"

#include "data/SafeWrite.h"
#include "data/SeedList.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryReader.h"
#include "insight/RunChanges.h"
#include "tools/DesktopNotice.h"
#include "text/ControlCharacters.h"
#include "tools/RecordOutput.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

// The second form takes no seed, and HistoryCommand refuses one given with it.
const char* const kHistorySynopsis = "history [--format tsv|csv|json] [SEED]\n"
                                     "history --prune-before DATE";
// The columns are named in the order of kColumns in HistoryCommand; a column added there belongs
// in this text too.
const char* const kHistoryHelp
    = "Lists the recorded runs, newest first (only those of SEED when given): Id,\n"
      "Seed, Started, Ended, Language, Country, Sources, Found (keywords the run saw),\n"
      "New and Lost (against the run before it) and Status (done, stopped,\n"
      "interrupted, refused, failed (every lookup failed), incomplete (some lookups\n"
      "could not be written; never compared), or running while it is recorded).\n"
      "Every harvest, of the window and of quenbrook-cli, is kept in history.sqlite\n"
      "in the data folder, which history and diff only read.\n"
      "  --format tsv|csv|json  as for show; JSON keys are the column names in lower case\n"
      "  --prune-before DATE    removes the runs started before DATE (YYYY-MM-DD, local time)\n";

const char* const kDiffSynopsis = "diff [--runs A B] [--confirm N] [--min-move N] [--notify] [--format tsv|csv|json] SEED";
// DiffCommand sets no defaults of its own for --confirm and --min-move: they are what
// SChangeOptions starts with, so the numbers in this text have to agree with that type.
const char* const kDiffHelp
    = "Compares the latest two finished runs of SEED (in the language and country of\n"
      "the latest one), or the runs with the ids A and B, and prints one line per\n"
      "change: Change (NEW, LOST or MOVED), Source, Keyword, Old and New (positions).\n"
      "NEW: listed now, not before. LOST: listed before, and the lookup that listed it\n"
      "was answered this time without it (a failed or refused lookup never makes\n"
      "LOST). MOVED: its place in the answer to the same query changed by at least\n"
      "--min-move. Old and New are its places in the first lookup that listed it.\n"
      "  --runs A B      the two runs to compare (ids as history prints them)\n"
      "  --confirm N     LOST only after N runs in a row without the keyword (default 1)\n"
      "  --min-move N    MOVED from a change of N places on (default 2)\n"
      "  --notify        also show a desktop notification when something changed (when\n"
      "                  a session bus is there)\n"
      "  --format        as for show; JSON: objects with the keys change, source,\n"
      "                  keyword, old and new\n"
      "Exits with 0 when nothing changed, 3 when something did.\n";

const char* const kWatchSynopsis = "watch --every DAYS [--print] [--force] SEED";
// The range of days is enforced by the 365 that WatchCommand gives to PositiveNumber.
const char* const kWatchHelp
    = "Writes a systemd user service and timer (in the user's systemd folder,\n"
      "~/.config/systemd/user) that harvest SEED every DAYS days and then compare the\n"
      "run with the one before it (diff --notify: a desktop notification when\n"
      "something changed). Start the timer with the commands it prints.\n"
      "  --every DAYS  days between two runs (1 to 365)\n"
      "  --print       prints the two files instead of writing them\n"
      "  --force       replaces units of the seed that watch did not write, or that\n"
      "                were changed since (kept otherwise)\n";

namespace {
// Differs from the 1 of a failure, so that a caller can tell a change from an error. kDiffHelp and
// the SuccessExitStatus= line in MakeWatchUnits spell out the same number and must change with it.
constexpr int kChangedExit = 3;
// The folders that the timer's runs share with the command that wrote it.
constexpr const char* kWatchedEnvironment[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};

void PrintLine(std::FILE* to, const QString& text)
{
    // text is an argument and not the format, so a "%" in a seed or path prints as it is.
    std::fprintf(to, "%s\n", text.toUtf8().constData());
}

// Returns the exit status so that a command can end with "return Fail(...)". OpenHistory drops the
// value and answers false, and its callers return 1 themselves.
int Fail(const QString& text)
{
    PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + text);
    return 1;
}

// The history of the data folder, read-only unless use says otherwise; its notice goes to standard error.
bool OpenHistory(CHistoryDatabase& db, CHistoryDatabase::EUse use = CHistoryDatabase::EUse::kReading)
{
    QString problem;
    const QString path = CHistoryDatabase::DefaultPath(&problem);
    if (path.isEmpty()) {
        Fail(problem.isEmpty() ? QStringLiteral("there is no data folder") : problem);
        return false;
    }
    // Whenever this function returns false the reason has already been printed, so callers add no
    // message. A notice, in contrast, does not stop the command.
    if (!db.Open(path, use)) {
        Fail(db.Problem());
        return false;
    }
    if (!db.Notice().isEmpty())
        PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + db.Notice());
    return true;
}

QString TimeText(qint64 epochMs)
{
    // Local time, as for the date of --prune-before, so a day read off the list can be given to
    // that option.
    return QDateTime::fromMSecsSinceEpoch(epochMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant Optional(const std::optional<int>& value)
{
    // An unset value becomes an invalid QVariant, which keeps a missing count or position apart
    // from 0.
    return value ? QVariant(*value) : QVariant();
}

bool TakeFormat(const QString& value, EOutputFormat& format, QString& problem)
{
    // format changes only when value parses. The option readers ignore the returned bool, since
    // ReadSeedArguments looks at problem.
    const std::optional<EOutputFormat> parsed = ParseOutputFormat(value);
    if (!parsed) {
        problem = QStringLiteral("unknown format \"%1\" (tsv, csv or json)").arg(value);
        return false;
    }
    format = *parsed;
    return true;
}

bool PositiveNumber(const QString& text, int& value, int most = 1000000)
{
    bool ok = false;
    // value is overwritten even when the answer is false: toInt leaves 0 for text that is no
    // number or does not fit an int, and a number above most is stored as it is. Callers must not
    // use it then.
    value = text.toInt(&ok);
    return ok && value >= 1 && value <= most;
}

// Takes one option of a command with its values from the front of args; false when the
// command has no such option, a problem (usage error) in problem when its values are bad.
using OptionReader = std::function<bool(const QString& option, QStringList& args, QString& problem)>;

// Walks the arguments of history, diff and watch alike: options through readOption,
// everything after "--" and every other argument as the seed, which must be one argument.
// The usage problem, or empty; seed is left unset when none was given.
QString ReadSeedArguments(QStringList args, std::optional<QString>& seed, const OptionReader& readOption)
{
    QStringList seeds;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // Lets a seed begin with dashes: after "--", an argument such as "--sale" is a seed and
        // not an unknown option. The service's command lines depend on this.
        if (arg == QLatin1String("--")) {
            seeds += args;
            break;
        }
        // Only two dashes make an option; "-x" is taken as a seed.
        if (arg.startsWith(QLatin1String("--"))) {
            QString problem;
            if (!readOption(arg, args, problem))
                return QStringLiteral("unknown option ") + arg;
            if (!problem.isEmpty())
                return problem;
        } else {
            seeds.append(arg);
        }
    }
    // Unquoted, red shoes arrives as two arguments and is refused here rather than joined by
    // guesswork.
    if (seeds.size() > 1)
        return QStringLiteral("give the seed as one argument (in quotes)");
    if (!seeds.isEmpty())
        seed = seeds.first();
    return QString();
}

// The same for a command that cannot go without a seed.
QString ReadNeededSeed(const QString& command, QStringList args, QString& seed, const OptionReader& readOption)
{
    std::optional<QString> given;
    const QString bad = ReadSeedArguments(std::move(args), given, readOption);
    if (!bad.isEmpty())
        return bad;
    // Only a missing argument is refused here. An empty one, or one of spaces, passes and becomes
    // an empty seed after trimming, which is why WatchCommand tests for that itself.
    if (!given)
        return command + QStringLiteral(" needs a seed keyword");
    seed = given->trimmed();
    return QString();
}
}

int HistoryCommand(QStringList args, UsageFn usage)
{
    // Options are only collected while the arguments are read; what they exclude or require is
    // judged afterwards, so their order on the command line does not matter.
    EOutputFormat format = EOutputFormat::kTsv;
    std::optional<QString> pruneBefore;
    std::optional<QString> seed;
    const QString bad = ReadSeedArguments(args, seed, [&](const QString& arg, QStringList& rest, QString& problem) {
        if (arg != QLatin1String("--format") && arg != QLatin1String("--prune-before"))
            return false;
        // The option is known, so the answer is true with problem filled; false would have it
        // reported as unknown.
        if (rest.isEmpty()) {
            problem = arg + QStringLiteral(" needs a value");
            return true;
        }
        const QString value = rest.takeFirst();
        if (arg == QLatin1String("--prune-before"))
            pruneBefore = value;
        else
            TakeFormat(value, format, problem);
        return true;
    });
    if (!bad.isEmpty())
        return usage(bad);
    if (pruneBefore) {
        if (seed)
            return usage(QStringLiteral("--prune-before removes the runs of every seed; give no seed with it"));
        // A day that the calendar lacks, such as 2023-02-30, gives an invalid date too and ends
        // here, before the database is opened for writing.
        const QDate date = QDate::fromString(*pruneBefore, Qt::ISODate);
        if (!date.isValid())
            return usage(QStringLiteral("--prune-before wants a date as YYYY-MM-DD, not \"%1\"").arg(*pruneBefore));
        CHistoryDatabase db;
        if (!OpenHistory(db, CHistoryDatabase::EUse::kWriting))
            return 1;
        // The limit is the first moment of the day in local time, so with 2023-03-01 a run started
        // on that day does not count as before it.
        const int removed = HistoryWriter::PruneBefore(db, date.startOfDay().toMSecsSinceEpoch());
        // A negative count stands for a failure; 0 is a success that found nothing to remove.
        if (removed < 0)
            return Fail(QStringLiteral("the old runs could not be removed: ") + db.LastError());
        PrintLine(stderr, QStringLiteral("Removed %1 runs started before %2").arg(removed).arg(*pruneBefore));
        return 0;
    }
    CHistoryDatabase db;
    if (!OpenHistory(db))
        return 1;
    // All records are gathered before the first is printed, as ReadProblem can tell of a damaged
    // file only once the reading is done.
    QList<QVariantList> records;
    for (const SRunRecord& run : HistoryReader::ListRuns(db, seed.value_or(QString()).trimmed())) {
        // The values follow the order of kColumns below. Nothing ties the two lists together but
        // their order, so a value moved here alone would land under another heading.
        records.append({run.id, run.seed, TimeText(run.startedMs), run.endedMs ? TimeText(*run.endedMs) : QVariant(),
                        run.language, run.country, run.sources, run.found, Optional(run.newCount),
                        Optional(run.lostCount), RunStatusText(run.status)});
    }
    // Never a list built on a damaged file.
    if (const QString problem = db.ReadProblem(); !problem.isEmpty())
        return Fail(problem);
    static const QStringList kColumns = {QStringLiteral("Id"),       QStringLiteral("Seed"),
                                         QStringLiteral("Started"),  QStringLiteral("Ended"),
                                         QStringLiteral("Language"), QStringLiteral("Country"),
                                         QStringLiteral("Sources"),  QStringLiteral("Found"),
                                         QStringLiteral("New"),      QStringLiteral("Lost"),
                                         QStringLiteral("Status")};
    // The JSON keys are derived from the headings, "Started" giving "started", so renaming a
    // column renames its key for whoever reads the JSON.
    QStringList keys;
    for (const QString& column : kColumns)
        keys.append(column.toLower());
    if (!WriteRecords(stdout, kColumns, keys, records, format))
        return Fail(QStringLiteral("the output could not be written"));
    return 0;
}

int DiffCommand(QStringList args, UsageFn usage)
{
    EOutputFormat format = EOutputFormat::kTsv;
    SChangeOptions options;
    // Stays unset without --runs; the two runs are then looked up further down. Either way they
    // end up in before and after, and the rest of the command is the same for both.
    std::optional<std::pair<qint64, qint64>> runs;
    bool notify = false;
    QString seed;
    const QString bad = ReadNeededSeed(QStringLiteral("diff"), args, seed, [&](const QString& arg, QStringList& rest, QString& problem) {
        if (arg == QLatin1String("--runs")) {
            // Both values are checked for at once because takeFirst needs a list that is not
            // empty. With "--runs 12 15 shoes" the two ids are taken and only the seed is left for
            // ReadSeedArguments.
            if (rest.size() < 2) {
                problem = QStringLiteral("--runs needs two run ids");
                return true;
            }
            bool okA = false, okB = false;
            const qint64 a = rest.takeFirst().toLongLong(&okA);
            const qint64 b = rest.takeFirst().toLongLong(&okB);
            if (!okA || !okB || a <= 0 || b <= 0)
                problem = QStringLiteral("--runs wants two run ids as history prints them");
            else
                runs = {a, b};
        } else if (arg == QLatin1String("--confirm") || arg == QLatin1String("--min-move")
                   || arg == QLatin1String("--format")) {
            if (rest.isEmpty()) {
                problem = arg + QStringLiteral(" needs a value");
                return true;
            }
            // PositiveNumber writes straight into the field of options that belongs to the option,
            // so "--confirm 3" sets options.confirm to 3. A refused value may be written as well,
            // but problem then ends the command before options is used.
            const QString value = rest.takeFirst();
            if (arg == QLatin1String("--format"))
                TakeFormat(value, format, problem);
            else if (!PositiveNumber(value, arg == QLatin1String("--confirm") ? options.confirm : options.minMove, 1000))
                problem = QStringLiteral("%1 wants a number from 1 to 1000, not \"%2\"").arg(arg, value);
        } else if (arg == QLatin1String("--notify")) {
            notify = true;
        } else {
            return false;
        }
        return true;
    });
    if (!bad.isEmpty())
        return usage(bad);
    CHistoryDatabase db;
    if (!OpenHistory(db))
        return 1;
    qint64 before = 0, after = 0;
    if (runs) {
        const std::optional<SRunRecord> a = HistoryReader::ReadRun(db, runs->first);
        const std::optional<SRunRecord> b = HistoryReader::ReadRun(db, runs->second);
        // Asked before the runs themselves are judged: a read that failed would otherwise be
        // reported as a run that does not exist.
        if (const QString problem = db.ReadProblem(); !problem.isEmpty())
            return Fail(problem);
        // The id asked for travels beside the run, since a missing run has none to print. After
        // this loop both a and b hold a run of the seed, which the accesses below need.
        for (const auto& [id, run] : {std::pair{runs->first, a}, std::pair{runs->second, b}}) {
            if (!run || run->seed != seed)
                return Fail(QStringLiteral("there is no run %1 of \"%2\"").arg(id).arg(seed));
        }
        if (a->language != b->language || a->country != b->country)
            return Fail(QStringLiteral("runs %1 and %2 differ in language or country; only runs of the same "
                                       "seed, language and country compare")
                            .arg(a->id)
                            .arg(b->id));
        // The ids are not sorted: the first one given is the side before, even when it is the
        // later run.
        before = a->id;
        after = b->id;
    } else {
        std::optional<qint64> latest;
        // The list starts with the newest run, so the first comparable one is the latest. If run 9
        // was interrupted and run 8 finished, 8 is taken and the search for the run before it
        // starts there.
        for (const SRunRecord& run : HistoryReader::ListRuns(db, seed))
            if (run.IsComparable()) {
                latest = run.id;
                break;
            }
        const std::optional<qint64> previous = latest ? HistoryReader::PreviousComparableRun(db, *latest) : std::nullopt;
        if (const QString problem = db.ReadProblem(); !problem.isEmpty())
            return Fail(problem);
        // One test covers both cases, no finished run and just one, because previous stays unset
        // when latest is. Below it both can be read.
        if (!previous)
            return Fail(QStringLiteral("there are not two finished runs of \"%1\" to compare").arg(seed));
        before = *previous;
        after = *latest;
    }
    const std::vector<SRunChange> changes = ChangesBetween(db, before, after, options);
    // Never a diff built on a damaged file.
    if (const QString problem = db.ReadProblem(); !problem.isEmpty())
        return Fail(problem);
    QList<QVariantList> records;
    for (const SRunChange& change : changes)
        records.append({ChangeKindText(change.kind), change.source, change.keyword, Optional(change.oldPosition),
                        Optional(change.newPosition)});
    // These headings, the keys after them and the values appended above have to keep the same
    // order.
    static const QStringList kColumns = {QStringLiteral("Change"), QStringLiteral("Source"), QStringLiteral("Keyword"),
                                         QStringLiteral("Old"), QStringLiteral("New")};
    static const QStringList kKeys = {QStringLiteral("change"), QStringLiteral("source"), QStringLiteral("keyword"),
                                      QStringLiteral("old"), QStringLiteral("new")};
    // Called for an empty list of changes too, ahead of the test for one, so an unchanged diff
    // goes through the same output as any other.
    if (!WriteRecords(stdout, kColumns, kKeys, records, format))
        return Fail(QStringLiteral("the output could not be written"));
    if (changes.empty())
        return 0;
    if (notify) {
        // Indexed by the numeric value of EChangeKind, which works while its kinds are numbered 0
        // to 2; another kind needs a larger array.
        int counts[3] = {};
        for (const SRunChange& change : changes)
            ++counts[int(change.kind)];
        // The result is ignored: without a session bus no notification appears, and the exit
        // status still tells of the change.
        ShowDesktopNotice(QStringLiteral("Quenbrook: \"%1\" changed").arg(seed),
                          QStringLiteral("%1 new, %2 lost, %3 moved since the run before")
                              .arg(counts[int(EChangeKind::kNew)])
                              .arg(counts[int(EChangeKind::kLost)])
                              .arg(counts[int(EChangeKind::kMoved)]));
    }
    return kChangedExit;
}

namespace {
// systemd's quoting of a unit file's values: a double-quoted word with C escapes, "%" doubled
// (specifiers are expanded everywhere), and "$" doubled only where the value is a command line's
// argument (ExecStart= expands variables there; the program's path and Environment= do not).
enum class EUnitValue { kArgument, kPath, kAssignment };

// As an argument, a"b 10% $x becomes "a\"b 10%% $$x", outer quotes included. The text must hold no
// line end, which is not escaped here; WatchCommand refuses control characters beforehand.
QString UnitWord(QString text, EUnitValue kind)
{
    // The backslash has to come first: after the quote's replacement it would double the backslash
    // that was just put before the quote.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (kind == EUnitValue::kArgument)
        text.replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The first line of each unit that watch writes: its check of the rest, so that watch replaces
// only a unit that it wrote and nobody has changed since.
const QString kUnitMarkPrefix = QStringLiteral("# Written by quenbrook-cli watch (check ");

QString UnitCheck(const QString& body)
{
    // The first 16 of the 40 hexadecimal digits, which is enough to notice an edit. Units already
    // on disk carry this check, so another hash or length would make them all look changed.
    return QString::fromLatin1(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString MarkedUnit(const QString& body)
{
    // The check covers the body alone, as it cannot cover the line that holds it. Rewording this
    // line has the same effect as editing the units already written: they no longer compare equal.
    return kUnitMarkPrefix + UnitCheck(body) + QStringLiteral("); it replaces the file only while it is unchanged\n")
        + body;
}

// True for a unit that watch wrote and that is as it wrote it.
bool IsUnchangedWatchUnit(const QString& text)
{
    if (!text.startsWith(kUnitMarkPrefix))
        return false;
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    // Marks the body again and compares the whole text, so an edit of the first line is noticed as
    // well as one below it. Without a line end lineEnd is -1 and the answer is false.
    return lineEnd > 0 && MarkedUnit(text.mid(lineEnd + 1)) == text;
}

// Depends on the seed alone, so a second watch of the same seed meets the files of the first.
QString UnitName(const QString& seed)
{
    QString slug;
    // A run of other characters becomes a single dash: "Red  Shoes!" gives "red-shoes-", and the
    // dash at the end is removed below.
    for (const QChar c : seed.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            slug += c;
        else if (!slug.endsWith(QLatin1Char('-')))
            slug += QLatin1Char('-');
    }
    // The cut comes before the trimming because it can itself leave a dash at the end.
    slug = slug.left(40);
    while (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    // Seeds that make the same slug still get units of their own.
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    // A seed without a letter a-z or a digit has an empty slug and is named by prefix and hash
    // alone. The longest name has 16 + 40 + 1 + 8 = 65 characters. The hash is taken of the seed
    // as typed, so "Red" and "red" get different units.
    return QStringLiteral("quenbrook-watch-") + (slug.isEmpty() ? QString() : slug + QLatin1Char('-'))
        + QString::fromLatin1(hash);
}
}

// Only builds the texts and writes no file, but it reads the environment, so the same seed can
// give different units in different sessions. The seed, the path and the variables must already be
// free of control characters.
SWatchUnits MakeWatchUnits(const QString& seed, int days, const QString& cliPath)
{
    SWatchUnits units;
    units.name = UnitName(seed);
    QString environment;
    // The timer's runs use the same settings and data folders as the command that wrote it.
    for (const char* name : kWatchedEnvironment) {
        const QString value = qEnvironmentVariable(name);
        // An unset variable gets no line. The whole assignment is quoted as one word, as in
        // Environment="XDG_DATA_HOME=/data/my files", because systemd would otherwise split it at
        // the space.
        if (!value.isEmpty())
            environment += QStringLiteral("Environment=")
                + UnitWord(QString::fromLatin1(name) + u'=' + value, EUnitValue::kAssignment) + u'\n';
    }
    const QString cli = UnitWord(cliPath, EUnitValue::kPath);
    // A oneshot service runs its ExecStart= lines in order and stops at the first that fails, so
    // diff follows only a harvest that ended well. This form of arg fills all places in one pass,
    // so a "%1" inside the path is not taken for a place.
    units.service = QStringLiteral("[Unit]\n"
                                   "Description=Quenbrook: harvest and compare \"%1\"\n"
                                   "\n"
                                   "[Service]\n"
                                   "Type=oneshot\n"
                                   "%2"
                                   "ExecStart=%3 harvest --no-wait -- %4\n"
                                   "ExecStart=%3 diff --notify -- %4\n"
                                   "# diff exits with 3 when something changed\n"
                                   "SuccessExitStatus=3\n")
                        .arg(QString(seed).replace(QLatin1Char('%'), QStringLiteral("%%")), environment, cli,
                             UnitWord(seed, EUnitValue::kArgument));
    // The first run comes a minute after the timer starts, the next ones counted from the
    // service's last start: 7 days give OnUnitActiveSec=7d. AccuracySec lets systemd shift a run
    // by up to an hour. Unit= has to match the file name that WatchCommand gives the service.
    units.timer = QStringLiteral("[Unit]\n"
                                 "Description=Quenbrook: harvest \"%1\" every %2 days\n"
                                 "\n"
                                 "[Timer]\n"
                                 "OnActiveSec=1min\n"
                                 "OnUnitActiveSec=%2d\n"
                                 "AccuracySec=1h\n"
                                 "Unit=%3.service\n"
                                 "\n"
                                 "[Install]\n"
                                 "WantedBy=timers.target\n")
                      .arg(QString(seed).replace(QLatin1Char('%'), QStringLiteral("%%")))
                      .arg(days)
                      .arg(units.name);
    // Marked last, because the check has to cover the finished text.
    units.service = MarkedUnit(units.service);
    units.timer = MarkedUnit(units.timer);
    return units;
}

int WatchCommand(QStringList args, UsageFn usage)
{
    // Left unset until a valid number arrives, which tells a missing --every from a given one.
    std::optional<int> days;
    bool print = false;
    bool force = false;
    QString seed;
    const QString bad = ReadNeededSeed(QStringLiteral("watch"), args, seed, [&](const QString& arg, QStringList& rest, QString& problem) {
        if (arg == QLatin1String("--every")) {
            if (rest.isEmpty()) {
                problem = arg + QStringLiteral(" needs a number of days");
                return true;
            }
            const QString value = rest.takeFirst();
            int n = 0;
            if (PositiveNumber(value, n, 365))
                days = n;
            else
                problem = QStringLiteral("--every wants a number of days from 1 to 365, not \"%1\"").arg(value);
        } else if (arg == QLatin1String("--print")) {
            print = true;
        } else if (arg == QLatin1String("--force")) {
            force = true;
        } else {
            return false;
        }
        return true;
    });
    if (!bad.isEmpty())
        return usage(bad);
    if (!days)
        return usage(QStringLiteral("watch needs --every DAYS"));
    if (seed.isEmpty())
        return usage(QStringLiteral("the seed keyword is empty"));
    if (const QString problem = SeedCharacterProblem(seed); !problem.isEmpty())
        return usage(QStringLiteral("the seed keyword ") + problem);
    // A line end in a path would start a line of the unit's own; no quoting keeps it out.
    const QString cliPath = QCoreApplication::applicationFilePath();
    // systemd refuses a program's path holding quotes or backslashes, however they are escaped.
    if (HoldsControlCharacter(cliPath) || cliPath.contains(u'"') || cliPath.contains(u'\'') || cliPath.contains(u'\\'))
        return Fail(QStringLiteral("the program's path \"%1\" holds a control character, a quote or a backslash, "
                                   "which systemd does not take in a unit's program")
                        .arg(EscapeControls(cliPath)));
    // Goes through the same list of names that MakeWatchUnits reads. An unset variable gives an
    // empty text and passes.
    for (const char* name : kWatchedEnvironment)
        if (const QString value = qEnvironmentVariable(name); HoldsControlCharacter(value))
            return Fail(QStringLiteral("%1 (\"%2\") holds a control character; a unit cannot carry it")
                            .arg(QString::fromLatin1(name), EscapeControls(value)));
    const SWatchUnits units = MakeWatchUnits(seed, *days, cliPath);
    // With --print the command ends here, before any folder is made or file looked at.
    if (print) {
        std::fprintf(stdout, "# %s.service\n%s\n# %s.timer\n%s", units.name.toUtf8().constData(),
                     units.service.toUtf8().constData(), units.name.toUtf8().constData(),
                     units.timer.toUtf8().constData());
        return std::fflush(stdout) == 0 ? 0 : Fail(QStringLiteral("the output could not be written"));
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/systemd/user");
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return Fail(QStringLiteral("cannot create the folder ") + folder);
    const std::pair<QString, QString> files[] = {{folder + u'/' + units.name + QStringLiteral(".service"), units.service},
                                                 {folder + u'/' + units.name + QStringLiteral(".timer"), units.timer}};
    // A unit that someone else wrote, or that was edited since, is kept unless --force says otherwise.
    for (const auto& [path, text] : files) {
        // Both files are looked at before either is written, so a timer that has to be kept does
        // not end up beside a service that was just replaced.
        if (force || !QFileInfo::exists(path))
            continue;
        QFile existing(path);
        // A file that exists but cannot be read ends the command, since there is no telling whose
        // it is.
        if (!existing.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read %1: %2").arg(path, existing.errorString()));
        if (!IsUnchangedWatchUnit(QString::fromUtf8(existing.readAll())))
            return Fail(QStringLiteral("%1 was not written by watch or was changed since; it is kept. "
                                       "Give --force to replace it.")
                            .arg(path));
    }
    // Should the second write fail, the first file stays. It carries its mark, so a later watch
    // replaces it without --force.
    for (const auto& [path, text] : files) {
        SWriteFailure failure;
        if (!WriteFileSafely(path, text.toUtf8(), &failure))
            return Fail(failure.Message());
    }
    PrintLine(stdout, QStringLiteral("Wrote %1/%2.service and %2.timer; start the timer with:").arg(folder, units.name));
    // The commands are printed and not run. The reload comes first so that systemd knows the new
    // files when the timer is enabled.
    PrintLine(stdout, QStringLiteral("  systemctl --user daemon-reload && systemctl --user enable --now %1.timer")
                          .arg(units.name));
    return 0;
}
