#include "history/HistoryDatabase.h"

#include "data/ListFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One step per schema version: step i brings a file of version i to version i + 1.
const char* const kMigrations[] = {
    // 1: runs, what each source did in them, every lookup and what it listed.
    "CREATE TABLE runs(id INTEGER PRIMARY KEY, seed TEXT NOT NULL, started INTEGER NOT NULL, ended INTEGER,"
    " language TEXT NOT NULL, country TEXT NOT NULL, sources TEXT NOT NULL, letters TEXT NOT NULL,"
    " modifiers TEXT NOT NULL, status INTEGER NOT NULL, found INTEGER NOT NULL DEFAULT 0,"
    " new_count INTEGER, lost_count INTEGER);"
    "CREATE INDEX runs_seed ON runs(seed, language, country, id);"
    "CREATE TABLE run_sources(run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
    " source TEXT NOT NULL, asked INTEGER NOT NULL, answered INTEGER NOT NULL, failed INTEGER NOT NULL,"
    " refused INTEGER NOT NULL, PRIMARY KEY(run_id, source)) WITHOUT ROWID;"
    "CREATE TABLE queries(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);"
    "CREATE TABLE keywords(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);"
    "CREATE TABLE lookups(id INTEGER PRIMARY KEY, run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
    " source TEXT NOT NULL, query_id INTEGER NOT NULL REFERENCES queries(id), outcome INTEGER NOT NULL);"
    "CREATE INDEX lookups_run ON lookups(run_id);"
    "CREATE TABLE observations(lookup_id INTEGER NOT NULL REFERENCES lookups(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL, keyword_id INTEGER NOT NULL REFERENCES keywords(id),"
    " PRIMARY KEY(lookup_id, position)) WITHOUT ROWID;",
    // 2: a keyword's timeline, and pruning, find its observations without a scan.
    "CREATE INDEX observations_keyword ON observations(keyword_id);",
    // 3: that index had each run write one page of it per keyword listed again, most of what
    // recording a long-watched seed cost; the timeline goes through the seed's runs instead.
    "DROP INDEX observations_keyword;",
};
static_assert(std::size(kMigrations) == CHistoryDatabase::kSchemaVersion);

enum { kUsable = 0, kDamaged = 1, kUnusable = 2 };

bool IsDamageCode(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// The connections that have met damage since they were opened. A statement knows
// only its connection's handle, not the CHistoryDatabase that owns it.
std::mutex g_damagedMutex;
std::vector<sqlite3*> g_damaged;

bool IsNotedDamaged(sqlite3* db)
{
    std::lock_guard lock(g_damagedMutex);
    return std::find(g_damaged.cbegin(), g_damaged.cend(), db) != g_damaged.cend();
}

void ForgetDamage(sqlite3* db)
{
    std::lock_guard lock(g_damagedMutex);
    g_damaged.erase(std::remove(g_damaged.begin(), g_damaged.end(), db), g_damaged.end());
}

// A damage code from SQLite: the file is no longer known to be as a clean close left it.
void NoteIfDamage(sqlite3* db, int code)
{
    if (!db || !IsDamageCode(code))
        return;
    {
        std::lock_guard lock(g_damagedMutex);
        if (std::find(g_damaged.cbegin(), g_damaged.cend(), db) != g_damaged.cend())
            return;
        g_damaged.push_back(db);
    }
    const char* file = sqlite3_db_filename(db, "main");
    if (file && *file)
        QFile::remove(CHistoryDatabase::CleanCloseNotePath(QFile::decodeName(file)));
}

QByteArray TimeText(const timespec& time)
{
    return QByteArray::number(qlonglong(time.tv_sec)) + '.' + QByteArray::number(qlonglong(time.tv_nsec));
}

// What the inode says of a file; "none" when there is none, empty when it cannot be told.
QByteArray FileState(const QString& path, bool changeTime)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QByteArrayLiteral("none") : QByteArray();
    QByteArray state = QByteArray::number(qulonglong(info.st_dev)) + ' ' + QByteArray::number(qulonglong(info.st_ino))
        + ' ' + QByteArray::number(qlonglong(info.st_size)) + ' ' + TimeText(info.st_mtim);
    return changeTime ? state + ' ' + TimeText(info.st_ctim) : state;
}

// The history file and its journal as they are now, as the note of a clean close holds them.
// Not the journal's change time: SQLite run as root gives the journal its owner again at every
// open. A journal damaged in place ends SQLite's replay of it early; it is never read as pages.
QByteArray FilesState(const QString& path)
{
    const QByteArray db = FileState(path, true);
    const QByteArray wal = FileState(path + QStringLiteral("-wal"), false);
    if (db.isEmpty() || db == "none" || wal.isEmpty())
        return QByteArray();
    return "quenbrook history closed 1\n" + db + '\n' + wal + '\n';
}

// With the system's own calls: this is on the path of every quenbrook-cli harvest.
bool IsAsLeftAtCleanClose(const QString& path)
{
    const QByteArray state = FilesState(path);
    if (state.isEmpty())
        return false;
    const int note
        = ::open(QFile::encodeName(CHistoryDatabase::CleanCloseNotePath(path)).constData(), O_RDONLY | O_CLOEXEC);
    if (note < 0)
        return false;
    char text[4096];
    const ssize_t size = ::read(note, text, sizeof text);
    ::close(note);
    return size == state.size() && std::memcmp(text, state.constData(), std::size_t(size)) == 0;
}
}

QString RunStatusText(ERunStatus status)
{
    switch (status) {
    case ERunStatus::kRunning: return QStringLiteral("running");
    case ERunStatus::kDone: return QStringLiteral("done");
    case ERunStatus::kStopped: return QStringLiteral("stopped");
    case ERunStatus::kInterrupted: return QStringLiteral("interrupted");
    case ERunStatus::kRefused: return QStringLiteral("refused");
    }
    return QString();
}

CStatement::CStatement(sqlite3* db, const char* sql)
{
    const int rc = db ? sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK) {
        NoteIfDamage(db, rc);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_failed = true;
    }
}

CStatement::~CStatement()
{
    sqlite3_finalize(m_stmt);
}

CStatement& CStatement::Bind(int index, qint64 value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

CStatement& CStatement::Bind(int index, const QString& value)
{
    if (m_stmt) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

CStatement& CStatement::BindNull(int index)
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool CStatement::Step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_failed = true;
        NoteIfDamage(sqlite3_db_handle(m_stmt), rc);
    }
    return false;
}

bool CStatement::Run()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        m_failed = true;
        NoteIfDamage(sqlite3_db_handle(m_stmt), rc);
    }
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void CStatement::Reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

qint64 CStatement::Int(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

bool CStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString CStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

CHistoryDatabase::CHistoryDatabase() = default;

CHistoryDatabase::~CHistoryDatabase()
{
    Close();
}

QString CHistoryDatabase::DefaultPath(QString* problem)
{
    const QString folder = GetDataFolder(problem);
    return folder.isEmpty() ? QString() : folder + kFileName;
}

void CHistoryDatabase::Close()
{
    if (!m_db)
        return;
    const bool damaged = SawDamage();
    ForgetDamage(m_db);
    // The last connection to close folds the journal into the file and empties it;
    // an empty journal is kept for the next open, which spares quenbrook-cli making
    // and removing one per harvest, and holds nothing to replay into another file.
    int keepJournal = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepJournal);
    Exec("PRAGMA journal_size_limit = 0");
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (std::exchange(m_noteCleanClose, false) && !damaged)
        NoteCleanClose(m_path);
}

bool CHistoryDatabase::SawDamage() const
{
    return m_db && IsNotedDamaged(m_db);
}

bool CHistoryDatabase::NoteCleanClose(const QString& path)
{
    const QByteArray state = FilesState(path);
    if (state.isEmpty())
        return false;
    // Rewritten in place, the file the recording open emptied: making a new one and renaming
    // it cost each harvest more than the rest of its close. A note cut short or lost in a crash
    // matches no file and only costs the next open its whole-file check; so it is not synced either.
    const QByteArray note = QFile::encodeName(CleanCloseNotePath(path));
    const int file = ::open(note.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    bool ok = ::write(file, state.constData(), std::size_t(state.size())) == state.size();
    ok = ::close(file) == 0 && ok;
    if (!ok)
        ::unlink(note.constData());
    return ok;
}

QString CHistoryDatabase::LastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_problem;
}

bool CHistoryDatabase::Exec(const char* sql)
{
    if (!m_db)
        return false;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    NoteIfDamage(m_db, rc);
    return rc == SQLITE_OK;
}

int CHistoryDatabase::UserVersion()
{
    CStatement s(m_db, "PRAGMA user_version");
    return s.Step() ? int(s.Int(0)) : -1;
}

bool CHistoryDatabase::MigrateTo(sqlite3* db, int version)
{
    {
        CStatement current(db, "PRAGMA user_version");
        if (!current.Step())
            return false;
        if (current.Int(0) >= version)
            return true;
    }
    // Another process may be setting the file up at the same moment: read the version again under the lock.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    int from = -1;
    {
        CStatement current(db, "PRAGMA user_version");
        if (current.Step())
            from = int(current.Int(0));
    }
    bool ok = from >= 0;
    for (int v = from; ok && v < version; ++v)
        ok = sqlite3_exec(db, kMigrations[v], nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok && from < version) {
        const QByteArray stamp = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2;")
                                     .arg(kApplicationId)
                                     .arg(version)
                                     .toUtf8();
        ok = sqlite3_exec(db, stamp.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

int CHistoryDatabase::OpenAndCheck(const QString& path, bool thoroughCheck)
{
    const QByteArray name = QFile::encodeName(path);
    // A connection is used by one thread at a time (the recorder's, or one read's worker):
    // SQLite need not lock it at every call.
    int rc = sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // A handle of a connection closed before may be given again.
    ForgetDamage(m_db);
    if (rc != SQLITE_OK) {
        m_problem = LastError();
        Close();
        return IsDamageCode(rc) ? kDamaged : kUnusable;
    }
    // The window records while quenbrook-cli reads: a writer of the other kind waits a little, never fails at once.
    sqlite3_busy_timeout(m_db, 5000);
    qint64 appId = 0;
    qint64 version = 0;
    bool empty = true;
    {
        // Finished before the journal mode changes: a statement still open would keep the file in its old mode.
        // Plain pragmas: their table-valued forms set up a virtual table per connection, which costs
        // each quenbrook-cli harvest more than reading the header does.
        qint64 tables = 0;
        const auto read = [this](const char* sql, qint64& value) {
            CStatement s(m_db, sql);
            if (!s.Step())
                return false;
            value = s.Int(0);
            return true;
        };
        if (!read("SELECT count(*) FROM sqlite_schema", tables) || !read("PRAGMA application_id", appId)
            || !read("PRAGMA user_version", version)) {
            rc = sqlite3_errcode(m_db);
            m_problem = LastError();
            return IsDamageCode(rc) ? kDamaged : kUnusable;
        }
        empty = tables == 0;
    }
    if (!empty && appId != kApplicationId) {
        m_problem = QStringLiteral("it is no run history of Quenbrook");
        return kDamaged;
    }
    if (version > kSchemaVersion) {
        m_problem = QStringLiteral("it was written by a newer Quenbrook");
        return kUnusable;
    }
    // A damaged file is checked before anything is written to it, so that it is kept aside as it was.
    if (thoroughCheck) {
        m_checkedWholeFile = true;
        CStatement check(m_db, "PRAGMA quick_check(1)");
        if (!check.Step() || check.Text(0) != QLatin1String("ok")) {
            m_problem = QStringLiteral("it is damaged");
            return kDamaged;
        }
    }
    // WAL: readers (quenbrook-cli history, diff) never block the run being recorded.
    if (!Exec("PRAGMA journal_mode = WAL")) {
        rc = sqlite3_errcode(m_db);
        m_problem = LastError();
        return IsDamageCode(rc) ? kDamaged : kUnusable;
    }
    Exec("PRAGMA foreign_keys = ON");
    Exec("PRAGMA synchronous = NORMAL");
    if (version < kSchemaVersion && !MigrateTo(m_db, kSchemaVersion)) {
        rc = sqlite3_extended_errcode(m_db);
        m_problem = QStringLiteral("its tables could not be set up: ") + LastError();
        return IsDamageCode(rc) ? kDamaged : kUnusable;
    }
    return kUsable;
}

bool CHistoryDatabase::MoveAside()
{
    // Closed without a note: nothing of this file is to be trusted.
    ForgetDamage(m_db);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    QFile::remove(CleanCloseNotePath(m_path));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(m_path, aside))
        return false;
    // The journal belongs to the file kept aside, when it holds anything.
    const QString journal = m_path + QStringLiteral("-wal");
    if (QFileInfo(journal).size() > 0)
        QFile::rename(journal, aside + QStringLiteral("-wal"));
    else
        QFile::remove(journal);
    QFile::remove(m_path + QStringLiteral("-shm"));
    m_notice = QStringLiteral("The run history %1 could not be used (%2); it is kept as %3 and a new one was started")
                   .arg(m_path, m_problem, aside);
    return true;
}

bool CHistoryDatabase::Open(const QString& path, EUse use)
{
    Close();
    m_path = path;
    m_problem.clear();
    m_notice.clear();
    m_checkedWholeFile = false;
    if (path.isEmpty()) {
        m_problem = QStringLiteral("there is no data folder");
        return false;
    }
    bool thoroughCheck = false;
    if (use == EUse::kRecording) {
        thoroughCheck = !IsAsLeftAtCleanClose(path);
        // Until this connection's clean close the file is in use: a kill -9 leaves an empty note
        // behind, which matches no file. Emptied, not removed, so the close writes it again in place.
        ::truncate(QFile::encodeName(CleanCloseNotePath(path)).constData(), 0);
    }
    int state = OpenAndCheck(path, thoroughCheck);
    if (state == kDamaged) {
        if (!MoveAside()) {
            m_problem = QStringLiteral("the run history %1 is damaged and could not be moved aside").arg(path);
            Close();
            return false;
        }
        state = OpenAndCheck(path, thoroughCheck);
    }
    if (state != kUsable) {
        m_problem = QStringLiteral("the run history %1 cannot be used: %2").arg(path, m_problem);
        Close();
        return false;
    }
    m_noteCleanClose = use == EUse::kRecording;
    return true;
}

bool CHistoryDatabase::MarkUnfinishedRunsInterrupted()
{
    CStatement s(m_db, "UPDATE runs SET status = ?1 WHERE status = ?2");
    return s.Bind(1, int(ERunStatus::kInterrupted)).Bind(2, int(ERunStatus::kRunning)).Run();
}
