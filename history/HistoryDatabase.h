#pragma once
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// How a run ended, as the history keeps it (the numbers are stored).
enum class ERunStatus { kRunning = 0, kDone = 1, kStopped = 2, kInterrupted = 3, kRefused = 4 };
// What became of one lookup (stored).
enum class ELookupOutcome { kAnswered = 0, kFailed = 1, kRefused = 2 };

// "done", "stopped", "interrupted", "refused" (and "running" for a run being recorded).
QString RunStatusText(ERunStatus status);

// One prepared statement, finalised with its holder. A step that finds the
// file damaged is noted for its connection (see CHistoryDatabase::SawDamage).
class CStatement {
public:
    CStatement(sqlite3* db, const char* sql);
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    bool IsValid() const { return m_stmt != nullptr; }
    CStatement& Bind(int index, qint64 value);
    CStatement& Bind(int index, const QString& value);
    CStatement& BindNull(int index);
    // True while a row is there; false at the end or on an error (see Failed).
    bool Step();
    // Runs a statement that returns no rows; false on an error.
    bool Run();
    bool Failed() const { return m_failed; }
    void Reset();
    qint64 Int(int column) const;
    bool IsNull(int column) const;
    QString Text(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};

// One connection to the run history, used by one thread at a time. The file lives beside the results table
// (history.sqlite in the data folder); the schema carries our application id
// and a version, and an older file is brought up to date when it is opened.
// A file that is damaged or is no history of ours is kept aside under a new
// name and a fresh one takes its place, so that nothing else is lost.
//
// Reading every page to find damage takes longer the longer the history, so the
// recording connection does it only when the file is not known to be as it left
// it: its clean close notes the file's device, inode, size, modification and
// change times, and its journal's (if one is left) but for the change time,
// beside them (history.sqlite.closed); the next recording open reads every
// page unless both are still so. A kill -9, a copy or any write by another
// program leaves no note or changes those: the change time (ctime) moves with
// every write and no program can set it back, so a file damaged in place with
// its size and modification time restored is read whole too. Damage that
// changes no inode (the disk's own) is found by SQLite when a page is used: the
// connection notes it (SawDamage), the note of the clean close goes, and the
// next recording open reads the file whole and keeps it aside if it is damaged.
class CHistoryDatabase {
public:
    static constexpr int kApplicationId = 0x51424831;   // "QBH1"
    static constexpr int kSchemaVersion = 3;
    static inline const QString kFileName = QStringLiteral("history.sqlite");

    CHistoryDatabase();
    ~CHistoryDatabase();
    CHistoryDatabase(const CHistoryDatabase&) = delete;
    CHistoryDatabase& operator=(const CHistoryDatabase&) = delete;

    // history.sqlite in the data folder; empty when there is no data folder.
    static QString DefaultPath(QString* problem = nullptr);

    // kRecording: the one connection of the process that records runs, opened off
    // the window thread; it reads every page (PRAGMA quick_check) unless the file
    // is as its last clean close left it, and notes its own clean close.
    enum class EUse { kReading, kRecording };

    // Opens (creating or updating) the history at path. False, with Problem(),
    // when it cannot be used at all. A damaged or foreign file is moved aside
    // first; Notice() then says so (once: the next open finds the new file).
    bool Open(const QString& path, EUse use = EUse::kReading);
    void Close();
    // Whether the last Open read every page of the file.
    bool CheckedWholeFile() const { return m_checkedWholeFile; }
    // Whether SQLite has found the file damaged since it was opened.
    bool SawDamage() const;
    // Notes path (and its journal) as a recording connection leaves it at a clean close.
    static bool NoteCleanClose(const QString& path);
    static QString CleanCloseNotePath(const QString& path) { return path + QStringLiteral(".closed"); }
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }
    const QString& Path() const { return m_path; }
    const QString& Problem() const { return m_problem; }
    const QString& Notice() const { return m_notice; }
    // The last error of the connection, for messages.
    QString LastError() const;

    bool Exec(const char* sql);
    int UserVersion();
    // The runs left "running" by a process that is gone become interrupted;
    // only the process that records runs calls this, when it starts.
    bool MarkUnfinishedRunsInterrupted();
    // A new file at path, or the given file, brought to version `version` (for tests of the migrations).
    static bool MigrateTo(sqlite3* db, int version);

private:
    // 0 usable, 1 damaged or foreign (to be moved aside), 2 unusable for another reason.
    int OpenAndCheck(const QString& path, bool thoroughCheck);
    bool MoveAside();

    sqlite3* m_db = nullptr;
    bool m_noteCleanClose = false;   // a recording connection opened and found sound
    bool m_checkedWholeFile = false;
    QString m_path;
    QString m_problem;
    QString m_notice;
};
