// The run history as a damaged disk or a hostile user could leave it: whatever the bytes,
// history, diff and the History tab's reads either refuse the file with a message or read
// it, and never write it (the file keeps its bytes, here or where it was kept aside).
#include "history/HistoryDatabase.h"
#include "history/HistoryReader.h"
#include "insight/RunChanges.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>


namespace {
// One folder for the whole run, removed at its end.
QString Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quenbrook-fuzz-history-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir.path();
}

void RemoveAll(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString folder = Folder();
    RemoveAll(folder);
    const QString path = folder + QStringLiteral("/history.sqlite");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }
    {
        CHistoryDatabase db;
        if (db.Open(path)) {
            const std::vector<SRunRecord> runs = HistoryReader::ListRuns(db);
            int read = 0;
            for (const SRunRecord& run : runs) {
                if (!db.IsOpen() || ++read > 4)
                    break;
                HistoryReader::ReadRun(db, run.id);
                HistoryReader::ReadSourceCounts(db, run.id);
                const std::vector<SRunRow> rows = HistoryReader::ReadRunRows(db, run.id);
                if (!rows.empty())
                    HistoryReader::ReadTimeline(db, run.id, rows.front().keyword);
                if (const std::optional<qint64> previous = HistoryReader::PreviousComparableRun(db, run.id))
                    ChangesBetween(db, *previous, run.id);
                ChangesSincePrevious(db, run.id);
            }
            db.ReadProblem();
        }
    }
    // Read-only: the bytes are where they were, or kept aside whole.
    QStringList kept = QDir(folder).entryList({QStringLiteral("history.sqlite.damaged-*")}, QDir::Files);
    const QString now = kept.isEmpty() ? path : folder + QLatin1Char('/') + kept.first();
    if (Bytes(now) != bytes)
        std::abort();
    RemoveAll(folder);
    return 0;
}
