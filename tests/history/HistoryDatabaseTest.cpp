#include "history/HistoryDatabase.h"
#include "history/HistoryReader.h"
#include "tests/history/HistoryTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
class HistoryDatabaseTest : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("history.sqlite")); }
    QStringList KeptAside() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("history.sqlite.damaged-*")}, QDir::Files);
    }
    QTemporaryDir dir;
};

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
}

TEST_F(HistoryDatabaseTest, ANewFileGetsTheSchemaInWalWithForeignKeys)
{
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path())) << db.Problem().toStdString();
    EXPECT_EQ(db.UserVersion(), CHistoryDatabase::kSchemaVersion);
    EXPECT_EQ(QueryNumber(db.Handle(), "PRAGMA application_id"), CHistoryDatabase::kApplicationId);
    EXPECT_EQ(QueryText(db.Handle(), "PRAGMA journal_mode"), QStringLiteral("wal"));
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
        ASSERT_TRUE(CHistoryDatabase::MigrateTo(raw, 1));
        ASSERT_EQ(sqlite3_exec(raw,
                               "INSERT INTO runs(seed, started, language, country, sources, letters, modifiers,"
                               " status) VALUES('red shoes', 1, 'en:English', 'US', 'Google', 'a-z', '', 1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    CHistoryDatabase db;
    ASSERT_TRUE(db.Open(Path())) << db.Problem().toStdString();
    EXPECT_EQ(db.UserVersion(), 2);
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM sqlite_schema WHERE name = 'observations_keyword'"), 1);
    const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].seed, QStringLiteral("red shoes"));
    EXPECT_TRUE(KeptAside().isEmpty());
}

TEST_F(HistoryDatabaseTest, AFileOfANewerVersionIsLeftAlone)
{
    {
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path()));
        ASSERT_TRUE(db.Exec("PRAGMA user_version = 99"));
    }
    const QByteArray before = FileBytes(Path());
    CHistoryDatabase db;
    EXPECT_FALSE(db.Open(Path()));
    EXPECT_TRUE(db.Problem().contains(QStringLiteral("newer"))) << db.Problem().toStdString();
    EXPECT_TRUE(KeptAside().isEmpty());
    EXPECT_EQ(FileBytes(Path()), before);
}

TEST_F(HistoryDatabaseTest, ADamagedOrForeignFileIsKeptAsideOnceAndANewOneStarted)
{
    // A real history whose pages are overwritten in the middle.
    QByteArray damaged;
    {
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path()));
        ASSERT_TRUE(db.Exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE"));
        ASSERT_TRUE(db.Exec("BEGIN"));
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO keywords(text) VALUES('keyword %1')").arg(i).toUtf8().constData()));
        ASSERT_TRUE(db.Exec("COMMIT"));
    }
    damaged = FileBytes(Path());
    ASSERT_GT(damaged.size(), 3 * 4096);
    for (qsizetype i = 4096 + 100; i < damaged.size() - 100; i += 7)
        damaged[i] = char(0xA5);
    QFile::remove(Path());

    const struct {
        const char* name;
        QByteArray bytes;
        bool thorough;
    } cases[] = {
        {"not a database", QByteArray("this is a shopping list, not a history\n").repeated(200), false},
        {"an empty-looking header", QByteArray(4096, '\0') + QByteArray("SQLite"), false},
        {"damaged pages", damaged, true},
    };
    for (const auto& c : cases) {
        for (const QString& f : KeptAside())
            QFile::remove(dir.filePath(f));
        QFile::remove(Path());
        ASSERT_TRUE(WriteBytes(Path(), c.bytes)) << c.name;
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), c.thorough)) << c.name << ": " << db.Problem().toStdString();
        EXPECT_FALSE(db.Notice().isEmpty()) << c.name;
        ASSERT_EQ(KeptAside().size(), 1) << c.name;
        EXPECT_EQ(FileBytes(dir.filePath(KeptAside().first())), c.bytes) << c.name;
        EXPECT_EQ(db.UserVersion(), CHistoryDatabase::kSchemaVersion) << c.name;
        db.Close();
        // Said once: the next open finds the new file.
        CHistoryDatabase again;
        ASSERT_TRUE(again.Open(Path(), true)) << c.name;
        EXPECT_TRUE(again.Notice().isEmpty()) << c.name;
    }

    // A database of some other program.
    for (const QString& f : KeptAside())
        QFile::remove(dir.filePath(f));
    QFile::remove(Path());
    {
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
    ASSERT_TRUE(db.Exec(
        "INSERT INTO runs(id, seed, started, language, country, sources, letters, modifiers, status)"
        " VALUES(1, 's', 1000, 'en', 'US', 'Google', 'a-z', '', 1), (2, 's', 5000, 'en', 'US', 'Google', 'a-z', '', 1);"
        "INSERT INTO queries VALUES(1, 's'), (2, 's a');"
        "INSERT INTO keywords VALUES(1, 'old only'), (2, 'both');"
        "INSERT INTO lookups VALUES(1, 1, 'Google', 1, 0), (2, 2, 'Google', 2, 0);"
        "INSERT INTO observations VALUES(1, 1, 1), (1, 2, 2), (2, 1, 2);"));
    EXPECT_EQ(HistoryWriter::PruneBefore(db, 2000), 1);
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT group_concat(id) FROM runs"), 2);
    EXPECT_EQ(QueryText(db.Handle(), "SELECT group_concat(text) FROM keywords"), QStringLiteral("both"));
    EXPECT_EQ(QueryText(db.Handle(), "SELECT group_concat(text) FROM queries"), QStringLiteral("s a"));
    EXPECT_EQ(QueryNumber(db.Handle(), "SELECT count(*) FROM observations"), 1);
    EXPECT_EQ(QueryText(db.Handle(), "PRAGMA integrity_check"), QStringLiteral("ok"));
}
