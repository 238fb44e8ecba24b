// The hosts' pace and kept connections, seen from the offline service's request log.
#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"
#include "tests/e2e/CliFixture.h"

#include <QHash>
#include <QSet>

namespace {
struct SLoggedRequest {
    QString tag;
    qint64 ms = 0;
    int connection = 0;
};

QList<SLoggedRequest> LoggedRequests(const QString& logPath)
{
    QList<SLoggedRequest> requests;
    for (const QString& line : Lines(ReadFileBytes(logPath))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() >= 5)
            requests.append({f[0], f[3].toLongLong(), f[4].toInt()});
    }
    return requests;
}

const QStringList kCorpus{S("garden tools"), S("garden tools set"), S("garden tools sale"), S("tools garden")};
}   // namespace

TEST_F(CliHarvest, FifteenSourcesNeverAskOneServiceWithinItsIntervalAndShareKeptConnections)
{
    StartService(kCorpus);
    ASSERT_TRUE(home.UseService(service->Port(), true));
    // Short intervals keep the test quick; the longer ones stand for DuckDuckGo's, Qwant's and Wikipedia's.
    QMap<QString, QVariant> settings;
    QHash<QString, qint64> intervals;
    QStringList names;
    for (const SSuggestSource& source : SuggestSources()) {
        const QString name = QString::fromLatin1(source.name);
        const qint64 interval = source.intervalSetting.defaultValue >= 1000 ? 120 : 40;
        intervals.insert(QString::fromLatin1(source.tag), interval);
        settings.insert(source.intervalSetting.Section() + u'/' + source.intervalSetting.Entry(), interval);
        settings.insert(source.hostSetting.Section() + u'/' + source.hostSetting.Entry(),
                        S("127.0.0.1:%1").arg(service->Port()));
        names.append(name);
    }
    ASSERT_TRUE(home.WriteSettings(settings));
    const SCliResult run = home.Run({S("harvest"), S("--sources"), names.join(u','), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QList<SLoggedRequest> requests = LoggedRequests(logPath);
    QHash<QString, qint64> last;
    QHash<QString, int> asked;
    QSet<int> connections;
    for (const SLoggedRequest& r : requests) {
        ASSERT_TRUE(intervals.contains(r.tag)) << r.tag.toStdString();
        // The next lookup goes out an interval after the answer, which came after the request arrived.
        // The program's clock and the service's count whole milliseconds apart from each other, so
        // the service may see one less than the program waited.
        if (last.contains(r.tag))
            EXPECT_GE(r.ms - last[r.tag], intervals[r.tag] - 1) << r.tag.toStdString() << " at " << r.ms;
        last[r.tag] = r.ms;
        ++asked[r.tag];
        connections.insert(r.connection);
    }
    EXPECT_EQ(asked.size(), 15);
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        EXPECT_GE(it.value(), 27) << it.key().toStdString();
    // One host for all fifteen: at most one connection for each lookup that can be on its way at once.
    EXPECT_LE(connections.size(), 15);
    EXPECT_GE(requests.size(), 15 * 27);
}

TEST_F(CliHarvest, EveryLookupOfARunGoesOutOnTheOneConnectionOfItsHost)
{
    StartService(kCorpus);
    const QString googleLog = home.Path(S("google.log"));
    CSuggestService google({S("--corpus"), home.Path(S("corpus.txt")), S("--log"), googleLog});
    ASSERT_NE(google.Port(), 0);
    ASSERT_TRUE(home.UseService(service->Port()));
    ASSERT_EQ(home.Run({S("config"), S("Settings"), S("Google Suggest Host"), google.HostAndPort()}).exitCode, 0);
    const SCliResult run = home.Run({S("harvest"), S("garden tools")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // Google's deferred lookups, sent by the scheduler, take the same connection as the others.
    for (const QString& log : {googleLog, logPath}) {
        const QList<SLoggedRequest> requests = LoggedRequests(log);
        ASSERT_GE(requests.size(), 27) << log.toStdString();
        for (const SLoggedRequest& r : requests)
            EXPECT_EQ(r.connection, 1) << r.tag.toStdString() << " at " << r.ms;
    }
}
