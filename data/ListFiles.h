#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class CArchive;
class CGenericTableData;
class CMessageSink;

// The two files that carry the user's work from one run to the next, in the
// data folder: the results table and the My Keywords list.
inline const QString kResultsFileName = QStringLiteral("kwsuggestions.bin");
inline const QString kMyKeywordsFileName = QStringLiteral("mykeywords.bin");

// $XDG_DATA_HOME/<product name>/ (ending in "/"), created when missing; empty
// when there is no such folder and it cannot be made (problem then says why).
QString GetDataFolder(QString* problem = nullptr);

// Writes the table to path. The file is replaced only once everything is
// written: a failed save leaves the previous file as it was, says so (path and
// reason) through the sink and returns false.
bool SaveTableFile(const QString& path, CGenericTableData& table, CMessageSink* sink);
// Reads the table from path; false, changing nothing, when the file cannot be
// opened. Damage in the file is reported through the sink, what was read
// before it stays, and the table's file path becomes path.
// With maxRows, only the first maxRows rows are read.
bool LoadTableFile(const QString& path, CGenericTableData& table, CMessageSink* sink,
                   std::optional<std::uint32_t> maxRows = std::nullopt);
// The same on a file of the data folder; false, doing nothing, without one (a
// save then says through the sink why the folder could not be made).
bool SaveTableToDataFolder(const QString& fileName, CGenericTableData& table, CMessageSink* sink);
bool LoadTableFromDataFolder(const QString& fileName, CGenericTableData& table, CMessageSink* sink,
                             std::optional<std::uint32_t> maxRows = std::nullopt);
// The path of a file of the data folder; empty without a data folder.
QString DataFolderFilePath(const QString& fileName);
// Saves to the file the table was loaded from, or else to defaultName in the data folder.
bool SaveTable(CGenericTableData& table, const QString& defaultName, CMessageSink* sink);
// Where SaveTable writes; empty, with the reason told to the sink, without a data folder.
QString TableSavePath(const CGenericTableData& table, const QString& defaultName, CMessageSink* sink);
// The bytes SaveTableFile writes, made in memory (to write them elsewhere, or later).
QByteArray TableFileBytes(CGenericTableData& table);

// Writes or reads a keyword list (a DWORD count, then each keyword as a
// text). Reading empties the list first, keeps what it read before damage and
// returns false if anything could not be read.
bool SerializeKeywordList(QStringList& list, CArchive& ar);
// The My Keywords file of the data folder. Loading is silent: a missing or
// damaged file gives what could be read. Saving reports a failure through
// the sink, leaving the previous file as it was.
bool LoadKeywordList(const QString& fileName, QStringList& list);
bool SaveKeywordList(const QString& fileName, const QStringList& list, CMessageSink* sink);
// The same to any path (a place the user chose when the data folder cannot be written).
bool SaveKeywordListFile(const QString& path, const QStringList& list, CMessageSink* sink);
