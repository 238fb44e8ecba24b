#pragma once
#include <QString>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// How a run ended, as the history keeps it (the numbers are stored).
// kIncomplete: some of the run's lookups never reached the file, so it is no base to compare with.
// kFailed: every lookup of the run failed.
enum class ERunStatus { kRunning = 0, kDone = 1, kStopped = 2, kInterrupted = 3, kRefused = 4, kIncomplete = 5, kFailed = 6 };
// What became of one lookup (stored).
enum class ELookupOutcome { kAnswered = 0, kFailed = 1, kRefused = 2 };

// "done", "stopped", "interrupted", "refused", "incomplete", "failed" (and "running" for a run being recorded).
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
    static constexpr int kSchemaVersion = 4;
    static inline const QString kFileName = QStringLiteral("history.sqlite");

    CHistoryDatabase();
    ~CHistoryDatabase();
    CHistoryDatabase(const CHistoryDatabase&) = delete;
    CHistoryDatabase& operator=(const CHistoryDatabase&) = delete;

    // history.sqlite in the data folder; empty when there is no data folder.
    static QString DefaultPath(QString* problem = nullptr);

    // kReading: read-only (history, diff, the History tab); it never writes the file or
    //   replays a journal that is not the file's, reads every page unless the file is as
    //   its last clean close left it, and checks the schema. A missing file reads as an
    //   empty history; a damaged one fails the open (kept aside when nobody has it open).
    // kWriting: a plain read-write connection (pruning), creating or updating the file.
    // kRecording: the one connection of the process that records runs, opened off
    //   the window thread; it reads every page (PRAGMA quick_check) unless the file
    //   is as its last clean close left it, and notes the file's state after each of
    //   its commits and at its clean close.
    enum class EUse { kReading, kWriting, kRecording };

    // Opens the history at path (creating or updating it unless reading). False, with
    // Problem(), when it cannot be used at all. A journal that is not the file's is kept
    // aside unread; a damaged or foreign file is moved aside (when writing, a fresh one
    // takes its place); Notice() then says so (once: the next open finds the new file).
    bool Open(const QString& path, EUse use = EUse::kReading);
    void Close();
    // Whether the last Open read every page of the file.
    bool CheckedWholeFile() const { return m_checkedWholeFile; }
    // Whether SQLite has found the file damaged since it was opened.
    bool SawDamage() const;
    // Notes path (and its journal) as a recording connection leaves it at a clean close.
    static bool NoteCleanClose(const QString& path);
    // Notes the file and its journal as a commit of the recording connection left them:
    // the next open replays the journal only while both are still so. With
    // checkpointing, the file is about to take pages from the journal, so only the
    // journal need be as noted.
    bool NoteCommitted(bool checkpointing = false);
    // After each commit of the recording connection: moves the journal's pages into the file
    // once it has grown long, and notes the files' state.
    void Committed();
    // A statement of this connection failed since it was opened (a reader then reports
    // no result built on it): the message for the user, with the file kept aside when
    // it is damaged and nobody else has it open; empty when every statement succeeded.
    QString ReadProblem();
    // The schema version of the file as it was opened (a reader leaves an older file as it is).
    int OpenedVersion() const { return m_version; }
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
    // The runs left "running" by a process that is gone become interrupted: isLive tells
    // from a run's process and data folder lock whether it is still recording. Only the
    // process that records runs calls this, when it starts.
    bool MarkUnfinishedRunsInterrupted(const std::function<bool(qint64 pid, const QString& lock)>& isLive);
    // A new file at path, or the given file, brought to version `version` (for tests of the
    // migrations); why says what failed.
    static bool MigrateTo(sqlite3* db, int version, QString* why = nullptr);
    // How long the connection waits for another one's write lock in each try (recording only).
    void SetBusyTimeoutMs(int ms) { m_busyTimeoutMs = ms; }

private:
    // 0 usable, 1 damaged or foreign (to be moved aside), 2 unusable for another reason.
    int OpenAndCheck(const QString& path, bool thoroughCheck, EUse use);
    bool OpenEmpty();
    bool MoveAside();
    // Keeps a journal that is not the file's aside before SQLite could replay it.
    bool SetStrangeJournalAside(const QString& path);
    void Forget();

    sqlite3* m_db = nullptr;
    bool m_noteCleanClose = false;   // a recording connection opened and found sound
    bool m_checkedWholeFile = false;
    bool m_readOnly = false;
    bool m_othersOpen = false;   // as a reader found it: another connection had the file open
    bool m_registered = false;   // counted among this process's connections to the file
    int m_version = 0;
    int m_busyTimeoutMs = 5000;
    int m_walFrames = 0;         // in the journal after the last commit (recording only)
    QString m_aside;             // where the file was kept aside
    QByteArray m_identity;       // the note's line naming the file
    QString m_path;
    QString m_problem;
    QString m_notice;
};
