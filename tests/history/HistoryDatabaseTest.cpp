/*
 * Opens real SQLite files in a temporary folder and checks what CHistoryDatabase makes of new,
 * older, newer, damaged and foreign ones. Most tests follow one path: write a history, close it so
 * the file is complete, change the file or its journal from outside, then open it again and
 * compare content, notices and files kept aside. When a connection closes therefore matters, and
 * scopes and resets below decide it. Some tests fork a child that kills itself, because only a
 * process that dies leaves its journal and lock behind as a crash does.
 */
#include "data/DataFolderLock.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryReader.h"
#include "tests/history/HistoryTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// GoogleTest makes a new object of this class for each test, so each starts with an empty folder
// of its own. Tests that run several cases in one folder have to call RemoveAll between them.
class HistoryDatabaseTest : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("history.sqlite")); }
    // The pattern ends in a digit, so a file with "-wal" or "-shm" after the number does not
    // match. The size of this list is thus the number of histories kept aside.
    QStringList KeptAside() const
    {
        // Not the journals taken along.
        return QDir(dir.path()).entryList({QStringLiteral("history.sqlite.damaged-*[0-9]")}, QDir::Files);
    }
    // The history with its journal and what was kept aside.
    void RemoveAll() const
    {
        // This deletes whatever lies in the folder, including the note of a clean close, the
        // scratch file and a lock file. Close the connections first, since one that closes later
        // could write beside the next case's file.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
    }
    QTemporaryDir dir;
};

// A file that cannot be opened gives an empty array, the same as an empty file. Where the
// difference matters, the tests check for the file itself.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly empties the existing file and writes into it, so it stays the same file
// with new content and new times. It is not replaced by another file under the same name.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every seventh byte after the first page (the schema) overwritten.
QByteArray Damaged(QByteArray bytes)
{
    // Starting at 4096 leaves the first page whole, so SQLite still recognises the file and can
    // read its schema. The bytes at 4096, 4103, 4110 and so on are spoilt, which hits each later
    // page many times, while the size stays the same.
    for (qsizetype i = 4096; i < bytes.size(); i += 7)
        bytes[i] = char(0xA5);
    return bytes;
}

// The word struct is needed because a function named stat exists too. If the call fails, the
// fields stay zero.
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
    // The change time is used because the system sets it at each write and a program cannot set it
    // back, as it can the modification time.
    const timespec was = StatOf(path).st_ctim;
    // At most 1000 rounds with a pause of at least 1 ms each, so a clock that stands still ends in
    // false after a second or more and not in an endless loop.
    for (int i = 0; i < 1000; ++i) {
        // Writing the scratch file stamps it with the file system's present time, which can then
        // be compared with that of path without touching path. Both must lie on the same file
        // system.
        WriteBytes(scratch, QByteArray::number(i));
        const timespec now = StatOf(scratch).st_ctim;
        if (now.tv_sec != was.tv_sec || now.tv_nsec != was.tv_nsec)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
}

// Checks the settings SQLite keeps in the file, such as the version and WAL mode, and
// foreign_keys, which belongs to the connection and has to be switched on at each open.
TEST_F(HistoryDatabaseTest, ANewFileGetsTheSchemaInWalWithForeignKeys)
{
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting)) << db.Problem().toStdString();
    EXPECT_EQ(db.UserVersion(), CHistoryDatabase::kSchemaVersion);
    EXPECT_EQ(QueryNumber(db.Handle(), "PRAGMA application_id"), CHistoryDatabase::kApplicationId);
    EXPECT_EQ(QueryText(db.Handle(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(QueryNumber(db.Handle(), "PRAGMA foreign_keys"), 1);
    EXPECT_TRUE(db.Notice().isEmpty());
    // A lookup of a run that does not exist is refused.
    EXPECT_FALSE(db.Exec("INSERT INTO queries(id, text) VALUES(1, 'x');"
                         "INSERT INTO lookups(run_id, source, query_id, outcome) VALUES(99, 'Google', 1, 0)"));
}

// Builds a file with the schema of version 2, fills it through plain SQLite and lets Open bring it
// up to date. The run must still be found with its keyword, and nothing may be kept aside, as an
// old file is not a damaged one.
TEST_F(HistoryDatabaseTest, AnOlderFileIsMigratedAndKeepsItsRuns)
{
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Path()).constData(), &raw), SQLITE_OK);
        // Version 2 had the observations ordered by keyword too.
        ASSERT_TRUE(CHistoryDatabase::MigrateTo(raw, 2));
        // One run, one lookup and one observation linked by their ids, so that a migration which
        // loses or renumbers a table would break the timeline read below.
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
    ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting)) << db.Problem().toStdString();
    EXPECT_EQ(db.UserVersion(), CHistoryDatabase::kSchemaVersion);
    // The index of version 2 has to be gone, yet the timeline of a keyword must still find its one
    // observation without it.
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM sqlite_schema WHERE name = 'observations_keyword'"), 0);
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].seed, QStringLiteral("red shoes"));
    ASSERT_EQ(HistoryReader::ReadTimeline(db, runs[0].id, QStringLiteral("red shoes sale")).size(), 1u);
    EXPECT_TRUE(KeptAside().isEmpty());
}

// A newer version may store things this one does not understand. Open must therefore refuse the
// file without writing to it or moving it, unlike a damaged one.
TEST_F(HistoryDatabaseTest, AFileOfANewerVersionIsLeftAlone)
{
    {
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting));
        ASSERT_TRUE(db.Exec("PRAGMA user_version = 99"));
    }
    // The connection above is closed by now, and its close has brought the journal into the file,
    // so the bytes hold version 99.
    const QByteArray before = FileBytes(Path());
    CHistoryDatabase db;
    EXPECT_FALSE(db.Open(Path()));
    EXPECT_TRUE(db.Problem().contains(QStringLiteral("newer"))) << db.Problem().toStdString();
    EXPECT_TRUE(KeptAside().isEmpty());
    EXPECT_EQ(FileBytes(Path()), before);
}

// Open replaces an unusable file with a new history, but it must keep the old one byte for byte
// under another name and say so in Notice. The next open finds a normal file and has nothing to
// report.
TEST_F(HistoryDatabaseTest, ADamagedOrForeignFileIsKeptAsideOnceAndANewOneStarted)
{
    // A real history whose pages are overwritten in the middle.
    QByteArray damaged;
    {
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting));
        // Leaving WAL mode makes the inserts below go into the main file itself. Otherwise part of
        // them could lie in the journal, and the bytes read afterwards would be incomplete.
        ASSERT_TRUE(db.Exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE"));
        ASSERT_TRUE(db.Exec("BEGIN"));
        // The rows are there to fill many pages beyond the schema. One transaction around them
        // spares a separate commit for each of the 2000.
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO keywords(text) VALUES('keyword %1')").arg(i).toUtf8().constData()));
        ASSERT_TRUE(db.Exec("COMMIT"));
    }
    damaged = FileBytes(Path());
    ASSERT_GT(damaged.size(), 3 * 4096);
    // The first page and the first 100 bytes of the second stay whole, so the header looks right
    // and the damage shows only when later pages are read.
    for (qsizetype i = 4096 + 100; i < damaged.size() - 100; i += 7)
        damaged[i] = char(0xA5);
    QFile::remove(Path());

    // The first two cases have no valid SQLite header, so opening for writing is enough to find
    // them out. The damaged pages lie behind a good header, and that case opens for recording, the
    // use that reads the whole file.
    const struct {
        const char* name;
        QByteArray bytes;
        CHistoryDatabase::EUse use;
    } cases[] = {
        {"not a database", QByteArray("this is a shopping list, not a history\n").repeated(200),
         CHistoryDatabase::EUse::kWriting},
        {"an empty-looking header", QByteArray(4096, '\0') + QByteArray("SQLite"), CHistoryDatabase::EUse::kWriting},
        {"damaged pages", damaged, CHistoryDatabase::EUse::kRecording},
    };
    for (const auto& c : cases) {
        RemoveAll();
        ASSERT_TRUE(WriteBytes(Path(), c.bytes)) << c.name;
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), c.use)) << c.name << ": " << db.Problem().toStdString();
        EXPECT_FALSE(db.Notice().isEmpty()) << c.name;
        ASSERT_EQ(KeptAside().size(), 1) << c.name;
        // The bytes must match exactly, so the file has to be moved or copied before anything
        // tries to repair it or write to it.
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
        // This file is sound SQLite, so reading its pages finds no fault. It has to be recognised
        // by its not being a history, and it is kept aside just the same.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Path()).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE recipes(name TEXT); INSERT INTO recipes VALUES('soup')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting));
    EXPECT_TRUE(db.Notice().contains(QStringLiteral("no run history"))) << db.Notice().toStdString();
    ASSERT_EQ(KeptAside().size(), 1);
}

// Only rows that no remaining run uses may go. Keywords and queries are shared between runs, so
// they cannot simply be deleted along with the old run.
TEST_F(HistoryDatabaseTest, PruneRemovesOldRunsAndWhatOnlyTheyUsed)
{
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting));
    // Run 1 started at 1000 and run 2 at 5000, so a limit of 2000 separates them. Lookup 1 of the
    // old run saw both keywords and lookup 2 of the new run saw only keyword 2. Thus "old only"
    // and the query "s" must go, while "both" and "s a" stay.
    ASSERT_TRUE(db.Exec(
        "INSERT INTO runs(id, seed, started, language, country, sources, letters, modifiers, status)"
        " VALUES(1, 's', 1000, 'en', 'US', 'Google', 'a-z', '', 1), (2, 's', 5000, 'en', 'US', 'Google', 'a-z', '', 1);"
        "INSERT INTO queries VALUES(1, 's'), (2, 's a');"
        "INSERT INTO keywords VALUES(1, 'old only'), (2, 'both');"
        "INSERT INTO lookups VALUES(1, 1, 'Google', 1, 0), (2, 2, 'Google', 2, 0);"
        "INSERT INTO observations VALUES(1, 1, 1), (1, 2, 2), (2, 1, 2);"
        "INSERT INTO run_sources VALUES(1, 'Google', 1, 1, 0, 0), (2, 'Google', 1, 1, 0, 0);"));
    EXPECT_EQ(HistoryWriter::PruneBefore(db, 2000), 1);
    // With one row left group_concat gives "2"; had both stayed, it would give "1,2". One query
    // thus checks which row is left as well as how many.
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT group_concat(id) FROM runs"), 2);
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT group_concat(run_id) FROM lookups"), 2);
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT group_concat(run_id) FROM run_sources"), 2);
    // Pruning sets the foreign keys aside only for itself.
    EXPECT_EQ(QueryNumber(db.Handle(), "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(QueryText(db.Handle(), "SELECT group_concat(text) FROM keywords"), QStringLiteral("both"));
    EXPECT_EQ(QueryText(db.Handle(), "SELECT group_concat(text) FROM queries"), QStringLiteral("s a"));
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM observations"), 1);
    // integrity_check does not look at foreign keys, so the line after it asks for rows pointing
    // to something that was deleted.
    EXPECT_EQ(QueryText(db.Handle(), "PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

// The recording connection reads the whole file only when it is not as its last clean close left it.
TEST_F(HistoryDatabaseTest, TheWholeFileIsReadWhenItIsNotAsTheLastCleanCloseLeftIt)
{
    using EUse = CHistoryDatabase::EUse;
    // Declared outside the cases so that the connection outlives the function that opens it. If it
    // closed at the end of that function, it would leave the note of a clean close and the case
    // would test nothing.
    std::unique_ptr<CHistoryDatabase> neverClosed;
    // checked says whether the second open must read the whole file, keptAside whether it must
    // find damage. The killed recording shows that they differ: the file is read through, found
    // sound and kept.
    const struct {
        const char* name;
        std::function<void()> afterCleanClose;
        bool checked;
        bool keptAside;
    } cases[] = {
        {"closed cleanly", [] {}, false, false},
        {"read by quenbrook-cli since",
         [&] {
             CHistoryDatabase reader;
             ASSERT_TRUE(reader.Open(Path()));
             HistoryReader::ListRuns(reader);
         },
         false, false},
        {"recording when killed (no note of a close)",
         [&] {
             neverClosed = std::make_unique<CHistoryDatabase>();
             ASSERT_TRUE(neverClosed->Open(Path(), EUse::kRecording));
             ASSERT_TRUE(neverClosed->Exec("INSERT INTO keywords(text) VALUES('written, never closed')"));
         },
         true, false},
        {"written by another program (size and times changed)",
         [&] { ASSERT_TRUE(WriteBytes(Path(), Damaged(FileBytes(Path())) + QByteArray(4096, 'x'))); }, true, true},
        {"damaged in place, size and modification time set back",
         [&] {
             // The times are taken before the damage so they can be put back afterwards.
             const struct stat before = StatOf(Path());
             // The file system's clock moves in ticks. Without the wait, the damaging write could
             // get the same change time as the last clean close and look like no write at all.
             ASSERT_TRUE(WaitForTheFileClock(Path(), dir.filePath(QStringLiteral("scratch"))));
             ASSERT_TRUE(WriteBytes(Path(), Damaged(FileBytes(Path()))));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             // Access and modification time are set back, but the call itself sets a new change
             // time. With size and modification time equal, as checked next, the change time is
             // what still gives the write away.
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path()).constData(), times, 0), 0);
             ASSERT_EQ(StatOf(Path()).st_size, before.st_size);
             ASSERT_EQ(StatOf(Path()).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old connection has to close before the files are removed, as its close may still
        // write to the folder. In the opposite order, its leftovers could lie beside the file of
        // the next case.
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
        // The scope above has ended, so the connection is closed and its note must be there. Each
        // case begins from this state.
        ASSERT_TRUE(QFile::exists(CHistoryDatabase::CleanCloseNotePath(Path())));
        c.afterCleanClose();
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), EUse::kRecording)) << db.Problem().toStdString();
        EXPECT_EQ(db.CheckedWholeFile(), c.checked);
        EXPECT_EQ(KeptAside().size(), c.keptAside ? 1 : 0);
        EXPECT_EQ(db.Notice().isEmpty(), !c.keptAside);
        // A damaged file is replaced by an empty history, so it has 0 keywords. With neverClosed
        // still open, its one extra row is read from the journal, which makes 2001; otherwise the
        // 2000 are there.
        EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM keywords"),
                  c.keptAside ? 0 : neverClosed ? 2001 : 2000);
    }
    neverClosed.reset();

    // A file of another program is told by its header at every open, whatever note lies beside it.
    RemoveAll();
    ASSERT_TRUE(WriteBytes(Path(), QByteArray("this is a shopping list, not a history\n").repeated(200)));
    // The note matches the file as it is now, so going by the note alone would skip the check. The
    // wrong header must be noticed all the same.
    ASSERT_TRUE(CHistoryDatabase::NoteCleanClose(Path()));
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kRecording));
    EXPECT_FALSE(db.Notice().isEmpty());
    EXPECT_EQ(KeptAside().size(), 1);
}

namespace {
// Runs of seed recorded into path as the recording process does, which is then killed:
// its journal holds them, its note says how it left the files. A run left running is
// marked interrupted first, as the recorder does when it opens.
void RecordAndDie(const QString& path, const char* seed, int runs)
{
    // A real process is needed because a connection closed inside the test would clear up its
    // journal. The child has its own copy of the test, so it must never return from this block.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CHistoryDatabase db;
        // The function answers false for each run, meaning that no process is recording it any
        // more, so each unfinished run is marked interrupted. _exit ends the child without running
        // the cleanup of the test program it was copied from.
        if (!db.Open(path, CHistoryDatabase::EUse::kRecording)
            || !db.MarkUnfinishedRunsInterrupted([](qint64, const QString&) { return false; }))
            _exit(2);
        for (int i = 0; i < runs; ++i) {
            const QByteArray sql = QByteArray("INSERT INTO runs(seed, started, language, country, sources, letters,"
                                              " modifiers, status) VALUES('")
                + seed + "', 1, 'en', 'US', 'Google', 'a-z', '', 1)";
            if (!db.Exec(sql.constData()))
                _exit(3);
            // Committed is called after each write, so the note beside the file matches the
            // journal at the moment of the kill.
            db.Committed();
        }
        // SIGKILL cannot be caught, so the destructor of db does not run and the journal stays as
        // it is.
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only the signal counts as success. An exit code of 2 means that opening or marking failed, 3
    // that an insert did, and the message shows it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the recording child exited with " << WEXITSTATUS(status);
}

// A history whose one run of seed a recording wrote and closed cleanly.
void RecordCleanly(const QString& path, const char* seed)
{
    // The connection closes when db goes out of scope at the end of the function, and that is what
    // makes this recording a clean one.
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(path, CHistoryDatabase::EUse::kRecording));
    const QByteArray sql = QByteArray("INSERT INTO runs(seed, started, language, country, sources, letters, modifiers,"
                                      " status) VALUES('")
        + seed + "', 1, 'en', 'US', 'Google', 'a-z', '', 1)";
    ASSERT_TRUE(db.Exec(sql.constData()));
    db.Committed();
}

QStringList SeedsOf(CHistoryDatabase& db)
{
    QStringList seeds;
    for (const SRunRecord& run : HistoryReader::ListRuns(db))
        seeds.append(run.seed);
    return seeds;
}
}

// A journal is replayed only into the file it was written with; a reader never writes the file.
TEST_F(HistoryDatabaseTest, AJournalIsReadOnlyWithItsOwnFileAndAStrangerIsKeptAsideUnread)
{
    // SQLite looks for the journal under this name beside the file, whichever file it was written
    // for. That is how a foreign journal can get in by mere copying.
    const QString journal = Path() + QStringLiteral("-wal");
    QTemporaryDir other;
    // In each case the history starts with one cleanly recorded run, "kept". Its own journal must
    // add its runs to that, so two killed runs and "kept" make three seeds. A foreign journal must
    // add nothing and be moved away.
    const struct {
        const char* name;
        std::function<void()> prepare;
        QStringList seeds;   // newest first
        bool keptAside;
    } cases[] = {
        {"its own, left by a killed recording", [&] { RecordAndDie(Path(), "killed", 2); },
         {QStringLiteral("killed"), QStringLiteral("killed"), QStringLiteral("kept")}, false},
        {"its own, left by a recording killed once it had marked a dead run",
         [&] {
             {
                 CHistoryDatabase db;
                 ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting));
                 // Status 0 makes the run look unfinished. The recording that follows writes no
                 // runs of its own, so its journal holds nothing but the marking of this one.
                 ASSERT_TRUE(db.Exec("UPDATE runs SET status = 0"));
             }
             RecordAndDie(Path(), "killed", 0);
         },
         {QStringLiteral("kept")}, false},
        {"a backup copied over the file after the kill",
         [&] {
             // The backup is taken before the killed recording, so the journal that recording
             // leaves belongs to a later state than the copy written back.
             const QByteArray backup = FileBytes(Path());
             RecordAndDie(Path(), "killed", 2);
             // The copy needs a change time different from that of the recording's last write.
             // Otherwise the file could seem to be the one the journal belongs to.
             ASSERT_TRUE(WaitForTheFileClock(Path(), dir.filePath(QStringLiteral("scratch"))));
             ASSERT_TRUE(WriteBytes(Path(), backup));
         },
         {QStringLiteral("kept")}, true},
        {"a journal from another data folder",
         [&] {
             const QString stranger = QDir(other.path()).filePath(QStringLiteral("history.sqlite"));
             RecordCleanly(stranger, "elsewhere");
             RecordAndDie(stranger, "elsewhere", 2);
             // QFile::copy does not overwrite, so a journal already there would make it fail.
             QFile::remove(journal);
             ASSERT_TRUE(QFile::copy(stranger + QStringLiteral("-wal"), journal));
         },
         {QStringLiteral("kept")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveAll();
        for (const QString& f : QDir(other.path()).entryList(QDir::Files))
            QFile::remove(QDir(other.path()).filePath(f));
        RecordCleanly(Path(), "kept");
        c.prepare();
        // Read before anything opens the history, because the reader may move a foreign journal
        // away. If there is no journal, this is empty and not used.
        const QByteArray strangerBytes = FileBytes(journal);
        const QByteArray before = FileBytes(Path());
        {
            // The reader has a scope of its own and is closed before the file is compared and the
            // recorder opens.
            CHistoryDatabase reader;
            ASSERT_TRUE(reader.Open(Path())) << reader.Problem().toStdString();
            EXPECT_EQ(SeedsOf(reader), c.seeds);
            EXPECT_TRUE(reader.ReadProblem().isEmpty());
            EXPECT_EQ(reader.Notice().contains(QStringLiteral("is not its own")), c.keptAside)
                << reader.Notice().toStdString();
        }
        // Even where the reader shows the runs of the journal, it must not have written them into
        // the main file.
        EXPECT_EQ(FileBytes(Path()), before);
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("history.sqlite-wal.foreign-*")});
        ASSERT_EQ(aside.size(), c.keptAside ? 1 : 0);
        if (c.keptAside)
            EXPECT_EQ(FileBytes(dir.filePath(aside.first())), strangerBytes);
        // The recording that comes next finds a sound file with the same runs.
        CHistoryDatabase recorder;
        // By now the reader has moved a foreign journal aside, so the recorder has nothing to
        // report and must see the same runs.
        ASSERT_TRUE(recorder.Open(Path(), CHistoryDatabase::EUse::kRecording));
        EXPECT_TRUE(recorder.Notice().isEmpty()) << recorder.Notice().toStdString();
        EXPECT_EQ(QueryText(recorder.Handle(), "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(SeedsOf(recorder), c.seeds);
    }
}

// history, diff and the History tab report nothing built on a damaged file.
TEST_F(HistoryDatabaseTest, AReaderOnADamagedFileOrABrokenSchemaSaysWhatIsWrongAndKeepsTheFileAside)
{
    // Makes a history of 2000 keywords and then applies the change. The checkpoint comes last so
    // the change is in the main file too, where the reader and FileBytes find it.
    const auto make = [&](const std::function<void(CHistoryDatabase&)>& change) {
        RemoveAll();
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting));
        ASSERT_TRUE(db.Exec("BEGIN"));
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO keywords(text) VALUES('keyword %1')").arg(i).toUtf8().constData()));
        ASSERT_TRUE(db.Exec("COMMIT"));
        change(db);
        ASSERT_TRUE(db.Exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* says;
    } cases[] = {
        {"junk over the keywords' pages",
         [&] {
             make([](CHistoryDatabase&) {});
             QByteArray bytes = FileBytes(Path());
             // Spoils 586 bytes in a stretch of 4096 in the middle of the file, far from the
             // header and the schema. The file opens normally, and only reading those pages shows
             // the damage.
             for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 4096; i += 7)
                 bytes[i] = char(0xA5);
             ASSERT_TRUE(WriteBytes(Path(), bytes));
         },
         "the run history is damaged: "},
        {"a column dropped",
         [&] { make([](CHistoryDatabase& db) { ASSERT_TRUE(db.Exec("ALTER TABLE runs DROP COLUMN modifiers")); }); },
         "its table \"runs\" has no column \"modifiers\""},
        {"a table dropped", [&] { make([](CHistoryDatabase& db) { ASSERT_TRUE(db.Exec("DROP TABLE observations")); }); },
         "its table \"observations\" is missing"},
        {"another program's database",
         [&] {
             RemoveAll();
             sqlite3* raw = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(Path()).constData(), &raw), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE recipes(name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(raw);
         },
         "it is no run history of Quenbrook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const QByteArray before = FileBytes(Path());
        CHistoryDatabase reader;
        // A reader gives no empty result for a damaged history but fails, so a report cannot
        // mistake damage for "no runs yet".
        ASSERT_FALSE(reader.Open(Path()));
        const QString problem = reader.Problem();
        EXPECT_TRUE(problem.startsWith(QStringLiteral("the run history is damaged: "))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
        // "not an error" is SQLite's text for a result without an error. It would turn up here if
        // the message were fetched when SQLite itself had nothing to complain about, as with a
        // missing column.
        EXPECT_FALSE(problem.contains(QStringLiteral("not an error"))) << problem.toStdString();
        ASSERT_EQ(KeptAside().size(), 1);
        EXPECT_TRUE(problem.endsWith(QStringLiteral("it was kept as ") + dir.filePath(KeptAside().first())))
            << problem.toStdString();
        EXPECT_EQ(FileBytes(dir.filePath(KeptAside().first())), before);
        // A reader makes no file: the next one finds an empty history.
        EXPECT_FALSE(QFile::exists(Path()));
        CHistoryDatabase next;
        ASSERT_TRUE(next.Open(Path()));
        EXPECT_TRUE(HistoryReader::ListRuns(next).empty());
        EXPECT_FALSE(QFile::exists(Path()));
    }
}

// A run is live while its process holds the data folder lock it recorded with, whichever
// data folder the reader or the next recording looks from.
TEST_F(HistoryDatabaseTest, ARunIsRunningOnlyWhileItsProcessHoldsItsDataFolderLock)
{
    const QString lock = dir.filePath(QStringLiteral("quenbrook.lock"));
    std::unique_ptr<QLockFile> held;
    // The child ends at once, which gives a process id that was real but no longer belongs to a
    // running process.
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    // Without this wait the child would remain as a zombie and its id would still count as
    // existing.
    waitpid(gone, nullptr, 0);
    // Each run below is stored with status 0 and this test's own process id, so the lock file
    // alone makes the difference between running and interrupted.
    const struct {
        const char* name;
        std::function<void()> lockFile;
        ERunStatus status;
    } cases[] = {
        {"held by this process",
         [&] {
             // A timeout of 0 makes the attempt fail at once and not wait for another holder.
             held = std::make_unique<QLockFile>(lock);
             ASSERT_TRUE(held->tryLock(0));
         },
         ERunStatus::kRunning},
        {"no lock file", [&] { held.reset(); }, ERunStatus::kInterrupted},
        {"naming a process that is gone",
         [&] { ASSERT_TRUE(WriteBytes(lock, QByteArray::number(qint64(gone)) + "\nx\n" + QSysInfo::machineHostName().toUtf8() + "\n")); },
         ERunStatus::kInterrupted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveAll();
        held.reset();
        // The lock file is put in place after the folder was emptied; the other way round,
        // RemoveAll would delete it.
        c.lockFile();
        {
            CHistoryDatabase db;
            ASSERT_TRUE(db.Open(Path(), CHistoryDatabase::EUse::kWriting));
            const QByteArray sql = "INSERT INTO runs(seed, started, language, country, sources, letters, modifiers,"
                                   " status, owner_pid, owner_lock) VALUES('s', 1, 'en', 'US', 'Google', 'a-z', '', 0, "
                + QByteArray::number(qint64(getpid())) + ", '" + lock.toUtf8() + "')";
            ASSERT_TRUE(db.Exec(sql.constData()));
        }
        CHistoryDatabase reader;
        ASSERT_TRUE(reader.Open(Path()));
        ASSERT_EQ(HistoryReader::ListRuns(reader).size(), 1u);
        // The stored status is still 0 in all the cases. The reader works out "interrupted" from
        // the lock when it lists the runs and leaves the row alone.
        EXPECT_EQ(HistoryReader::ListRuns(reader)[0].status, c.status);
        // The next recording, here or in another data folder sharing the file, marks only a dead run.
        CHistoryDatabase recording;
        ASSERT_TRUE(recording.Open(Path(), CHistoryDatabase::EUse::kRecording));
        // The function answers true while the process holds the lock the run was recorded with,
        // and such a run is left as it is. For the others the new status is written, so the row
        // itself now agrees with what the reader reported.
        ASSERT_TRUE(recording.MarkUnfinishedRunsInterrupted(
            [](qint64 pid, const QString& lockPath) { return CDataFolderLock::IsHeldBy(lockPath, pid); }));
        EXPECT_EQ(QueryNumber(recording.Handle(), "SELECT status FROM runs"), int(c.status));
    }
}
