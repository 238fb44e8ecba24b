#include "history/HistoryDatabase.h"

#include "data/ListFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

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
    // 4: each file names itself (the note of its state carries the name), and each run its
    // process and that process's data folder lock: a run whose lock is no longer held by
    // its process was cut short, whichever data folder a reader looks from.
    "CREATE TABLE file_identity(file_id TEXT NOT NULL);"
    "INSERT INTO file_identity VALUES(lower(hex(randomblob(16))));"
    "ALTER TABLE runs ADD COLUMN owner_pid INTEGER;"
    "ALTER TABLE runs ADD COLUMN owner_lock TEXT;",
};
static_assert(std::size(kMigrations) == CHistoryDatabase::kSchemaVersion);

enum { kUsable = 0, kDamaged = 1, kUnusable = 2 };

bool IsDamageCode(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// What went wrong on each connection since it was opened. A statement knows only
// its connection's handle, not the CHistoryDatabase that owns it.
struct STrouble {
    sqlite3* db = nullptr;
    bool damaged = false;
    QString firstError;
};
std::mutex g_troubleMutex;
std::vector<STrouble> g_trouble;

std::vector<STrouble>::iterator TroubleOf(sqlite3* db)
{
    return std::find_if(g_trouble.begin(), g_trouble.end(), [db](const STrouble& t) { return t.db == db; });
}

bool IsNotedDamaged(sqlite3* db)
{
    std::lock_guard lock(g_troubleMutex);
    const auto it = TroubleOf(db);
    return it != g_trouble.end() && it->damaged;
}

QString FirstErrorOf(sqlite3* db)
{
    std::lock_guard lock(g_troubleMutex);
    const auto it = TroubleOf(db);
    return it != g_trouble.end() ? it->firstError : QString();
}

void ForgetDamage(sqlite3* db)
{
    std::lock_guard lock(g_troubleMutex);
    g_trouble.erase(std::remove_if(g_trouble.begin(), g_trouble.end(), [db](const STrouble& t) { return t.db == db; }),
                    g_trouble.end());
}

// SQLite's own words for a failure: the connection's message while it still names it.
QString ErrorText(sqlite3* db, int code)
{
    if (db && (sqlite3_errcode(db) & 0xff) == (code & 0xff))
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(code));
}

// A failed step: kept for the reader's message; damage also means the file is no longer
// known to be as a clean close left it.
void NoteIfDamage(sqlite3* db, int code)
{
    if (!db || code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    {
        std::lock_guard lock(g_troubleMutex);
        auto it = TroubleOf(db);
        if (it == g_trouble.end()) {
            g_trouble.push_back({db, false, QString()});
            it = g_trouble.end() - 1;
        }
        if (it->firstError.isEmpty())
            it->firstError = ErrorText(db, code);
        if (!IsDamageCode(code) || it->damaged)
            return;
        it->damaged = true;
    }
    const char* file = sqlite3_db_filename(db, "main");
    if (file && *file && !sqlite3_db_readonly(db, "main"))
        QFile::remove(CHistoryDatabase::CleanCloseNotePath(QFile::decodeName(file)));
}

// The connections of this process, by file: SQLite's locks do not tell a process its own,
// and closing a descriptor of the file here would drop them.
std::mutex g_openMutex;
QHash<QString, int> g_openHere;

QString FileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool IsOpenHere(const QString& path)
{
    std::lock_guard lock(g_openMutex);
    return g_openHere.value(FileKey(path)) > 0;
}

// Every connection in WAL mode holds a shared lock on one byte of the shared-memory file
// (SQLite's "DMS" byte, 128) for as long as it is open.
bool OpenInAnotherProcess(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path + QStringLiteral("-shm")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 128;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Whether a connection other than the one about to be made may be using the file.
bool OthersHaveItOpen(const QString& path)
{
    return IsOpenHere(path) || OpenInAnotherProcess(path);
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

// The history file and its journal as they are now, as a note holds them.
// Not the journal's change time: SQLite run as root gives the journal its owner again at every
// open. A journal damaged in place ends SQLite's replay of it early; it is never read as pages.
struct SFilesState {
    QByteArray db;
    QByteArray wal;
    bool IsKnown() const { return !db.isEmpty() && db != "none" && !wal.isEmpty(); }
    bool operator==(const SFilesState&) const = default;
};

SFilesState FilesState(const QString& path)
{
    return {FileState(path, true), FileState(path + QStringLiteral("-wal"), false)};
}

// The note beside the file (history.sqlite.closed): "closed" at a clean close, "open" after
// each commit of the recording connection, "checkpointing" while it moves journal pages
// into the file; the file's identity (application id and file id), and both files' states.
struct SNote {
    QByteArray kind;
    SFilesState state;
};

constexpr const char* kNoteHead = "quenbrook history ";
constexpr const char* kNoteTail = " 2";

bool WriteNote(const QString& path, const char* kind, const QByteArray& identity)
{
    const SFilesState state = FilesState(path);
    if (!state.IsKnown())
        return false;
    const QByteArray text = kNoteHead + QByteArray(kind) + kNoteTail + "\nid " + identity + "\ndb " + state.db
        + "\nwal " + state.wal + '\n';
    // Rewritten in place, the file the recording open made: making a new one and renaming
    // it cost each harvest more than the rest of its close. A note cut short or lost in a crash
    // matches no file and only costs the next open its whole-file check (and a journal left
    // then is kept aside unread); so it is not synced either.
    const QByteArray note = QFile::encodeName(CHistoryDatabase::CleanCloseNotePath(path));
    const int file = ::open(note.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    bool ok = ::write(file, text.constData(), std::size_t(text.size())) == text.size();
    ok = ::close(file) == 0 && ok;
    if (!ok)
        ::unlink(note.constData());
    return ok;
}

// With the system's own calls: this is on the path of every quenbrook-cli harvest.
SNote ReadNote(const QString& path)
{
    SNote note;
    const int file
        = ::open(QFile::encodeName(CHistoryDatabase::CleanCloseNotePath(path)).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return note;
    char text[4096];
    const ssize_t size = ::read(file, text, sizeof text);
    ::close(file);
    if (size <= 0 || size == ssize_t(sizeof text))
        return note;
    const QList<QByteArray> lines = QByteArray(text, size).split('\n');
    if (lines.size() != 5 || !lines[0].startsWith(kNoteHead) || !lines[0].endsWith(kNoteTail)
        || !lines[2].startsWith("db ") || !lines[3].startsWith("wal "))
        return note;
    note.kind = lines[0].mid(qsizetype(std::strlen(kNoteHead)),
                             lines[0].size() - qsizetype(std::strlen(kNoteHead) + std::strlen(kNoteTail)));
    note.state = {lines[2].mid(3), lines[3].mid(4)};
    return note;
}

bool IsAsLeftAtCleanClose(const QString& path)
{
    const SNote note = ReadNote(path);
    return note.kind == "closed" && note.state.IsKnown() && note.state == FilesState(path);
}

// What a journal beside the file is to a connection about to open it.
enum class EJournal {
    kNone,      // none, or empty: nothing to replay
    kInUse,     // another connection has the file open: the journal is theirs
    kOwn,       // the file and the journal are as the file's last writer left them
    kStrange,   // anything else: replaying it could write another file's pages into this one
};

constexpr qint64 kWalHeaderSize = 32;

EJournal JournalOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &info) != 0
        || info.st_size < kWalHeaderSize)
        return EJournal::kNone;
    if (OthersHaveItOpen(path))
        return EJournal::kInUse;
    const SNote note = ReadNote(path);
    const SFilesState now = FilesState(path);
    if (!note.state.IsKnown() || !now.IsKnown())
        return EJournal::kStrange;
    if (note.state == now)
        return EJournal::kOwn;
    // Killed while moving the journal's pages into the file: the journal completes the file.
    if (note.kind == "checkpointing" && note.state.wal == now.wal)
        return EJournal::kOwn;
    return EJournal::kStrange;
}

QString AsideName(const QString& path, const QString& kind)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + kind + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + kind + QStringLiteral("%1-%2").arg(stamp).arg(n);
    return aside;
}

// The tables and columns a file of the version must have, against what it has: the first
// thing missing, or empty. Indexes only speed reads up; their loss is no damage.
QString SchemaProblem(sqlite3* db, int version)
{
    sqlite3* expected = nullptr;
    if (sqlite3_open_v2(":memory:", &expected, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK
        || !CHistoryDatabase::MigrateTo(expected, version)) {
        sqlite3_close(expected);
        return QString();
    }
    const auto columns = [](sqlite3* of, const QString& table) {
        QStringList names;
        // A name of our own schema, not outside input.
        CStatement s(of, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8().constData());
        while (s.Step())
            names.append(s.Text(1));
        return names;
    };
    QString problem;
    // Its statements are finalised before the connection closes, or it would stay open.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closeLast(expected, sqlite3_close_v2);
    CStatement tables(expected, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (problem.isEmpty() && tables.Step()) {
        const QString table = tables.Text(0);
        CStatement has(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
        if (!has.Bind(1, table).Step() || has.Int(0) == 0) {
            problem = has.Failed() ? QString() : QStringLiteral("its table \"%1\" is missing").arg(table);
            break;
        }
        const QStringList present = columns(db, table);
        for (const QString& column : columns(expected, table))
            if (!present.contains(column)) {
                problem = QStringLiteral("its table \"%1\" has no column \"%2\"").arg(table, column);
                break;
            }
    }
    return problem;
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
    case ERunStatus::kIncomplete: return QStringLiteral("incomplete");
    case ERunStatus::kFailed: return QStringLiteral("failed");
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

void CHistoryDatabase::Forget()
{
    if (!m_db)
        return;
    ForgetDamage(m_db);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (std::exchange(m_registered, false)) {
        std::lock_guard lock(g_openMutex);
        if (--g_openHere[FileKey(m_path)] <= 0)
            g_openHere.remove(FileKey(m_path));
    }
}

void CHistoryDatabase::Close()
{
    if (!m_db)
        return;
    const bool damaged = SawDamage();
    if (!m_readOnly) {
        // The last connection to close folds the journal into the file and empties it;
        // an empty journal is kept for the next open, which spares quenbrook-cli making
        // and removing one per harvest, and holds nothing to replay into another file.
        int keepJournal = 1;
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepJournal);
        Exec("PRAGMA journal_size_limit = 0");
    }
    Forget();
    if (std::exchange(m_noteCleanClose, false) && !damaged)
        WriteNote(m_path, "closed", m_identity);
}

bool CHistoryDatabase::SawDamage() const
{
    return m_db && IsNotedDamaged(m_db);
}

bool CHistoryDatabase::NoteCleanClose(const QString& path)
{
    return WriteNote(path, "closed", QByteArrayLiteral("unknown"));
}

bool CHistoryDatabase::NoteCommitted(bool checkpointing)
{
    return m_noteCleanClose && WriteNote(m_path, checkpointing ? "checkpointing" : "open", m_identity);
}

void CHistoryDatabase::Committed()
{
    if (!m_noteCleanClose)
        return;
    // SQLite's own default for its automatic checkpoint.
    constexpr int kCheckpointFrames = 1000;
    if (m_walFrames >= kCheckpointFrames) {
        NoteCommitted(true);
        Exec("PRAGMA wal_checkpoint(PASSIVE)");
        m_walFrames = 0;
    }
    NoteCommitted(false);
}

QString CHistoryDatabase::LastError() const
{
    if (!m_db)
        return m_problem;
    if (sqlite3_errcode(m_db) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    // The failure was met by a statement since finished: its own words, never "not an error".
    const QString first = FirstErrorOf(m_db);
    return first.isEmpty() ? QStringLiteral("unknown error") : first;
}

QString CHistoryDatabase::ReadProblem()
{
    if (!m_db)
        return QString();
    const QString error = FirstErrorOf(m_db);
    if (error.isEmpty())
        return QString();
    if (!IsNotedDamaged(m_db))
        return QStringLiteral("the run history %1 could not be read: %2").arg(m_path, error);
    Forget();
    if (m_othersOpen || !MoveAside())
        return QStringLiteral("the run history is damaged: %1; it is left as %2 while another program has it open")
            .arg(error, m_path);
    return QStringLiteral("the run history is damaged: %1; it was kept as %2").arg(error, m_aside);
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

bool CHistoryDatabase::MigrateTo(sqlite3* db, int version, QString* why)
{
    const auto failed = [db, why] {
        // SQLite's words before the rollback replaces them.
        if (why)
            *why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    {
        CStatement current(db, "PRAGMA user_version");
        if (!current.Step())
            return false;
        if (current.Int(0) >= version)
            return true;
    }
    // Another process may be setting the file up at the same moment: read the version again under the lock.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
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
    return ok || failed();
}

int CHistoryDatabase::OpenAndCheck(const QString& path, bool thoroughCheck, EUse use)
{
    int rc = SQLITE_OK;
    if (m_readOnly) {
        // Where nobody else has the file open, no journal of it is live: the main file alone
        // is read (immutable), and the open leaves nothing beside it. A journal of the file's
        // own (a recording killed) is read, never folded into the file.
        const bool ownJournal = JournalOf(path) == EJournal::kOwn;
        m_othersOpen = OthersHaveItOpen(path);
        QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?mode=ro";
        if (!m_othersOpen && !ownJournal)
            uri += "&immutable=1";
        rc = sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    } else {
        // A connection is used by one thread at a time (the recorder's, or one read's worker):
        // SQLite need not lock it at every call.
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    // A handle of a connection closed before may be given again.
    ForgetDamage(m_db);
    if (rc != SQLITE_OK) {
        m_problem = ErrorText(m_db, rc);
        Forget();
        return IsDamageCode(rc) ? kDamaged : kUnusable;
    }
    {
        std::lock_guard lock(g_openMutex);
        ++g_openHere[FileKey(path)];
        m_registered = true;
    }
    // The window records while quenbrook-cli reads: a writer of the other kind waits a little, never fails at once.
    sqlite3_busy_timeout(m_db, m_readOnly ? 5000 : m_busyTimeoutMs);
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
            rc = sqlite3_extended_errcode(m_db);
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
    if (m_readOnly && empty) {
        // Made and never written (or by nothing of ours): an empty history, read as such.
        Forget();
        return OpenEmpty() ? kUsable : kUnusable;
    }
    m_version = int(version);
    // A damaged file is checked before anything is written to it, so that it is kept aside as it was.
    if (thoroughCheck) {
        m_checkedWholeFile = true;
        CStatement check(m_db, "PRAGMA quick_check(1)");
        if (!check.Step() || check.Text(0) != QLatin1String("ok")) {
            m_problem = check.Failed() ? LastError() : QStringLiteral("its pages do not hold together (%1)").arg(check.Text(0));
            return kDamaged;
        }
    }
    // Its tables and columns too; a file as its last clean close left it had them then.
    if (!empty && thoroughCheck) {
        const QString schema = SchemaProblem(m_db, int(version));
        if (!schema.isEmpty()) {
            m_problem = schema;
            return kDamaged;
        }
    }
    if (m_readOnly)
        return kUsable;
    // WAL: readers (quenbrook-cli history, diff) never block the run being recorded.
    if (!Exec("PRAGMA journal_mode = WAL")) {
        rc = sqlite3_extended_errcode(m_db);
        m_problem = LastError();
        return IsDamageCode(rc) ? kDamaged : kUnusable;
    }
    Exec("PRAGMA foreign_keys = ON");
    Exec("PRAGMA synchronous = NORMAL");
    if (use == EUse::kRecording) {
        // The recorder moves the journal's pages into the file itself, between notes of the
        // files' state, so that a kill never leaves a file half-filled that the journal would not
        // match (a hook of its own replaces SQLite's automatic checkpoint).
        m_walFrames = 0;
        sqlite3_wal_hook(
            m_db,
            [](void* frames, sqlite3*, const char*, int count) {
                *static_cast<int*>(frames) = count;
                return SQLITE_OK;
            },
            &m_walFrames);
    }
    if (version < kSchemaVersion) {
        QString why;
        if (!MigrateTo(m_db, kSchemaVersion, &why)) {
            rc = sqlite3_extended_errcode(m_db);
            m_problem = QStringLiteral("its tables could not be set up: ") + why;
            return IsDamageCode(rc) ? kDamaged : kUnusable;
        }
        m_version = kSchemaVersion;
    }
    CStatement id(m_db, "SELECT file_id FROM file_identity");
    m_identity = QByteArray::number(kApplicationId) + ' ' + (id.Step() ? id.Text(0).toLatin1() : QByteArrayLiteral("unknown"));
    return kUsable;
}

bool CHistoryDatabase::OpenEmpty()
{
    // A history in memory with the schema: every read finds nothing, and nothing is made on disk.
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK
        || !MigrateTo(m_db, kSchemaVersion)) {
        m_problem = LastError();
        Forget();
        return false;
    }
    ForgetDamage(m_db);
    m_version = kSchemaVersion;
    return true;
}

bool CHistoryDatabase::MoveAside()
{
    // Closed without a note: nothing of this file is to be trusted.
    Forget();
    QFile::remove(CleanCloseNotePath(m_path));
    m_aside = AsideName(m_path, QStringLiteral(".damaged-"));
    if (!QFile::rename(m_path, m_aside))
        return false;
    // The journal belongs to the file kept aside, when it holds anything.
    const QString journal = m_path + QStringLiteral("-wal");
    if (QFileInfo(journal).size() > 0)
        QFile::rename(journal, m_aside + QStringLiteral("-wal"));
    else if (!m_readOnly)
        QFile::remove(journal);
    QFile::remove(m_path + QStringLiteral("-shm"));
    return true;
}

bool CHistoryDatabase::SetStrangeJournalAside(const QString& path)
{
    if (JournalOf(path) != EJournal::kStrange)
        return true;
    const QString journal = path + QStringLiteral("-wal");
    const QString aside = AsideName(journal, QStringLiteral(".foreign-"));
    if (!QFile::rename(journal, aside)) {
        m_problem = QStringLiteral("the journal %1 is not the run history's own and could not be moved aside").arg(journal);
        return false;
    }
    // What SQLite keeps of the journal in memory goes with it.
    QFile::remove(path + QStringLiteral("-shm"));
    m_notice = QStringLiteral("The journal beside the run history %1 is not its own (the file or the journal changed "
                              "since they were last written together); it was not read and is kept as %2")
                   .arg(path, aside);
    return true;
}

bool CHistoryDatabase::Open(const QString& path, EUse use)
{
    Close();
    m_path = path;
    m_problem.clear();
    m_notice.clear();
    m_aside.clear();
    m_checkedWholeFile = false;
    m_readOnly = use == EUse::kReading;
    m_othersOpen = false;
    m_version = 0;
    m_identity = QByteArrayLiteral("unknown");
    if (path.isEmpty()) {
        m_problem = QStringLiteral("there is no data folder");
        return false;
    }
    if (m_readOnly && !QFileInfo::exists(path))
        return OpenEmpty();
    // Before SQLite sees the file: it would replay any journal beside it.
    if (!SetStrangeJournalAside(path)) {
        m_problem = QStringLiteral("the run history %1 cannot be used: %2").arg(path, m_problem);
        return false;
    }
    // A reader checks the whole file unless it is as its last clean close left it; so does the recorder.
    const bool thoroughCheck = use != EUse::kWriting && !IsAsLeftAtCleanClose(path);
    int state = OpenAndCheck(path, thoroughCheck, use);
    if (state == kDamaged && m_readOnly) {
        const QString why = m_problem;
        const bool othersOpen = m_othersOpen;
        if (othersOpen || !MoveAside())
            m_problem = QStringLiteral("the run history is damaged: %1; it is left as %2 while another program has it open")
                            .arg(why, path);
        else
            m_problem = QStringLiteral("the run history is damaged: %1; it was kept as %2").arg(why, m_aside);
        Forget();
        return false;
    }
    if (state == kDamaged) {
        if (!MoveAside()) {
            m_problem = QStringLiteral("the run history %1 is damaged and could not be moved aside").arg(path);
            Forget();
            return false;
        }
        const QString notice = QStringLiteral("The run history %1 could not be used (%2); it is kept as %3 and a new one was started")
                                   .arg(m_path, m_problem, m_aside);
        m_notice = m_notice.isEmpty() ? notice : m_notice + QStringLiteral("; ") + notice;
        state = OpenAndCheck(path, thoroughCheck, use);
    }
    if (state != kUsable) {
        m_problem = QStringLiteral("the run history %1 cannot be used: %2").arg(path, m_problem);
        Forget();
        return false;
    }
    m_noteCleanClose = use == EUse::kRecording;
    // Until this connection's clean close the file is in use; a kill -9 leaves this note, which
    // its journal matches only while both are as its last commit left them.
    if (m_noteCleanClose)
        NoteCommitted();
    return true;
}

bool CHistoryDatabase::MarkUnfinishedRunsInterrupted(const std::function<bool(qint64 pid, const QString& lock)>& isLive)
{
    std::vector<qint64> dead;
    {
        CStatement s(m_db, "SELECT id, owner_pid, owner_lock FROM runs WHERE status = 0");
        while (s.Step())
            if (!isLive || s.IsNull(1) || !isLive(s.Int(1), s.Text(2)))
                dead.push_back(s.Int(0));
        if (s.Failed())
            return false;
    }
    CStatement mark(m_db, "UPDATE runs SET status = ?2 WHERE id = ?1 AND status = 0");
    for (const qint64 id : dead) {
        mark.Bind(1, id).Bind(2, int(ERunStatus::kInterrupted));
        if (!mark.Run())
            return false;
        mark.Reset();
    }
    // Each mark was a commit of its own: the note follows it, or a kill now would leave a journal that matches none.
    if (!dead.empty())
        Committed();
    return true;
}
