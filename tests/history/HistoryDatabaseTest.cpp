/*
 * Runs the history database against real SQLite files in a temporary directory: new, older, newer,
 * damaged and foreign ones. Opening decides between creating the schema, migrating, refusing, and
 * moving the file aside to start a new one; the tests read the outcome from the version, the
 * notice, the files left in the directory and direct SQL. Files are prepared through raw handles
 * or by overwriting bytes, and the connection that made them must be closed first, as recent
 * writes may otherwise still be in the write-ahead log. The last test covers the note of a clean
 * close, which spares the next recording connection a check of the whole file.
 */
#include "history/HistoryDatabase.h"
#include "history/HistoryReader.h"
#include "tests/history/HistoryTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {
// Gives each test its own temporary directory, deleted with the fixture, and the path of a history
// in it that does not exist yet.
class HistoryDatabaseTest : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("history.sqlite")); }
    QStringList KeptAside() const
    {
        // Not the journals taken along.
        return QDir(dir.path()).entryList({QStringLiteral("history.sqlite.damaged-*[0-9]")}, QDir::Files);
    }
    // The history with its journal and what was kept aside.
    void RemoveAll() const
    {
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
    }
    QTemporaryDir dir;
};

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    // A file that can't be opened gives the same empty array as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every seventh byte after the first page (the schema) overwritten.
QByteArray Damaged(QByteArray bytes)
{
    // Starting at 4096 keeps the header and the schema readable, so the damage shows only when
    // later pages are read. A file of one page or less stays as it was.
    for (qsizetype i = 4096; i < bytes.size(); i += 7)
        bytes[i] = char(0xA5);
    return bytes;
}

// The struct is zeroed first, so a missing file gives size 0 and zero times rather than random
// values.
struct stat StatOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Until the file system's clock has moved past path's change time, so that a
// write now gives a time of its own (it counts in ticks of some milliseconds).
bool WaitForTheFileClock(const QString& path, const QString& scratch)
{
    // The change time is used because a program can't set it, unlike the modification time.
    const timespec was = StatOf(path).st_ctim;
    // Each pass rewrites the scratch file and reads the time it got. It must lie in the same file
    // system as path, or the clocks would not be comparable. After 1000 passes, a second or more,
    // it gives up and returns false.
    for (int i = 0; i < 1000; ++i) {
        WriteBytes(scratch, QByteArray::number(i));
        const timespec now = StatOf(scratch).st_ctim;
        if (now.tv_sec != was.tv_sec || now.tv_nsec != was.tv_nsec)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
}

TEST_F(HistoryDatabaseTest, ANewFileGetsTheSchemaInWalWithForeignKeys)
{
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path())) << db.Problem().toStdString();
    EXPECT_EQ(db.UserVersion(), CHistoryDatabase::kSchemaVersion);
    EXPECT_EQ(QueryNumber(db.Handle(), "PRAGMA application_id"), CHistoryDatabase::kApplicationId);
    EXPECT_EQ(QueryText(db.Handle(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    // SQLite enforces foreign keys per connection and has them off by default, so each open must
    // turn them on; WAL mode, in contrast, is stored in the file.
    EXPECT_EQ(QueryNumber(db.Handle(), "PRAGMA foreign_keys"), 1);
    EXPECT_TRUE(db.Notice().isEmpty());
    // A lookup of a run that does not exist is refused.
    EXPECT_FALSE(db.Exec("INSERT INTO queries(id, text) VALUES(1, 'x');"
                         "INSERT INTO lookups(run_id, source, query_id, outcome) VALUES(99, 'Google', 1, 0)"));
}

TEST_F(HistoryDatabaseTest, AnOlderFileIsMigratedAndKeepsItsRuns)
{
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Path()).constData(), &raw), SQLITE_OK);
        // Version 2 had the observations ordered by keyword too.
        ASSERT_TRUE(CHistoryDatabase::MigrateTo(raw, 2));
        // The run's id is left to SQLite, which gives 1 in an empty table; the lookup refers to
        // that.
        ASSERT_EQ(sqlite3_exec(raw,
                               "INSERT INTO runs(seed, started, language, country, sources, letters, modifiers,"
                               " status) VALUES('red shoes', 1, 'en:English', 'US', 'Google', 'a-z', '', 1);"
                               "INSERT INTO queries VALUES(1, 'red shoes'); INSERT INTO keywords VALUES(1, 'red shoes sale');"
                               "INSERT INTO lookups VALUES(1, 1, 'Google', 1, 0); INSERT INTO observations VALUES(1, 1, 1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path())) << db.Problem().toStdString();
    EXPECT_EQ(db.UserVersion(), CHistoryDatabase::kSchemaVersion);
    // The migration must also drop the index that version 2 still had, not just raise the version
    // number.
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM sqlite_schema WHERE name = 'observations_keyword'"), 0);
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].seed, QStringLiteral("red shoes"));
    ASSERT_EQ(HistoryReader::ReadTimeline(db, runs[0].id, QStringLiteral("red shoes sale")).size(), 1u);
    EXPECT_TRUE(KeptAside().isEmpty());
}

TEST_F(HistoryDatabaseTest, AFileOfANewerVersionIsLeftAlone)
{
    {
        // The inner scope closes the connection before the bytes are read, so the new version
        // number is in the file itself.
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path()));
        ASSERT_TRUE(db.Exec("PRAGMA user_version = 99"));
    }
    const QByteArray before = FileBytes(Path());
    CHistoryDatabase db;
    EXPECT_FALSE(db.Open(Path()));
    EXPECT_TRUE(db.Problem().contains(QStringLiteral("newer"))) << db.Problem().toStdString();
    EXPECT_TRUE(KeptAside().isEmpty());
    // A refused file must stay the same byte for byte, as a newer program still needs it.
    EXPECT_EQ(FileBytes(Path()), before);
}

TEST_F(HistoryDatabaseTest, ADamagedOrForeignFileIsKeptAsideOnceAndANewOneStarted)
{
    // A real history whose pages are overwritten in the middle.
    QByteArray damaged;
    {
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path()));
        // Leaves WAL mode so that the rows below go into the main file, whose bytes are read and
        // damaged afterwards.
        ASSERT_TRUE(db.Exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE"));
        // One transaction for all rows, as 2000 separate commits would each wait for the disk.
        ASSERT_TRUE(db.Exec("BEGIN"));
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO keywords(text) VALUES('keyword %1')").arg(i).toUtf8().constData()));
        ASSERT_TRUE(db.Exec("COMMIT"));
    }
    damaged = FileBytes(Path());
    ASSERT_GT(damaged.size(), 3 * 4096);
    // The first page stays whole, so the file still opens as a history and the damage must be
    // found in its pages.
    for (qsizetype i = 4096 + 100; i < damaged.size() - 100; i += 7)
        damaged[i] = char(0xA5);
    QFile::remove(Path());

    // The first two cases fail at the header, which a reading connection notices too. Damaged
    // pages need the check of the whole file, so that case opens for recording.
    const struct {
        const char* name;
        QByteArray bytes;
        CHistoryDatabase::EUse use;
    } cases[] = {
        {"not a database", QByteArray("this is a shopping list, not a history\n").repeated(200),
         CHistoryDatabase::EUse::kReading},
        {"an empty-looking header", QByteArray(4096, '\0') + QByteArray("SQLite"), CHistoryDatabase::EUse::kReading},
        {"damaged pages", damaged, CHistoryDatabase::EUse::kRecording},
    };
    for (const auto& c : cases) {
        RemoveAll();
        ASSERT_TRUE(WriteBytes(Path(), c.bytes)) << c.name;
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), c.use)) << c.name << ": " << db.Problem().toStdString();
        EXPECT_FALSE(db.Notice().isEmpty()) << c.name;
        ASSERT_EQ(KeptAside().size(), 1) << c.name;
        // The old file is moved, not repaired or rewritten, so its owner can still recover it.
        EXPECT_EQ(FileBytes(dir.filePath(KeptAside().first())), c.bytes) << c.name;
        EXPECT_EQ(db.UserVersion(), CHistoryDatabase::kSchemaVersion) << c.name;
        db.Close();
        // Said once: the next open finds the new file.
        CHistoryDatabase again;
        ASSERT_TRUE(again.Open(Path(), CHistoryDatabase::EUse::kRecording)) << c.name;
        EXPECT_TRUE(again.Notice().isEmpty()) << c.name;
    }

    // A database of some other program.
    RemoveAll();
    {
        // A sound SQLite database, so no damage gives it away; it has to be told by not being a
        // history.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Path()).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE recipes(name TEXT); INSERT INTO recipes VALUES('soup')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path()));
    EXPECT_TRUE(db.Notice().contains(QStringLiteral("no run history"))) << db.Notice().toStdString();
    ASSERT_EQ(KeptAside().size(), 1);
}

TEST_F(HistoryDatabaseTest, PruneRemovesOldRunsAndWhatOnlyTheyUsed)
{
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path()));
    // Run 1 lies before the limit of 2000, run 2 after it. Each has one lookup with a query of its
    // own. In observations the first column is the lookup and the third the keyword: keyword 1 was
    // seen by lookup 1 alone, keyword 2 by both.
    ASSERT_TRUE(db.Exec(
        "INSERT INTO runs(id, seed, started, language, country, sources, letters, modifiers, status)"
        " VALUES(1, 's', 1000, 'en', 'US', 'Google', 'a-z', '', 1), (2, 's', 5000, 'en', 'US', 'Google', 'a-z', '', 1);"
        "INSERT INTO queries VALUES(1, 's'), (2, 's a');"
        "INSERT INTO keywords VALUES(1, 'old only'), (2, 'both');"
        "INSERT INTO lookups VALUES(1, 1, 'Google', 1, 0), (2, 2, 'Google', 2, 0);"
        "INSERT INTO observations VALUES(1, 1, 1), (1, 2, 2), (2, 1, 2);"
        "INSERT INTO run_sources VALUES(1, 'Google', 1, 1, 0, 0), (2, 'Google', 1, 1, 0, 0);"));
    EXPECT_EQ(HistoryWriter::PruneBefore(db, 2000), 1);
    // group_concat joins all ids, so the result is 2 only if run 2 alone is left; with both it
    // would be "1,2".
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT group_concat(id) FROM runs"), 2);
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT group_concat(run_id) FROM lookups"), 2);
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT group_concat(run_id) FROM run_sources"), 2);
    // Pruning sets the foreign keys aside only for itself.
    EXPECT_EQ(QueryNumber(db.Handle(), "PRAGMA foreign_keys"), 1);
    // A keyword goes only when no observation is left that uses it, so "both" survives the removal
    // of run 1.
    EXPECT_EQ(QueryText(db.Handle(), "SELECT group_concat(text) FROM keywords"), QStringLiteral("both"));
    EXPECT_EQ(QueryText(db.Handle(), "SELECT group_concat(text) FROM queries"), QStringLiteral("s a"));
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM observations"), 1);
    EXPECT_EQ(QueryText(db.Handle(), "PRAGMA integrity_check"), QStringLiteral("ok"));
    // Gives one row for each broken reference. It is needed besides integrity_check, which does
    // not look at foreign keys, because the pruning ran without their enforcement.
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

// The recording connection reads the whole file only when it is not as its last clean close left it.
TEST_F(HistoryDatabaseTest, TheWholeFileIsReadWhenItIsNotAsTheLastCleanCloseLeftIt)
{
    using EUse = CHistoryDatabase::EUse;
    // Declared outside the cases so that its connection stays open while the second one opens the
    // same file, which looks like a recorder that was killed.
    std::unique_ptr<CHistoryDatabase> neverClosed;
    const struct {
        const char* name;
        // Runs between the clean close and the next open. An ASSERT in it leaves only the lambda,
        // and the case then goes on.
        std::function<void()> afterCleanClose;
        bool checked;
        bool keptAside;
    } cases[] = {
        {"closed cleanly", [] {}, false, false},
        {"read by quenbrook-cli since",
         [&] {
             // A reader must leave the note valid, or each look at the history would cost the next
             // recording a full check.
             CHistoryDatabase reader;
             ASSERT_TRUE(reader.Open(Path()));
             HistoryReader::ListRuns(reader);
         },
         false, false},
        {"recording when killed (no note of a close)",
         [&] {
             neverClosed = std::make_unique<CHistoryDatabase>();
             ASSERT_TRUE(neverClosed->Open(Path(), EUse::kRecording));
             // Committed at once but never closed, so the next open must find it: 2001 keywords
             // instead of 2000.
             ASSERT_TRUE(neverClosed->Exec("INSERT INTO keywords(text) VALUES('written, never closed')"));
         },
         true, false},
        {"written by another program (size and times changed)",
         [&] { ASSERT_TRUE(WriteBytes(Path(), Damaged(FileBytes(Path())) + QByteArray(4096, 'x'))); }, true, true},
        {"damaged in place, size and modification time set back",
         [&] {
             const struct stat before = StatOf(Path());
             // Without the wait the damage could fall into the same clock tick as the clean close,
             // and the change time would not differ.
             ASSERT_TRUE(WaitForTheFileClock(Path(), dir.filePath(QStringLiteral("scratch"))));
             ASSERT_TRUE(WriteBytes(Path(), Damaged(FileBytes(Path()))));
             // Access and modification time are put back, so with the size unchanged the change
             // time is what gives the damage away.
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path()).constData(), times, 0), 0);
             ASSERT_EQ(StatOf(Path()).st_size, before.st_size);
             ASSERT_EQ(StatOf(Path()).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the connection left by the case before, so that it can't write to the files of
        // this one after they were removed.
        neverClosed.reset();
        RemoveAll();
        {
            CHistoryDatabase db;
            ASSERT_TRUE(db.Open(Path(), EUse::kRecording));
            ASSERT_TRUE(db.CheckedWholeFile());   // a new file has no note
            ASSERT_TRUE(db.Exec("BEGIN"));
            for (int i = 0; i < 2000; ++i)
                ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO keywords(text) VALUES('keyword %1')").arg(i).toUtf8().constData()));
            ASSERT_TRUE(db.Exec("COMMIT"));
            // The pages in the file, where another program would damage them.
            ASSERT_TRUE(db.Exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // The note is written when the connection closes, at the end of the scope above.
        ASSERT_TRUE(QFile::exists(CHistoryDatabase::CleanCloseNotePath(Path())));
        c.afterCleanClose();
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), EUse::kRecording)) << db.Problem().toStdString();
        EXPECT_EQ(db.CheckedWholeFile(), c.checked);
        EXPECT_EQ(KeptAside().size(), c.keptAside ? 1 : 0);
        EXPECT_EQ(db.Notice().isEmpty(), !c.keptAside);
        // A file kept aside leaves a new, empty history; otherwise all rows must still be there
        // after the check.
        EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM keywords"),
                  c.keptAside ? 0 : neverClosed ? 2001 : 2000);
    }
    neverClosed.reset();

    // A file of another program is told by its header at every open, whatever note lies beside it.
    RemoveAll();
    ASSERT_TRUE(WriteBytes(Path(), QByteArray("this is a shopping list, not a history\n").repeated(200)));
    // The note fits the foreign file as it is, so the full check is skipped and the header alone
    // must give it away.
    ASSERT_TRUE(CHistoryDatabase::NoteCleanClose(Path()));
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kRecording));
    EXPECT_FALSE(db.Notice().isEmpty());
    EXPECT_EQ(KeptAside().size(), 1);
}
