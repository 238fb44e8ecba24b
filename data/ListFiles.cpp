/*
 * Stores and reloads tables and keyword lists as archive files, at a given path or in a per-user
 * data folder made on demand. Saves to disk all pass through WriteArchiveFile, which wraps the
 * device in a storing CArchive, lets a callback serialize into it and reports a failure to the
 * sink. Loads open the file directly and wrap it in a loading archive. The data folder variants
 * only resolve a name to a path and then hand over to the path variants, with an empty path
 * meaning that there is no folder.
 */
#include "data/ListFiles.h"

#include "data/Archive.h"
#include "data/GenericTableData.h"
#include "data/MessageSink.h"
#include "data/SafeWrite.h"
#include "text/VendorTexts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <functional>

namespace {
// Written through the safe path: a failed save leaves the previous file as it was.
bool WriteArchiveFile(const QString& path, CMessageSink* sink, const std::function<void(CArchive&)>& write)
{
    SWriteFailure failure;
    const bool written = WriteFileSafely(
        path,
        [&](QIODevice& device) {
            // The archive lives only inside this callback, and Flush's result becomes the
            // callback's, so WriteFileSafely learns whether the last bytes went out.
            CArchive ar(device, CArchive::kStore, path);
            write(ar);
            return ar.Flush();
        },
        &failure);
    if (!written && sink)
        sink->ShowMessage(failure.Message());
    return written;
}

// Calls without a sink, as the loads make, resolve the path silently; saves pass theirs on so that
// the user hears why the folder failed.
QString DataFolderFile(const QString& fileName, CMessageSink* sink = nullptr)
{
    QString problem;
    const QString folder = GetDataFolder(&problem);
    if (folder.isEmpty() && sink && !problem.isEmpty())
        sink->ShowMessage(QStringLiteral("Could not write %1: %2").arg(fileName, problem));
    return folder.isEmpty() ? QString() : folder + fileName;
}
}

QString GetDataFolder(QString* problem)
{
    static const QString product = ProductName();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    const QString folder = QDir(base).filePath(product);
    if (!QFileInfo(folder).isDir()) {
        std::error_code error;
        // The error_code overload reports a file system failure through error instead of throwing.
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
        // The folder is looked at again because only a real directory counts, even when no error
        // was given.
        if (error || !QFileInfo(folder).isDir()) {
            if (problem)
                *problem = QStringLiteral("cannot create the folder %1: %2")
                               .arg(QDir::toNativeSeparators(folder),
                                    error ? QString::fromStdString(error.message()) : QStringLiteral("not a folder"));
            return QString();
        }
    }
    // DataFolderFile appends the file name directly, so the slash must stay.
    return folder + u'/';
}

bool SaveTableFile(const QString& path, CGenericTableData& table, CMessageSink* sink)
{
    return WriteArchiveFile(path, sink, [&](CArchive& ar) { table.Serialize(ar); });
}

bool LoadTableFile(const QString& path, CGenericTableData& table, CMessageSink* sink,
                   std::optional<std::uint32_t> maxRows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    CArchive ar(file, CArchive::kLoad, path, sink);
    // An exception that gets here still ends in true: the result tells that the file was opened,
    // not that it was read whole.
    try {
        if (maxRows)
            table.LoadFirstRows(ar, *maxRows);
        else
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
    const QString path = DataFolderFile(fileName, sink);
    return !path.isEmpty() && SaveTableFile(path, table, sink);
}

bool LoadTableFromDataFolder(const QString& fileName, CGenericTableData& table, CMessageSink* sink,
                             std::optional<std::uint32_t> maxRows)
{
    const QString path = DataFolderFile(fileName);
    return !path.isEmpty() && LoadTableFile(path, table, sink, maxRows);
}

QString DataFolderFilePath(const QString& fileName)
{
    return DataFolderFile(fileName);
}

bool SaveTable(CGenericTableData& table, const QString& defaultName, CMessageSink* sink)
{
    // TableSavePath makes the same choice; change both together, or it names a place where the
    // table is not written.
    if (!table.FilePath().isEmpty())
        return SaveTableFile(table.FilePath(), table, sink);
    return SaveTableToDataFolder(defaultName, table, sink);
}

QString TableSavePath(const CGenericTableData& table, const QString& defaultName, CMessageSink* sink)
{
    return table.FilePath().isEmpty() ? DataFolderFile(defaultName, sink) : table.FilePath();
}

QByteArray TableFileBytes(CGenericTableData& table)
{
    // Declared before the archive that writes into it, so it is destroyed after it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(buffer, CArchive::kStore, QString());
    table.Serialize(ar);
    ar.Flush();   // a buffer in memory takes every byte
    return buffer.data();
}

bool SerializeKeywordList(QStringList& list, CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteDWord(std::uint32_t(list.size()));
        for (const QString& keyword : list)
            ar.WriteString(keyword);
        return true;
    }
    // Cleared before the count is read, so a failure there leaves an empty list rather than the
    // old keywords.
    list.clear();
    std::uint32_t count = 0;
    try {
        count = ar.ReadDWord();
    } catch (const CArchiveException&) {
        return false;
    }
    // The count comes from the file and may be damaged, so the reservation uses what Plausible
    // makes of it. The loop still runs to the full count: with a count of 5 and a third ReadString
    // that throws, two keywords stay and the result is false.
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

// When no path or file can be had, the list keeps its old content; once the file is open, it is
// replaced.
bool LoadKeywordList(const QString& fileName, QStringList& list)
{
    const QString path = DataFolderFile(fileName);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    CArchive ar(file, CArchive::kLoad, path);
    return SerializeKeywordList(list, ar);
}

bool SaveKeywordList(const QString& fileName, const QStringList& list, CMessageSink* sink)
{
    const QString path = DataFolderFile(fileName, sink);
    return !path.isEmpty() && SaveKeywordListFile(path, list, sink);
}

bool SaveKeywordListFile(const QString& path, const QStringList& list, CMessageSink* sink)
{
    // SerializeKeywordList serves both directions and so takes a non-const list; the copy gives it
    // one.
    QStringList copy = list;
    return WriteArchiveFile(path, sink, [&](CArchive& ar) { SerializeKeywordList(copy, ar); });
}
