/*
 * Keeps unfinished runs in one JSON file in the data folder, so that each source's chain can go on
 * where it stopped. Every change reads the whole file, replaces or drops one entry and writes the
 * rest back, so the runs of other seeds survive. Reading is strict: one run that fails its checks
 * makes the whole file count as damaged, and it is then renamed aside, also when a save or a
 * removal comes upon it. For that reason a run is put through the same checks before it is saved.
 */
#include "engine/RunState.h"

#include "data/ListFiles.h"
#include "data/SafeWrite.h"
#include "engine/AnswerFormats.h"
#include "engine/LookupWalk.h"

#include "engine/Refusals.h"
#include "http/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
QJsonObject ChainJson(const SRunState::SChain& chain)
{
    QJsonObject o{{QStringLiteral("phrase"), chain.phrase},
                  {QStringLiteral("letter"), chain.letter},
                  {QStringLiteral("modifier"), chain.modifier}};
    // JSON numbers are doubles; a time in milliseconds since 1970 is far below 2^53 and keeps its
    // exact value.
    if (chain.pausedUntilEpochMs)
        o.insert(QStringLiteral("pausedUntil"), double(*chain.pausedUntilEpochMs));
    return o;
}

// A whole number within [low, high]; none for anything else (a fraction, a text, out of range).
std::optional<int> IntIn(const QJsonValue& value, int low, int high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // Written as a negated range test so that NaN fails as well. 3.0 passes as 3, 3.5 does not.
    if (!(d >= low && d <= high) || d != std::floor(d))
        return std::nullopt;
    return int(d);
}

// A chain's cursor within the walk of the run: a phrase up to two past the last (a
// chain steps past the end once more on its way into the modifier lookups), a
// letter up to one past the last, a modifier lookup up to one past the last.
bool ChainFromJson(const QJsonValue& value, const SRunState& state, SRunState::SChain& chain, QString& problem)
{
    // A source that the run asks but the file has no entry for ends up here too, since a missing
    // member is no object.
    if (!value.isObject()) {
        problem = QStringLiteral("a source's place is missing");
        return false;
    }
    const QJsonObject o = value.toObject();
    // With 3 phrases the places 0 to 4 are accepted; with 26 letters the letters 0 to 27, of which
    // 0 to 26 are lookups and 27 is past the end.
    const std::optional<int> phrase = IntIn(o.value(QStringLiteral("phrase")), 0, int(state.basePhrases.size()) + 1);
    const std::optional<int> letter = IntIn(o.value(QStringLiteral("letter")), 0, state.letterCount + 1);
    // Files of runs that knew no modifier lookups have none.
    const QJsonValue modifierValue = o.value(QStringLiteral("modifier"));
    // -1 means that the chain has not come to its modifier lookups; a value equal to modifierCount
    // means that it has finished them.
    const std::optional<int> modifier =
        modifierValue.isUndefined() ? -1 : IntIn(modifierValue, -1, state.modifierCount);
    if (!phrase || !letter || !modifier) {
        problem = QStringLiteral("a source's place lies outside its walk");
        return false;
    }
    chain.phrase = *phrase;
    chain.letter = *letter;
    chain.modifier = *modifier;
    const QJsonValue paused = o.value(QStringLiteral("pausedUntil"));
    if (!paused.isUndefined()) {
        // The default of -1 makes a value that is not a number fail the test below. A bad pause
        // refuses the run instead of being dropped, which would let the source be asked too early.
        const double until = paused.toDouble(-1);
        if (!paused.isDouble() || !std::isfinite(until) || until < 0) {
            problem = QStringLiteral("a pause has no valid end");
            return false;
        }
        // No service pause lasts longer than the longest one the program keeps.
        const double latest = double(CClock::Instance().EpochMs() + kLongestPauseMs);
        // An end lying a day ahead, say after the clock was set back, becomes one hour from now.
        // An end already past is kept and holds nothing up.
        chain.pausedUntilEpochMs = qint64(std::min(until, latest));
    }
    return true;
}

QString StatePath()
{
    const QString folder = GetDataFolder();
    // Without a data folder the path stays empty; joined all the same, the bare file name would
    // point into the current directory. Nothing is put between the two parts, so the separator has
    // to come with one of them.
    return folder.isEmpty() ? QString() : folder + kRunStateFileName;
}
}   // namespace

// Counts the lookups from a chain's cursor to the end of its walk: the rest of the current phrase,
// the whole phrases after it, then the modifier lookups. With 3 phrases, 26 letters and 10
// modifiers, a phrase takes 27 lookups; from phrase 1, letter 5, there are 22 + 27 + 10 = 59 left.
int LookupsLeftFrom(int phraseCount, int phrase, int letter, int letterCount, int modifierCount, int modifier)
{
    // Without a base phrase there is nothing to put modifiers around either, so these are not
    // counted.
    if (phraseCount <= 0 || phrase < 0)
        return 0;
    // Once the modifier lookups have begun, the phrase and letter places no longer matter.
    if (modifier >= 0)
        return qMax(0, modifierCount - modifier);
    // Past the last phrase but not yet in the modifier lookups: all of them are still to come.
    if (phrase >= phraseCount)
        return qMax(0, modifierCount);
    // In 64 bits and saturated: the counts of a file of another program could overflow an int.
    const qint64 perPhrase = qint64(qMax(0, letterCount)) + 1;
    // A negative letter counts as a phrase not yet begun; a letter past the end leaves nothing of
    // this phrase.
    const qint64 lettersLeft = letter < 0 ? perPhrase : qMax<qint64>(0, perPhrase - letter);
    const qint64 left = lettersLeft + qint64(phraseCount - 1 - phrase) * perPhrase + qMax(0, modifierCount);
    return int(qMin<qint64>(left, std::numeric_limits<int>::max()));
}

int SRunState::LookupsLeft() const
{
    const int phrases = int(basePhrases.size());
    // Summed in 64 bits, because a single chain may already stand at the largest int.
    qint64 lookups = 0;
    for (const EHarvestService service : kAllServices)
        if (options.Asks(service)) {
            const SChain& chain = Chain(service);
            lookups += LookupsLeftFrom(phrases, chain.phrase, chain.letter, letterCount, modifierCount, chain.modifier);
        }
    return int(qMin<qint64>(lookups, std::numeric_limits<int>::max()));
}

bool SRunState::WalkChanged() const
{
    // Works out the walk that the language and options give now. When its counts differ from the
    // saved ones, the saved cursors may no longer stand for the same lookups.
    CLookupWalk walk;
    walk.SetUp(language, options);
    return walk.LetterCount() != letterCount || walk.ModifierCount() != modifierCount;
}

namespace {
QJsonObject OptionsJson(const SHarvestOptions& options)
{
    return {{QStringLiteral("languageLetters"), options.languageLetters},
            {QStringLiteral("digits"), options.digits},
            {QStringLiteral("questions"), options.questions},
            {QStringLiteral("prepositions"), options.prepositions},
            {QStringLiteral("comparisons"), options.comparisons},
            {QStringLiteral("sources"), options.SourcesText()}};
}

std::optional<SHarvestOptions> OptionsFromJson(const QJsonObject& o)
{
    SHarvestOptions options;
    // A missing or non-boolean switch reads as false and does not make the run invalid; an
    // unreadable text of sources does.
    options.languageLetters = o.value(QStringLiteral("languageLetters")).toBool();
    options.digits = o.value(QStringLiteral("digits")).toBool();
    options.questions = o.value(QStringLiteral("questions")).toBool();
    options.prepositions = o.value(QStringLiteral("prepositions")).toBool();
    options.comparisons = o.value(QStringLiteral("comparisons")).toBool();
    // Runs saved before there were further sources asked Google and Bing.
    const QString sources = o.value(QStringLiteral("sources")).toString();
    QString problem;
    // Without a text of sources, the default sources of SHarvestOptions stay in place.
    if (!sources.isEmpty() && !options.ParseSources(sources, problem))
        return std::nullopt;
    return options;
}
}   // namespace

QByteArray RunStateJson(const SRunState& state)
{
    // RunFromObject reads these same names, so a name changed here must be changed there too, and
    // files already written would then lose that value or be refused. It also expects a chain for
    // each source that the options name.
    QJsonObject o{{QStringLiteral("seed"), state.seed},
                  {QStringLiteral("language"), state.language},
                  {QStringLiteral("country"), state.country},
                  {QStringLiteral("basePhrases"), QJsonArray::fromStringList(state.basePhrases)},
                  {QStringLiteral("options"), OptionsJson(state.options)},
                  {QStringLiteral("letterCount"), state.letterCount},
                  {QStringLiteral("modifierCount"), state.modifierCount}};
    // Each chain under its engine tag in lower case: "google", "bing", "duckduckgo", ...
    for (const EHarvestService service : kAllServices)
        if (state.options.Asks(service))
            o.insert(ServiceTag(service).toLower(), ChainJson(state.Chain(service)));
    // The reader tells a list run from a run of a single seed by the presence of "seedList", so
    // the list's members are left out altogether for the latter.
    if (!state.seedList.isEmpty()) {
        o.insert(QStringLiteral("seedList"), QJsonArray::fromStringList(state.seedList));
        o.insert(QStringLiteral("seedIndex"), state.seedIndex);
        // The status is stored as the number of its enumerator: reordering ERunStatus would change
        // the meaning of files already written.
        QJsonArray summaries;
        for (const SSeedSummary& summary : state.seedSummaries)
            summaries.append(QJsonObject{{QStringLiteral("seed"), summary.seed},
                                         {QStringLiteral("keywords"), summary.keywords},
                                         {QStringLiteral("new"), summary.newRows},
                                         {QStringLiteral("lookups"), summary.lookups},
                                         {QStringLiteral("failed"), summary.failed},
                                         {QStringLiteral("refused"), summary.refused},
                                         {QStringLiteral("timeMs"), double(summary.timeMs)},
                                         {QStringLiteral("status"), int(summary.status)}});
        o.insert(QStringLiteral("seedSummaries"), summaries);
        // A date of 0 stands for none and has to be left out, because the reader refuses a
        // "seedStartDate" that is not above 0.
        if (state.seedStartDate > 0)
            o.insert(QStringLiteral("seedStartDate"), state.seedStartDate);
    }
    return QJsonDocument(o).toJson();
}

namespace {
// Sizes far beyond any run the program makes: a file past them is not one of ours.
constexpr int kMostPhrases = 10000;
constexpr int kMostLetters = 1000;
constexpr int kMostModifiers = 100000;
constexpr int kMostRuns = 1000;
constexpr int kMostSeeds = 100000;
constexpr int kMostCount = 1000000000;
// Tested against the file's size before it is read into memory, and again on the bytes before they
// are parsed.
constexpr qint64 kLargestFile = 16 * 1024 * 1024;

// Gives a complete run or none: at the first value that does not fit, it sets problem and stops.
// problem is set on every way out without a run, which RunsFromJson relies on.
std::optional<SRunState> RunFromObject(const QJsonObject& o, QString& problem)
{
    SRunState state;
    const QJsonValue seed = o.value(QStringLiteral("seed"));
    const QJsonValue language = o.value(QStringLiteral("language"));
    const QJsonValue country = o.value(QStringLiteral("country"));
    const QJsonValue phrases = o.value(QStringLiteral("basePhrases"));
    // The seed must be there. Language and country may be missing and are then empty, but a value
    // of another type is refused.
    if (!seed.isString() || seed.toString().isEmpty() || !(language.isString() || language.isUndefined())
        || !(country.isString() || country.isUndefined())) {
        problem = QStringLiteral("the seed, language or country is missing or not a text");
        return std::nullopt;
    }
    state.seed = seed.toString();
    state.language = language.toString();
    state.country = country.toString();
    // Every chain asks a base phrase, the modifier lookups the first one: there is at least one.
    const QJsonArray phraseArray = phrases.toArray();
    // toArray() gives an empty array for a missing member or another type, so the size is tested
    // together with the type.
    if (!phrases.isArray() || phraseArray.isEmpty() || phraseArray.size() > kMostPhrases) {
        problem = QStringLiteral("the base phrases are missing");
        return std::nullopt;
    }
    for (const QJsonValue& p : phraseArray) {
        if (!p.isString()) {
            problem = QStringLiteral("a base phrase is not a text");
            return std::nullopt;
        }
        if (p.toString().size() > kLongestBasePhrase) {
            problem = QStringLiteral("a base phrase is longer than %1 characters").arg(kLongestBasePhrase);
            return std::nullopt;
        }
        state.basePhrases.append(p.toString());
    }
    const QJsonValue optionsValue = o.value(QStringLiteral("options"));
    // Missing options are read like an empty object: all switches off and the default sources.
    // Options of another type give none and share the message below.
    const std::optional<SHarvestOptions> options =
        optionsValue.isObject() || optionsValue.isUndefined() ? OptionsFromJson(optionsValue.toObject()) : std::nullopt;
    if (!options) {
        problem = QStringLiteral("its options name an unknown source");
        return std::nullopt;
    }
    state.options = *options;
    const QJsonValue letters = o.value(QStringLiteral("letterCount"));
    const QJsonValue modifiers = o.value(QStringLiteral("modifierCount"));
    // Missing counts stand for 26 letters and no modifier lookups. A count that is present but out
    // of range is refused, not replaced by these.
    const std::optional<int> letterCount = letters.isUndefined() ? 26 : IntIn(letters, 0, kMostLetters);
    const std::optional<int> modifierCount = modifiers.isUndefined() ? 0 : IntIn(modifiers, 0, kMostModifiers);
    if (!letterCount || !modifierCount) {
        problem = QStringLiteral("its count of letters or modifiers is out of range");
        return std::nullopt;
    }
    state.letterCount = *letterCount;
    state.modifierCount = *modifierCount;
    // Has to come after the phrases, options and counts are set: they decide which chains are read
    // and how far each cursor may reach. Sources that the run does not ask are not looked at.
    for (const EHarvestService service : kAllServices)
        if (state.options.Asks(service)
            && !ChainFromJson(o.value(ServiceTag(service).toLower()), state, state.Chain(service), problem))
            return std::nullopt;
    // A list run: its seed must be the list's seed at its index.
    const QJsonValue seedList = o.value(QStringLiteral("seedList"));
    // A run of a single seed is complete here; a seed index, summaries or start date without a
    // list are ignored.
    if (seedList.isUndefined())
        return state;
    const QJsonArray seeds = seedList.toArray();
    if (!seedList.isArray() || seeds.isEmpty()) {
        problem = QStringLiteral("its list of seeds is not one");
        return std::nullopt;
    }
    if (seeds.size() > kMostSeeds) {
        problem = QStringLiteral("its list holds more than %1 seeds").arg(kMostSeeds);
        return std::nullopt;
    }
    for (const QJsonValue& s : seeds) {
        if (!s.isString() || s.toString().isEmpty()) {
            problem = QStringLiteral("a seed of its list is not a text");
            return std::nullopt;
        }
        if (s.toString().size() > kLongestBasePhrase) {
            problem = QStringLiteral("a seed of its list is longer than %1 characters").arg(kLongestBasePhrase);
            return std::nullopt;
        }
        state.seedList.append(s.toString());
    }
    // The list has at least one seed here, so the range is not empty: 40 seeds allow 0 to 39.
    const std::optional<int> index = IntIn(o.value(QStringLiteral("seedIndex")), 0, int(seeds.size()) - 1);
    // The seed is stored twice, by itself and in the list. A mismatch means that the index points
    // at another seed than the one whose chains were read above.
    if (!index || state.seedList[*index] != state.seed) {
        problem = QStringLiteral("its place in the list of seeds is out of range");
        return std::nullopt;
    }
    state.seedIndex = *index;
    // One summary per seed that has ended, each of the seed at its place.
    const QJsonValue summaries = o.value(QStringLiteral("seedSummaries"));
    const QJsonArray summaryArray = summaries.toArray();
    // At index 3 up to four summaries fit: those of seeds 0 to 2, and that of seed 3 if it has
    // ended too. Fewer are accepted.
    if (!(summaries.isArray() || summaries.isUndefined()) || summaryArray.size() > *index + 1) {
        problem = QStringLiteral("its seed summaries do not fit its list");
        return std::nullopt;
    }
    for (qsizetype i = 0; i < summaryArray.size(); ++i) {
        // An entry that is not an object becomes an empty one; its empty seed then matches no seed
        // of the list, since those were checked not to be empty.
        const QJsonObject e = summaryArray[i].toObject();
        SSeedSummary summary;
        summary.seed = e.value(QStringLiteral("seed")).toString();
        // The order matters, as the values are taken out by position below. The status must lie
        // between kDone and kRefused, so an enumerator added outside that span would be refused on
        // reading.
        const std::optional<int> counts[] = {IntIn(e.value(QStringLiteral("keywords")), 0, kMostCount),
                                             IntIn(e.value(QStringLiteral("new")), 0, kMostCount),
                                             IntIn(e.value(QStringLiteral("lookups")), 0, kMostCount),
                                             IntIn(e.value(QStringLiteral("failed")), 0, kMostCount),
                                             IntIn(e.value(QStringLiteral("refused")), 0, kMostCount),
                                             IntIn(e.value(QStringLiteral("status")), int(ERunStatus::kDone),
                                                   int(ERunStatus::kRefused))};
        const double time = e.value(QStringLiteral("timeMs")).toDouble(-1);
        // The index i stays inside seedList, because there are at most seedIndex + 1 summaries.
        // The time test fails for a missing value, read as -1, and its upper bound keeps the
        // conversion to qint64 in range.
        if (summary.seed != state.seedList[i] || std::any_of(std::begin(counts), std::end(counts), [](const auto& c) {
                return !c.has_value();
            }) || !(time >= 0 && time < 1e15)) {
            problem = QStringLiteral("a seed summary is out of range");
            return std::nullopt;
        }
        summary.keywords = *counts[0];
        summary.newRows = *counts[1];
        summary.lookups = *counts[2];
        summary.failed = *counts[3];
        summary.refused = *counts[4];
        summary.status = ERunStatus(*counts[5]);
        summary.timeMs = qint64(time);
        state.seedSummaries.push_back(summary);
    }
    // An OLE date from 1900 to 9999, or none.
    const QJsonValue startDate = o.value(QStringLiteral("seedStartDate"));
    const double date = startDate.toDouble(-1);
    // In OLE dates day 2958465 is 31 December 9999, so the bound still takes in all the hours of
    // that day.
    if (!startDate.isUndefined() && !(date > 0 && date < 2958466)) {
        problem = QStringLiteral("its seed's start date is out of range");
        return std::nullopt;
    }
    state.seedStartDate = startDate.isUndefined() ? 0 : date;
    return state;
}

// The file's runs: a list under "runs", or (as files of one run were written) the run itself.
std::optional<std::vector<SRunState>> RunsFromJson(const QByteArray& json, QString& problem)
{
    if (json.size() > kLargestFile) {
        problem = QStringLiteral("it is far too large");
        return std::nullopt;
    }
    // The decoded text is thrown away; decoding just serves to find broken sequences. Stateless
    // makes a sequence cut off at the end an error too, instead of holding it back for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(json);
    if (utf8.hasError()) {
        problem = QStringLiteral("it is not UTF-8 text");
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        problem = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("it is no object");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    std::vector<SRunState> runs;
    // A top object without "runs" is itself taken as the one run, so both forms go through the
    // same checks.
    if (!o.contains(QStringLiteral("runs"))) {
        std::optional<SRunState> run = RunFromObject(o, problem);
        if (!run)
            return std::nullopt;
        runs.push_back(std::move(*run));
        return runs;
    }
    const QJsonValue list = o.value(QStringLiteral("runs"));
    // An empty list is accepted and gives no runs; it does not count as damage.
    if (!list.isArray() || list.toArray().size() > kMostRuns) {
        problem = QStringLiteral("its list of runs is not one");
        return std::nullopt;
    }
    for (const QJsonValue& entry : list.toArray()) {
        std::optional<SRunState> run = entry.isObject() ? RunFromObject(entry.toObject(), problem) : std::nullopt;
        if (!run) {
            // RunFromObject leaves its own reason, so an empty problem means that the entry was no
            // object and was not passed to it.
            if (problem.isEmpty())
                problem = QStringLiteral("a run is not an object");
            return std::nullopt;
        }
        runs.push_back(std::move(*run));
    }
    return runs;
}

QByteArray RunsJson(const std::vector<SRunState>& runs)
{
    QJsonArray list;
    // RunStateJson returns text, so it is parsed back into an object for the list. That keeps one
    // writer for both forms of the file.
    for (const SRunState& run : runs)
        list.append(QJsonDocument::fromJson(RunStateJson(run)).object());
    return QJsonDocument(QJsonObject{{QStringLiteral("runs"), list}}).toJson();
}

// A free name beside the file for keeping a damaged one: "unfinished-run.damaged-20261214-061500.json".
QString DamagedName(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem + QStringLiteral(".json");
    // A second damaged file within the same second gets "-2", the next "-3", so that no file kept
    // earlier stands in the way of the rename.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("-%1.json").arg(n);
    return name;
}
}   // namespace

// Reads exactly one run, as a bare object or as a "runs" list with a single entry. A list of none
// or of several is refused with its count as the reason. problem may be null.
std::optional<SRunState> RunStateFromJson(const QByteArray& json, QString* problem)
{
    QString why;
    std::optional<std::vector<SRunState>> runs = RunsFromJson(json, why);
    if (runs && runs->size() != 1)
        why = QStringLiteral("it holds %1 runs").arg(runs->size());
    if (!runs || runs->size() != 1) {
        if (problem)
            *problem = why;
        return std::nullopt;
    }
    return std::move(runs->front());
}

QString SSavedRuns::DamagedMessage() const
{
    // LoadSavedRuns sets keptAs whenever it finds damage, so an empty one means that there is
    // nothing to report.
    if (keptAs.isEmpty())
        return QString();
    // Both texts go into one arg() call, which fills the places in a single pass: a "%2" within
    // the damage text stays as it is.
    return QStringLiteral("The file of unfinished runs was damaged (%1); it is kept as \"%2\" and not offered.")
        .arg(damage, QDir::toNativeSeparators(keptAs));
}

// Tells whether two states are the same entry of the file. A list run and a single-seed run differ
// even when the list holds just that seed. List runs compare the whole list in order but not the
// current seed, so a run keeps its entry while it moves from seed to seed.
bool SRunState::SameEntry(const SRunState& other) const
{
    if (seedList.isEmpty() != other.seedList.isEmpty())
        return false;
    if (seedList.isEmpty())
        return SameRun(other.seed, other.language, other.country);
    return seedList == other.seedList && language == other.language && country == other.country;
}

// List runs are passed over, even one that is harvesting this very seed. The result points into
// runs and ends with any change to that vector; null means no match.
const SRunState* SSavedRuns::Find(const QString& seed, const QString& language, const QString& country) const
{
    for (const SRunState& run : runs)
        if (run.seedList.isEmpty() && run.SameRun(seed, language, country))
            return &run;
    return nullptr;
}

// Takes the seed in any language and country; with several, the one that stands first in the file.
const SRunState* SSavedRuns::FindSeed(const QString& seed) const
{
    for (const SRunState& run : runs)
        if (run.seedList.isEmpty() && run.seed == seed)
            return &run;
    return nullptr;
}

// The seeds must be the same ones in the same order. Language and country are not compared.
const SRunState* SSavedRuns::FindList(const QStringList& seeds) const
{
    for (const SRunState& run : runs)
        if (!run.seedList.isEmpty() && run.seedList == seeds)
            return &run;
    return nullptr;
}

SSavedRuns LoadSavedRuns()
{
    SSavedRuns saved;
    const QString path = StatePath();
    QFile file(path);
    // Only a file can be damaged; anything else in its place makes the writes fail and say so.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return saved;
    QString problem;
    std::optional<std::vector<SRunState>> runs;
    // A file that cannot be opened is handled like a damaged one, with the system's error text as
    // the reason.
    if (!file.open(QIODevice::ReadOnly))
        problem = file.errorString();
    else if (file.size() > kLargestFile)
        problem = QStringLiteral("it is far too large");
    else
        runs = RunsFromJson(file.readAll(), problem);
    // Closed before the rename below, because Windows does not rename a file that is still open
    // here.
    file.close();
    if (runs) {
        saved.runs = std::move(*runs);
        return saved;
    }
    // Never deleted: the user may want what it held. Kept aside, it is never offered again.
    saved.damage = problem;
    const QString aside = DamagedName(path);
    // When the rename fails, the file stays where it is, and the message names that place instead.
    if (QFile::rename(path, aside))
        saved.keptAs = aside;
    else
        saved.keptAs = path;
    return saved;
}

bool SaveRunState(const SRunState& state, SWriteFailure* failure, QString* damageMessage)
{
    QString problem;
    const QString folder = GetDataFolder(&problem);
    // Without a folder there is nowhere to write. GetDataFolder's own reason is passed on if it
    // gave one. failure may be null, as may damageMessage.
    if (folder.isEmpty()) {
        if (failure)
            *failure = SWriteFailure{kRunStateFileName,
                                     problem.isEmpty() ? QStringLiteral("there is no data folder") : problem};
        return false;
    }
    // A run the reading would refuse must not make the whole file damaged.
    QString invalid;
    if (!RunStateFromJson(RunStateJson(state), &invalid)) {
        if (failure)
            *failure = SWriteFailure{QString(), QStringLiteral("the run cannot be kept: ") + invalid};
        return false;
    }
    // The other seeds' runs stay; this seed's place is replaced.
    SSavedRuns saved = LoadSavedRuns();
    // The load may just have moved a damaged file aside, after which this save starts a new one. A
    // later load finds no damage, so the message has to be handed on now.
    if (damageMessage)
        *damageMessage = saved.DamagedMessage();
    // Drops the earlier state of this entry before the new one goes to the end, so an entry is not
    // kept twice and the last place belongs to the latest save.
    std::erase_if(saved.runs, [&](const SRunState& run) { return run.SameEntry(state); });
    saved.runs.push_back(state);
    return WriteFileSafely(folder + kRunStateFileName, RunsJson(saved.runs), failure);
}

std::optional<SRunState> LoadRunState()
{
    SSavedRuns saved = LoadSavedRuns();
    if (saved.runs.empty())
        return std::nullopt;
    // SaveRunState appends, so the last run is the one saved most recently, be it a single seed or
    // a list.
    return saved.runs.back();
}

bool RemoveRunState(const QString& seed, const QString& language, const QString& country, SWriteFailure* failure)
{
    // The seed list stays empty, so this form removes a single-seed run and leaves list runs
    // alone, even one that holds the seed.
    SRunState run;
    run.seed = seed;
    run.language = language;
    run.country = country;
    return RemoveRunState(run, failure);
}

bool RemoveRunState(const SRunState& state, SWriteFailure* failure)
{
    const QString path = StatePath();
    // With no file there is nothing to remove, which counts as success.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    SSavedRuns saved = LoadSavedRuns();
    const auto before = saved.runs.size();
    std::erase_if(saved.runs, [&](const SRunState& run) { return run.SameEntry(state); });
    // No such entry: the file is not rewritten. A damaged file also ends here, since the load
    // moves it aside and returns no runs.
    if (saved.runs.size() == before)
        return true;
    // When the last entry goes, the file goes too, instead of staying behind with an empty list.
    if (saved.runs.empty())
        return QFile::remove(path);
    return WriteFileSafely(path, RunsJson(saved.runs), failure);
}
