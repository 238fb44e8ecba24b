/*
 * Drives a CHistoryRecorder against a real SQLite file in a temporary folder, then reads that file
 * back to check what was stored. A run goes in as RunStarted, or RunResumed after a stop, then
 * LookupDone calls, then RunEnded. Results are checked after Flush, Close or the recorder's
 * destruction, or by polling the file while another process writes it. What the recorder reports
 * (problems, snapshots to count changes from, ended runs) arrives through callbacks given to its
 * constructor. The harder tests add damage, a second connection, a killed process, a held write
 * lock and a full disk; the last two run on a clock of the test's own.
 */
#include "history/HistoryReader.h"
#include "history/HistoryRecorder.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/SpinUntil.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
const SRunDescription kRun{QStringLiteral("red shoes"), QStringLiteral("en:English"), QStringLiteral("US"),
                           QStringLiteral("Google,Bing"), QStringLiteral("a-z"), QString()};

// The texts differ only in the number at the end: a count of 3 gives "red shoes 0", "red shoes 1"
// and "red shoes 2". Calls with the same stem repeat the same texts, so a test that needs new
// keywords for each lookup must vary the stem.
QStringList Suggestions(int count, const QString& stem = QStringLiteral("red shoes "))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(stem + QString::number(i));
    return list;
}

// Three runs of 600 lookups recorded into path; what the recorder said of the history.
QStringList RecordRuns(const QString& path)
{
    QStringList problems;
    // The list and its mutex are declared before the recorder, so they are destroyed after it and
    // a callback made while it shuts down still finds them. The lock is there because the callback
    // may come from another thread.
    std::mutex mutex;
    CHistoryRecorder recorder(path, [&](const QString& text) {
        std::lock_guard lock(mutex);
        problems.append(text);
    });
    for (int run = 0; run < 3; ++run) {
        recorder.RunStarted(kRun);
        for (int i = 0; i < 600; ++i)
            recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("q %1").arg(i), ELookupOutcome::kAnswered,
                                Suggestions(5));
        recorder.RunEnded(ERunStatus::kDone);
    }
    // Wait for the queued work before reading the list, or a problem still to be reported would be
    // missing from the result.
    recorder.Flush();
    std::lock_guard lock(mutex);
    return problems;
}

class HistoryRecorderTest : public ::testing::Test {
protected:
    // Each test gets a new fixture and with it an empty folder, which is deleted with the fixture.
    // A test that loops over several cases shares the folder between them and has to clear it
    // itself.
    QString Path() const { return dir.filePath(QStringLiteral("history.sqlite")); }
    QTemporaryDir dir;
};
}

TEST_F(HistoryRecorderTest, RecordsEachLookupWithItsSuggestionsAndEachSourcesCounts)
{
    std::vector<qint64> ended;
    QStringList problems;
    {
        // The empty third argument is the change counter, which this test leaves out; the fourth
        // is called with the id of a run that has ended.
        CHistoryRecorder recorder(
            Path(), [&](const QString& text) { problems.append(text); }, {},
            [&](CHistoryDatabase&, qint64 run) { ended.push_back(run); });
        recorder.RunStarted(kRun);
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("red shoes"), ELookupOutcome::kAnswered,
                            {QStringLiteral("red shoes sale"), QStringLiteral("red shoes women")});
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("red shoes a"), ELookupOutcome::kFailed, {});
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red shoes"), ELookupOutcome::kRefused, {});
        // Bing is asked the same query again after its refusal. Both attempts count as asked,
        // which gives Bing 2 asked, 1 answered and 1 refused below.
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red shoes"), ELookupOutcome::kAnswered,
                            {QStringLiteral("red shoes women")});
        recorder.RunEnded(ERunStatus::kDone);
        recorder.Flush();
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path()));
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
    ASSERT_EQ(runs.size(), 1u);
    // One call, with the id the file holds: comparing whole vectors also catches a second notice
    // for the same run.
    EXPECT_EQ(ended, std::vector<qint64>{runs[0].id});
    EXPECT_EQ(runs[0].status, ERunStatus::kDone);
    EXPECT_TRUE(runs[0].endedMs.has_value());
    // Three suggestions were listed, but "red shoes women" came from both sources and is counted
    // once.
    EXPECT_EQ(runs[0].found, 2);
    EXPECT_EQ(runs[0].sources, QStringLiteral("Google,Bing"));

    const std::vector<HistoryReader::SSourceCounts> counts = HistoryReader::ReadSourceCounts(db, runs[0].id);
    ASSERT_EQ(counts.size(), 2u);
    // Bing comes before Google here although Google was recorded first, so the order of the counts
    // is not that of the lookups.
    EXPECT_EQ(counts[0].source, QStringLiteral("Bing"));
    EXPECT_EQ((std::array{counts[0].asked, counts[0].answered, counts[0].failed, counts[0].refused}),
              (std::array{2, 1, 0, 1}));
    EXPECT_EQ((std::array{counts[1].asked, counts[1].answered, counts[1].failed, counts[1].refused}),
              (std::array{2, 1, 1, 0}));

    // One row for each keyword a source listed: two from Google and one from Bing. Positions start
    // at 1 and belong to the answer, so "red shoes women" is 2 for Google and 1 for Bing.
    const std::vector<SRunRow> rows = HistoryReader::ReadRunRows(db, runs[0].id);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].source + u'|' + rows[0].keyword + u'|' + QString::number(rows[0].position) + u'|' + rows[0].query,
              QStringLiteral("Google|red shoes sale|1|red shoes"));
    EXPECT_EQ(rows[1].keyword + u'|' + QString::number(rows[1].position), QStringLiteral("red shoes women|2"));
    EXPECT_EQ(rows[2].source + u'|' + rows[2].keyword + u'|' + QString::number(rows[2].position),
              QStringLiteral("Bing|red shoes women|1"));
    // A keyword is stored once, however many lookups list it.
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM keywords"), 2);
}

// What a snapshot holds, in an order of its own, so that two can be compared and a difference read.
std::string Describe(const SRunSnapshot& run)
{
    // Makes one line for each source. Google answering query 1 with keyword 5 in second place
    // reads "Google answered 1; 5: 1@2". Ids are compared as they are, so both snapshots must come
    // from the same file.
    std::string text;
    for (auto source = run.sources.cbegin(); source != run.sources.cend(); ++source) {
        QList<qint64> answered(source->answered.cbegin(), source->answered.cend());
        std::sort(answered.begin(), answered.end());
        text += source.key().toStdString() + " answered";
        for (const qint64 query : answered)
            text += ' ' + std::to_string(query);
        QList<qint64> keywords = source->listings.keys();
        std::sort(keywords.begin(), keywords.end());
        for (const qint64 keyword : keywords) {
            text += "; " + std::to_string(keyword) + ':';
            // Listings are not sorted as the ids above are: two snapshots that hold the same
            // listings of a keyword in a different order compare as different.
            for (const SListing& listing : source->listings[keyword])
                text += ' ' + std::to_string(listing.query) + '@' + std::to_string(listing.position);
        }
        text += '\n';
    }
    return text;
}

// The recorder works out NEW and LOST from what it wrote, not from a read of the file:
// what it hands over must be what a read would give, through a resume too.
TEST_F(HistoryRecorderTest, TheChangeCountsAreWorkedOutFromTheRunsAsTheFileHoldsThem)
{
    std::vector<std::pair<SRunSnapshot, SRunSnapshot>> counted;   // the previous run and the run
    {
        // The counts returned are made up so that they can be recognised in the file: the first
        // call gives 1 new and the second 2, with 7 lost each time. A stored newCount of 2
        // therefore shows that the count made at the end replaced the one made at the stop.
        CHistoryRecorder recorder(Path(), {}, [&](const SRunSnapshot& previous, const SRunSnapshot& run) {
            counted.emplace_back(previous, run);
            return SChangeCounts{int(counted.size()), 7};
        });
        recorder.RunStarted(kRun);
        // A keyword listed twice in one answer, a failure, a refusal and more suggestions than one statement adds.
        recorder.LookupDone(
            QStringLiteral("Google"), QStringLiteral("red shoes"), ELookupOutcome::kAnswered,
            {QStringLiteral("red shoes a"), QStringLiteral("red shoes b"), QStringLiteral("red shoes a")});
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red shoes"), ELookupOutcome::kFailed, {});
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red shoes x"), ELookupOutcome::kRefused, {});
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("red shoes b"), ELookupOutcome::kAnswered,
                            Suggestions(40));
        recorder.RunEnded(ERunStatus::kDone);
        recorder.RunStarted(kRun);
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("red shoes"), ELookupOutcome::kAnswered,
                            {QStringLiteral("red shoes b"), QStringLiteral("red shoes c")});
        recorder.RunEnded(ERunStatus::kStopped);
        // Continues the stopped run instead of adding one, so the file ends up with two runs. The
        // run before it stays the base, not its own first part.
        recorder.RunResumed(kRun);
        recorder.LookupDone(QStringLiteral("Bing"), QStringLiteral("red shoes"), ELookupOutcome::kAnswered,
                            {QStringLiteral("red shoes c"), QStringLiteral("red shoes d")});
        recorder.RunEnded(ERunStatus::kDone);
    }
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path()));
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
    ASSERT_EQ(runs.size(), 2u);
    // The first run has nothing before it; the second is counted at its stop and again at its end.
    ASSERT_EQ(counted.size(), 2u);
    const std::string first = Describe(HistoryReader::ReadSnapshot(db, runs[1].id, false));
    EXPECT_EQ(Describe(counted[0].first), first);
    EXPECT_EQ(Describe(counted[1].first), first);
    // Only the last snapshot of the second run can be compared with the file. The one handed over
    // at the stop lacks the Bing answer that was added after the resume.
    EXPECT_EQ(Describe(counted[1].second), Describe(HistoryReader::ReadSnapshot(db, runs[0].id, false)));
    // The 40 numbered suggestions plus "red shoes a" and "red shoes b"; the repeated "red shoes a"
    // adds nothing.
    EXPECT_EQ(runs[1].found, 42);
    EXPECT_FALSE(runs[1].newCount.has_value());
    // "red shoes b", "c" and "d": "c" was listed on both sides of the resume and counts once.
    EXPECT_EQ(runs[0].found, 3);
    EXPECT_EQ(runs[0].newCount, 2);
    EXPECT_EQ(runs[0].lostCount, 7);
}

// The recorder keeps the ids of the texts it has written from run to run: a prune by
// another process, which may remove them, must not leave it writing ids that are gone.
TEST_F(HistoryRecorderTest, TextsThatAnotherProcessPrunedAreWrittenAgain)
{
    QStringList problems;
    CHistoryRecorder recorder(Path(), [&](const QString& text) { problems.append(text); });
    // Both calls record the very same texts through the same recorder, so the second would reuse
    // the ids kept from the first if nothing told it that they are gone.
    const auto run = [&] {
        recorder.RunStarted(kRun);
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("red shoes"), ELookupOutcome::kAnswered,
                            Suggestions(3));
        recorder.RunEnded(ERunStatus::kDone);
        recorder.Flush();
    };
    run();
    {
        CHistoryDatabase other;
        ASSERT_TRUE(other.Open(Path(), CHistoryDatabase::EUse::kWriting));
        // The limit lies a minute ahead, so the run that has only just ended falls before it and
        // is removed.
        ASSERT_EQ(HistoryWriter::PruneBefore(other, QDateTime::currentMSecsSinceEpoch() + 60000), 1);
        // Without this the test could pass for the wrong reason: if the keywords had survived the
        // prune, the old ids would still be valid.
        ASSERT_EQ(QueryNumber(other.Handle(), "SELECT count(*) FROM keywords"), 0);
    }
    run();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path()));
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<SRunRow> rows = HistoryReader::ReadRunRows(db, runs[0].id);
    // The rows carry their texts, so three rows with the right keyword and query show that the
    // second run points at texts that exist.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].keyword + u'|' + rows[2].query, QStringLiteral("red shoes 2|red shoes"));
}

// The folder in the path does not exist, so SQLite cannot create the file. All 1800 lookups of the
// three runs must still be taken, with a single report for the lot.
TEST_F(HistoryRecorderTest, AHistoryThatCannotBeWrittenIsReportedOnceAndNeverHoldsTheRunUp)
{
    const QStringList problems = RecordRuns(dir.filePath(QStringLiteral("no such folder/history.sqlite")));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("The run history could not be written"))) << problems[0].toStdString();
}

// Damage that leaves the inode as it was (the disk's own) passes the open unread: SQLite finds it in use.
TEST_F(HistoryRecorderTest, DamageFoundWhileRecordingIsSaidOnceAndTheNextOpenKeepsTheFileAside)
{
    {
        CHistoryRecorder recorder(Path());
        recorder.RunStarted(kRun);
        // Each lookup has a stem of its own, which gives 3000 different keywords and a file large
        // enough to damage well beyond its first pages.
        for (int i = 0; i < 300; ++i)
            recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("q %1").arg(i), ELookupOutcome::kAnswered,
                                Suggestions(10, QStringLiteral("k%1 ").arg(i)));
        recorder.RunEnded(ERunStatus::kDone);
    }
    {
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting));
        // Moves everything from the write-ahead log into the main file and empties the log.
        // Otherwise good copies of the pages could still be read from the log and hide the damage.
        ASSERT_TRUE(db.Exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 8 * 4096);
    // The first 4096 bytes stay as they are, so the SQLite header is still valid and the file can
    // be opened. After them every seventh byte is overwritten.
    for (qsizetype i = 4096; i < bytes.size(); i += 7)
        bytes[i] = char(0xA5);
    // Written over the old content in place: replacing the file would give it another inode, which
    // is not the case under test.
    ASSERT_TRUE(file.seek(0) && file.write(bytes) == bytes.size());
    file.close();
    // Puts back the note of a clean close, so that the next open does not check the whole file and
    // the damage is met only during recording.
    ASSERT_TRUE(CHistoryDatabase::NoteCleanClose(Path()));

    const QStringList problems = RecordRuns(Path());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("is damaged"))) << problems[0].toStdString();
    // With the note gone, the next open has to check the whole file, which the lines below
    // confirm.
    EXPECT_FALSE(QFile::exists(CHistoryDatabase::CleanCloseNotePath(Path())));

    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kRecording));
    EXPECT_TRUE(db.CheckedWholeFile());
    EXPECT_FALSE(db.Notice().isEmpty());
    // The pattern ends in a digit, so a companion file with a suffix such as "-wal" is not counted
    // as a second damaged copy.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("history.sqlite.damaged-*[0-9]")}, QDir::Files).size(), 1);
}

// Relies on SQLite's write-ahead log, where a reader keeps its view of the file while a writer
// adds to the log.
TEST_F(HistoryRecorderTest, AReaderInTheMiddleOfItsReadDoesNotBlockTheRecording)
{
    QStringList problems;
    CHistoryRecorder recorder(Path(), [&](const QString& text) { problems.append(text); });
    // The reader's query needs the runs table, so wait until the recorder has set up the file.
    recorder.Flush();
    CHistoryDatabase reader;
    ASSERT_TRUE(reader.Open(Path()));
    ASSERT_TRUE(reader.Exec("BEGIN"));
    // BEGIN alone does not fix what the reader sees; in SQLite the first SELECT does. Without this
    // query the reader would start its view after the run and block nothing.
    EXPECT_EQ(QueryNumber(reader.Handle(), "SELECT count(*) FROM runs"), 0);

    QElapsedTimer timer;
    timer.start();
    recorder.RunStarted(kRun);
    recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("red shoes"), ELookupOutcome::kAnswered, Suggestions(10));
    recorder.RunEnded(ERunStatus::kDone);
    recorder.Flush();
    // Well under the busy time-out that a blocked writer would wait out.
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // The reader still sees the moment its read began; afterwards, the run.
    EXPECT_EQ(QueryNumber(reader.Handle(), "SELECT count(*) FROM runs"), 0);
    ASSERT_TRUE(reader.Exec("COMMIT"));
    EXPECT_EQ(QueryNumber(reader.Handle(), "SELECT count(*) FROM observations"), 10);
}

// The child records without end until it is killed, so its recorder is never closed and its run
// never ended. The parent then checks the file first as a reader and then as the next process to
// record.
TEST_F(HistoryRecorderTest, ARunKilledWhileRecordingLeavesASoundFileAndShowsInterrupted)
{
    // The child has a copy of the fixture, temporary folder included. It must leave by _exit or be
    // killed: a normal return would run the destructors and delete the folder under the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As the window and quenbrook-cli do: the data folder's lock held while recording.
        QLockFile lock(dir.filePath(QStringLiteral("quenbrook.lock")));
        if (!lock.tryLock(0))
            _exit(2);
        CHistoryRecorder recorder(Path());
        recorder.RunStarted(kRun);
        // The queries go on growing, while the stems repeat after 300 lookups and keep the
        // keywords to 3000.
        for (int i = 0;; ++i)
            recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("q %1").arg(i), ELookupOutcome::kAnswered,
                                Suggestions(10, QStringLiteral("k%1 ").arg(i % 300)));
    }
    // Kill it once it has written a good part of the run, in the middle of its batches.
    bool recording = false;
    // Starts as a status that the check below rejects, so only a value really read from the file
    // can pass.
    ERunStatus whileRecording = ERunStatus::kDone;
    QElapsedTimer timer;
    timer.start();
    // A new connection for each look, closed before the next sleep. The time limit keeps a child
    // that never records from hanging the test.
    while (!recording && timer.elapsed() < 20000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        CHistoryDatabase peek;
        recording = QFile::exists(Path()) && peek.Open(Path())
            && QueryNumber(peek.Handle(), "SELECT count(*) FROM lookups") > 300;
        if (recording)
            whileRecording = HistoryReader::ListRuns(peek).at(0).status;
    }
    // Kill and collect the child before any ASSERT can leave the test, or it would go on
    // recording. A killed process also keeps its process id until it is waited for, so a check for
    // a live process could still find it.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(recording) << "the child never recorded";
    // Fails if the child ended by itself, as it does with code 2 when it cannot take the lock.
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(whileRecording, ERunStatus::kRunning);
    {
        // A reader tells the run's process is gone at once, before anything records again.
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path()));
        EXPECT_EQ(QueryText(db.Handle(), "PRAGMA integrity_check"), QStringLiteral("ok"));
        ASSERT_EQ(HistoryReader::ListRuns(db).size(), 1u);
        EXPECT_EQ(HistoryReader::ListRuns(db)[0].status, ERunStatus::kInterrupted);
    }
    qint64 next = 0;
    {
        // The next recording process finds the run cut short.
        CHistoryRecorder recorder(Path(), {}, {}, [&](CHistoryDatabase&, qint64 run) { next = run; });
        recorder.RunStarted(kRun);
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("q 0"), ELookupOutcome::kAnswered, Suggestions(3));
        recorder.RunEnded(ERunStatus::kDone);
        recorder.Flush();
    }
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kRecording));
    // No notice: the file is kept and used as it is after the kill, unlike a damaged one.
    EXPECT_TRUE(db.Notice().isEmpty());
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].status, ERunStatus::kInterrupted);
    EXPECT_FALSE(runs[1].IsComparable());
    ASSERT_EQ(runs[0].id, next);
    // No partial run is a base to compare with.
    EXPECT_EQ(HistoryReader::PreviousComparableRun(db, next), std::nullopt);
}

namespace {
// The recorder's waits on a clock of the test's own: each sleep moves it on at once.
struct SManualWaits {
    // Atomic because the recorder may sleep on a thread of its own while the test reads the clock.
    std::atomic<qint64> now{0};
    std::function<void(qint64 now)> onSleep;
    // The functions hold a pointer to this object, so it must outlive the recorder and stay where
    // it is. The tests declare it first for that reason.
    SRecorderWaits Waits()
    {
        SRecorderWaits waits;
        // SQLite gives up at once on a held lock instead of waiting in real time, which leaves the
        // waiting to sleepMs and so to this clock.
        waits.busyTimeoutMs = 0;
        waits.nowMs = [this] { return now.load(); };
        waits.sleepMs = [this](qint64 ms) {
            // The clock moves on before onSleep is called, so the hook sees the time at which the
            // sleep ends. The yield gives other threads a turn, since no real time passes here.
            now += ms;
            if (onSleep)
                onSleep(now);
            std::this_thread::yield();
        };
        return waits;
    }
};

// Each lookup brings five keywords of its own, so 300 lookups find 1500. It does not wait for the
// writing: the caller must Flush or Close before reading.
void RecordRun(CHistoryRecorder& recorder, int lookups)
{
    recorder.RunStarted(kRun);
    for (int i = 0; i < lookups; ++i)
        recorder.LookupDone(QStringLiteral("Google"), QStringLiteral("q %1").arg(i), ELookupOutcome::kAnswered,
                            Suggestions(5, QStringLiteral("k%1 ").arg(i)));
    recorder.RunEnded(ERunStatus::kDone);
}

struct SRunsAsStored {
    std::vector<SRunRecord> runs;   // newest first
    // Stays -1 when the file cannot be opened or has no runs, which sets that apart from a newest
    // run with 0 lookups.
    qint64 lookupsOfNewest = -1;
};

// Opens its own connection for each call and returns an empty list if that fails, so it can be
// called repeatedly while the recorder is still writing.
SRunsAsStored ReadRuns(const QString& path)
{
    SRunsAsStored stored;
    CHistoryDatabase db;
    if (!db.Open(path))
        return stored;
    stored.runs = HistoryReader::ListRuns(db);
    if (!stored.runs.empty())
        stored.lookupsOfNewest = QueryNumber(
            db.Handle(), QStringLiteral("SELECT count(*) FROM lookups WHERE run_id = %1").arg(stored.runs[0].id).toUtf8().constData());
    return stored;
}
}

// Another program holding the write lock is waited for, on the clock; a run that could not
// be written whole is kept "incomplete" and is no base of the next run's comparison.
TEST_F(HistoryRecorderTest, AHeldWriteLockIsWaitedForAndARunThatLostLookupsIsNeverABaseline)
{
    const struct {
        const char* name;
        qint64 releaseAtMs;   // on the recorder's clock; 0: only once the recorder gave up
        ERunStatus status;
        qint64 lookups;
    } cases[] = {
        {"released after 5 s", 5000, ERunStatus::kDone, 40},
        {"held past the wait", 0, ERunStatus::kIncomplete, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the history of the case before must go, or its runs would
        // be counted as well. That recorder went out of scope with its pass of the loop.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        QStringList problems;
        std::mutex mutex;
        SManualWaits waits;
        CHistoryRecorder recorder(
            Path(),
            [&](const QString& text) {
                std::lock_guard lock(mutex);
                problems.append(text);
            },
            {}, {}, {}, waits.Waits());
        RecordRun(recorder, 40);   // the baseline
        recorder.Flush();
        CHistoryDatabase holder;
        ASSERT_TRUE(holder.Open(Path(), CHistoryDatabase::EUse::kWriting));
        // Takes the write lock at once, without having written anything; a plain BEGIN would hold
        // no lock yet.
        ASSERT_TRUE(holder.Exec("BEGIN IMMEDIATE"));
        std::atomic<bool> holding{true};
        const auto release = [&] {
            // The hook runs again at each sleep after the release time, and the exchange lets only
            // the first call commit.
            if (holding.exchange(false))
                holder.Exec("COMMIT");
        };
        if (c.releaseAtMs > 0)
            waits.onSleep = [&](qint64 now) {
                if (now >= c.releaseAtMs)
                    release();
            };
        RecordRun(recorder, 40);
        // With no hook to release the lock, the clock runs on until the recorder gives up; only
        // then does this case let go of the file.
        recorder.Flush();
        if (c.releaseAtMs == 0) {
            // The run's start and end are still held and go in once the file is free.
            release();
            ASSERT_TRUE(SpinUntil([&] {
                // Until the end of the run is written, a reader may find it as running or
                // interrupted, so wait for a final status as well as for the second run.
                const SRunsAsStored stored = ReadRuns(Path());
                return stored.runs.size() == 2 && stored.runs[0].status != ERunStatus::kRunning
                    && stored.runs[0].status != ERunStatus::kInterrupted;
            }));
        }
        // Close while the holder and the release function still exist: they are declared after the
        // recorder and so destroyed before it, yet the sleep hook refers to them.
        recorder.Close();
        const SRunsAsStored stored = ReadRuns(Path());
        ASSERT_EQ(stored.runs.size(), 2u);
        EXPECT_EQ(stored.runs[0].status, c.status);
        EXPECT_EQ(stored.lookupsOfNewest, c.lookups);
        EXPECT_EQ(stored.runs[0].IsComparable(), c.status == ERunStatus::kDone);
        std::lock_guard lock(mutex);
        ASSERT_GE(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QStringLiteral("is busy"))) << problems[0].toStdString();
        // A lock released in time gives only the "is busy" report; giving up adds a second one,
        // which says that the run is "incomplete".
        EXPECT_EQ(problems.size(), c.status == ERunStatus::kDone ? 1 : 2) << problems.join(u'\n').toStdString();
        if (problems.size() == 2)
            EXPECT_TRUE(problems[1].contains(QStringLiteral("\"incomplete\""))) << problems[1].toStdString();
        // Waited on the recorder's clock, never on the real one.
        EXPECT_GE(waits.now.load(), c.releaseAtMs ? c.releaseAtMs : SRecorderWaits().giveUpAfterMs);
    }
}

// A disk that fills up while the run is recorded (a file size limit here, in a child of the
// test's): what fails is kept and written once there is room again.
TEST_F(HistoryRecorderTest, ARunRecordedWhileTheDiskIsFullIsWrittenWholeOnceThereIsRoomAgain)
{
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and leave the other tests alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the file size limit raises this signal, which by default ends the process.
        // Ignored, it makes the write fail with an error instead, much as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        SManualWaits waits;
        std::atomic<int> failures{0};
        CHistoryRecorder recorder(Path(), [&](const QString&) { ++failures; }, {}, {}, {}, waits.Waits());
        RecordRun(recorder, 40);
        // The first run must be written before the limit is taken from the size of the log.
        recorder.Flush();
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        // The log may not grow beyond its present size. Only the soft limit is lowered: a process
        // without privileges could not raise the hard one again.
        const rlimit full{rlim_t(QFileInfo(Path() + QStringLiteral("-wal")).size()), limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
        // Room returns after 3 seconds on the recorder's clock, so the writes have to fail and be
        // tried again until then.
        waits.onSleep = [&](qint64 now) {
            if (now >= 3000)
                setrlimit(RLIMIT_FSIZE, &limit);
        };
        RecordRun(recorder, 300);
        recorder.Close();
        // Exits with 0 only if one problem was reported; otherwise the code gives the number plus
        // 10, so 10 means none and 12 means two. _exit also leaves the folder in place for the
        // parent to read.
        _exit(failures == 1 ? 0 : 10 + failures);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the history's problems were not said once";
    const SRunsAsStored stored = ReadRuns(Path());
    ASSERT_EQ(stored.runs.size(), 2u);
    EXPECT_EQ(stored.runs[0].status, ERunStatus::kDone);
    EXPECT_EQ(stored.lookupsOfNewest, 300);
    EXPECT_EQ(stored.runs[0].found, 1500);
}
