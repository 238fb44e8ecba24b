#pragma once
#include "data/Archive.h"
#include "data/GenericDataRow.h"
#include "data/GenericHeadings.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>

class CMessageSink;

// A table file read a row at a time, for a reader that uses each row once (printing
// a million rows then holds one of them, not the table). It reads what LoadTableFile
// reads, in the same way: damage is reported through the sink and ends the rows.
class CTableFileRows {
public:
    // An empty path, or a file that cannot be opened, gives no columns and no rows.
    CTableFileRows(const QString& path, CMessageSink* sink);
    CTableFileRows(const CTableFileRows&) = delete;
    CTableFileRows& operator=(const CTableFileRows&) = delete;

    // The column names; none when the file could not be opened or its names not be read.
    const CGenericHeadings& Headings() const { return m_headings; }
    // How many rows the file says it holds, bounded by what its size can hold: for reserving.
    std::size_t RowsExpected() const { return m_expected; }
    // Reads the next row into row, replacing its cells; false at the end of the rows.
    bool Next(CGenericDataRow& row);
    // Whether the rows ended at a null object, where a whole load keeps no row at all.
    bool EndedAtNull() const { return m_endedAtNull; }

private:
    CMessageSink* m_sink;
    QFile m_file;
    std::optional<CArchive> m_archive;
    CGenericHeadings m_headings;
    std::uint32_t m_count = 0;
    std::uint32_t m_read = 0;
    std::size_t m_expected = 0;
    bool m_endedAtNull = false;
};
