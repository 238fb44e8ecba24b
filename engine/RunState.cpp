#include "engine/RunState.h"

#include "data/ListFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
constexpr int kLookupsPerPhrase = 27;

QJsonObject ChainJson(const SRunState::SChain& chain)
{
    QJsonObject o{{QStringLiteral("phrase"), chain.phrase}, {QStringLiteral("letter"), chain.letter}};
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
} // namespace

int LookupsLeftFrom(int phraseCount, int phrase, int letter)
{
    if (phrase < 0 || phrase >= phraseCount)
        return 0;
    const int lettersLeft = letter < 0 ? kLookupsPerPhrase : qMax(0, kLookupsPerPhrase - letter);
    return lettersLeft + (phraseCount - 1 - phrase) * kLookupsPerPhrase;
}

int SRunState::LookupsLeft() const
{
    const int phrases = int(basePhrases.size());
    return LookupsLeftFrom(phrases, google.phrase, google.letter) + LookupsLeftFrom(phrases, bing.phrase, bing.letter);
}

QByteArray RunStateJson(const SRunState& state)
{
    const QJsonObject o{{QStringLiteral("seed"), state.seed},
                        {QStringLiteral("language"), state.language},
                        {QStringLiteral("country"), state.country},
                        {QStringLiteral("basePhrases"), QJsonArray::fromStringList(state.basePhrases)},
                        {QStringLiteral("google"), ChainJson(state.google)},
                        {QStringLiteral("bing"), ChainJson(state.bing)}};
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
    if (!ChainFromJson(o.value(QStringLiteral("google")), state.google)
        || !ChainFromJson(o.value(QStringLiteral("bing")), state.bing))
        return std::nullopt;
    return state;
}

bool SaveRunState(const SRunState& state)
{
    const QString path = StatePath();
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // Unbuffered, so that a short write shows at once and is never committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = RunStateJson(state);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
