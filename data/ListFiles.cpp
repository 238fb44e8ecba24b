#include "data/ListFiles.h"

#include "data/Archive.h"
#include "data/BackgroundFileWriter.h"
#include "data/GenericTableData.h"
#include "data/MessageSink.h"
#include "text/VendorTexts.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <functional>

namespace {
void ReportWriteFailure(CMessageSink* sink, const QString& path, const QString& reason)
{
    if (sink)
        sink->ShowMessage(QStringLiteral("Could not write %1: %2").arg(path, reason));
}

// Writes into a new file beside path and renames it over path only when all
// of it was written, so a crash, a full disk or a failed write never leaves a
// damaged or empty list file behind.
bool WriteReplacing(const QString& path, CMessageSink* sink, const std::function<void(CArchive&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ReportWriteFailure(sink, path, file.errorString());
        return false;
    }
    {
        CBackgroundFileWriter writer(file);
        bool written = false;
        {
            CArchive ar(writer, CArchive::store, path);
            write(ar);
            written = ar.Flush();
        }
        if (!writer.Finish() || !written) {
            const QString reason = file.errorString();
            file.cancelWriting();
            ReportWriteFailure(sink, path, reason);
            return false;
        }
    }
    if (!file.commit()) {
        ReportWriteFailure(sink, path, file.errorString());
        return false;
    }
    return true;
}

QString DataFolderFile(const QString& fileName)
{
    const QString folder = GetDataFolder();
    return folder.isEmpty() ? QString() : folder + fileName;
}
}

QString GetDataFolder()
{
    static const QString product = ProductName();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    const QString folder = QDir(base).filePath(product);
    if (!QDir().mkpath(folder))
        return QString();
    return folder + u'/';
}

bool SaveTableFile(const QString& path, CGenericTableData& table, CMessageSink* sink)
{
    return WriteReplacing(path, sink, [&](CArchive& ar) { table.Serialize(ar); });
}

bool LoadTableFile(const QString& path, CGenericTableData& table, CMessageSink* sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    CArchive ar(file, CArchive::load, path, sink);
    try {
        table.Serialize(ar);
    } catch (const CArchiveException& e) {
        // The column names could not be read: start empty rather than with rows nobody can name.
        ar.ReportException(e);
        table.RemoveAllRows(true);
    }
    table.SetFilePath(path);
    return true;
}

bool SaveTableToDataFolder(const QString& fileName, CGenericTableData& table, CMessageSink* sink)
{
    const QString path = DataFolderFile(fileName);
    return !path.isEmpty() && SaveTableFile(path, table, sink);
}

bool LoadTableFromDataFolder(const QString& fileName, CGenericTableData& table, CMessageSink* sink)
{
    const QString path = DataFolderFile(fileName);
    return !path.isEmpty() && LoadTableFile(path, table, sink);
}

bool SaveTable(CGenericTableData& table, const QString& defaultName, CMessageSink* sink)
{
    if (!table.FilePath().isEmpty())
        return SaveTableFile(table.FilePath(), table, sink);
    return SaveTableToDataFolder(defaultName, table, sink);
}

bool SerializeKeywordList(QStringList& list, CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteDWord(std::uint32_t(list.size()));
        for (const QString& keyword : list)
            ar.WriteString(keyword);
        return true;
    }
    list.clear();
    std::uint32_t count = 0;
    try {
        count = ar.ReadDWord();
    } catch (const CArchiveException&) {
        return false;
    }
    list.reserve(qsizetype(ar.Plausible(count, 1)));
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            list.append(ar.ReadString());
        } catch (const CArchiveException&) {
            return false;
        }
    }
    return true;
}

bool LoadKeywordList(const QString& fileName, QStringList& list)
{
    const QString path = DataFolderFile(fileName);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    CArchive ar(file, CArchive::load, path);
    return SerializeKeywordList(list, ar);
}

bool SaveKeywordList(const QString& fileName, const QStringList& list, CMessageSink* sink)
{
    const QString path = DataFolderFile(fileName);
    if (path.isEmpty())
        return false;
    QStringList copy = list;
    return WriteReplacing(path, sink, [&](CArchive& ar) { SerializeKeywordList(copy, ar); });
}
