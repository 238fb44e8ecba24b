#pragma once
#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <memory>

class CArchive;
class CGenericTableData;

// The bytes of a table's file (what TableFileBytes makes) made some rows at a time, so
// that a million rows can be saved between the window's events. The file holds the rows
// the table had when it began; when rows move or go or a column comes meanwhile it
// begins again, and cells changed meanwhile are taken as they are when their row is
// reached. The file of a plain table (a pivoted table writes its text first); the table
// must outlive the maker.
class CTableFileMaker {
public:
    explicit CTableFileMaker(CGenericTableData& table);
    ~CTableFileMaker();
    CTableFileMaker(const CTableFileMaker&) = delete;
    CTableFileMaker& operator=(const CTableFileMaker&) = delete;

    // Writes at most rows more rows; true once the file is complete.
    bool MakeMore(int rows);
    bool IsComplete() const { return m_complete; }
    // The rows in the file so far and in all.
    int RowsMade() const { return m_next; }
    int RowCount() const { return m_rows; }
    // The complete file's bytes; the maker is spent.
    QByteArray TakeBytes();

private:
    void Begin();

    CGenericTableData& m_table;
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<CArchive> m_archive;
    std::uint64_t m_layout = 0;
    int m_columns = 0;
    int m_rows = 0;
    int m_next = 0;
    bool m_complete = false;
};
