#include "engine/RunState.h"

#include "data/ListFiles.h"
#include "data/SafeWrite.h"
#include "engine/AnswerFormats.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QJsonObject ChainJson(const SRunState::SChain& chain)
{
    QJsonObject o{{QStringLiteral("phrase"), chain.phrase},
                  {QStringLiteral("letter"), chain.letter},
                  {QStringLiteral("modifier"), chain.modifier}};
    if (chain.pausedUntilEpochMs)
        o.insert(QStringLiteral("pausedUntil"), double(*chain.pausedUntilEpochMs));
    return o;
}

bool ChainFromJson(const QJsonValue& value, SRunState::SChain& chain)
{
    const QJsonObject o = value.toObject();
    const QJsonValue phrase = o.value(QStringLiteral("phrase"));
    const QJsonValue letter = o.value(QStringLiteral("letter"));
    if (!phrase.isDouble() || !letter.isDouble())
        return false;
    chain.phrase = phrase.toInt();
    chain.letter = letter.toInt();
    // Files of runs that knew no modifier lookups have none.
    chain.modifier = o.value(QStringLiteral("modifier")).toInt(-1);
    const QJsonValue paused = o.value(QStringLiteral("pausedUntil"));
    if (paused.isDouble())
        chain.pausedUntilEpochMs = qint64(paused.toDouble());
    return true;
}

QString StatePath()
{
    const QString folder = GetDataFolder();
    return folder.isEmpty() ? QString() : folder + kRunStateFileName;
}
}   // namespace

int LookupsLeftFrom(int phraseCount, int phrase, int letter, int letterCount, int modifierCount, int modifier)
{
    if (phraseCount <= 0 || phrase < 0)
        return 0;
    if (modifier >= 0)
        return qMax(0, modifierCount - modifier);
    if (phrase >= phraseCount)
        return modifierCount;
    const int perPhrase = letterCount + 1;
    const int lettersLeft = letter < 0 ? perPhrase : qMax(0, perPhrase - letter);
    return lettersLeft + (phraseCount - 1 - phrase) * perPhrase + modifierCount;
}

int SRunState::LookupsLeft() const
{
    const int phrases = int(basePhrases.size());
    auto left = [&](const SChain& chain) {
        return LookupsLeftFrom(phrases, chain.phrase, chain.letter, letterCount, modifierCount, chain.modifier);
    };
    int lookups = 0;
    for (const EHarvestService service : kAllServices)
        if (options.Asks(service))
            lookups += left(Chain(service));
    return lookups;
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
    options.languageLetters = o.value(QStringLiteral("languageLetters")).toBool();
    options.digits = o.value(QStringLiteral("digits")).toBool();
    options.questions = o.value(QStringLiteral("questions")).toBool();
    options.prepositions = o.value(QStringLiteral("prepositions")).toBool();
    options.comparisons = o.value(QStringLiteral("comparisons")).toBool();
    // Runs saved before there were further sources asked Google and Bing.
    const QString sources = o.value(QStringLiteral("sources")).toString();
    QString problem;
    if (!sources.isEmpty() && !options.ParseSources(sources, problem))
        return std::nullopt;
    return options;
}
}   // namespace

QByteArray RunStateJson(const SRunState& state)
{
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
    return QJsonDocument(o).toJson();
}

std::optional<SRunState> RunStateFromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    SRunState state;
    const QJsonValue seed = o.value(QStringLiteral("seed"));
    const QJsonValue phrases = o.value(QStringLiteral("basePhrases"));
    if (!seed.isString() || !phrases.isArray())
        return std::nullopt;
    state.seed = seed.toString();
    state.language = o.value(QStringLiteral("language")).toString();
    state.country = o.value(QStringLiteral("country")).toString();
    for (const QJsonValue& p : phrases.toArray()) {
        if (!p.isString())
            return std::nullopt;
        state.basePhrases.append(p.toString());
    }
    const std::optional<SHarvestOptions> options = OptionsFromJson(o.value(QStringLiteral("options")).toObject());
    if (!options)
        return std::nullopt;
    state.options = *options;
    state.letterCount = o.value(QStringLiteral("letterCount")).toInt(26);
    state.modifierCount = o.value(QStringLiteral("modifierCount")).toInt(0);
    for (const EHarvestService service : kAllServices)
        if (state.options.Asks(service) && !ChainFromJson(o.value(ServiceTag(service).toLower()), state.Chain(service)))
            return std::nullopt;
    return state;
}

bool SaveRunState(const SRunState& state, SWriteFailure* failure)
{
    QString problem;
    const QString folder = GetDataFolder(&problem);
    if (folder.isEmpty()) {
        if (failure)
            *failure = SWriteFailure{kRunStateFileName,
                                     problem.isEmpty() ? QStringLiteral("there is no data folder") : problem};
        return false;
    }
    return WriteFileSafely(folder + kRunStateFileName, RunStateJson(state), failure);
}

std::optional<SRunState> LoadRunState()
{
    const QString path = StatePath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A saved run is a few kilobytes; anything far bigger is not one of ours.
    if (file.size() > 16 * 1024 * 1024)
        return std::nullopt;
    return RunStateFromJson(file.readAll());
}

void RemoveRunState()
{
    const QString path = StatePath();
    if (!path.isEmpty())
        QFile::remove(path);
}
