#include "data/TableFileRows.h"

#include "data/ArchiveClasses.h"

#include <climits>

CTableFileRows::CTableFileRows(const QString& path, CMessageSink* sink) : m_sink(sink), m_file(path)
{
    if (path.isEmpty() || !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    m_archive.emplace(m_file, CArchive::kLoad, path, sink);
    try {
        m_headings.Serialize(*m_archive);
    } catch (const CArchiveException& e) {
        // As a whole load: without the column names no row is read.
        m_archive->ReportException(e);
        m_headings.RemoveAll();
        m_archive.reset();
        return;
    }
    try {
        m_count = m_archive->ReadDWord();
        m_expected = m_archive->Plausible(m_count, 6);   // a tag and a cell count at least per row
    } catch (const CArchiveException& e) {
        m_archive->ReportException(e);
    }
}

bool CTableFileRows::Next(CGenericDataRow& row)
{
    // A whole load stops at INT_MAX rows too: a row index is an int.
    if (!m_archive || m_read >= m_count || m_read >= std::uint32_t(INT_MAX))
        return false;
    try {
        if (!m_archive->ReadObjectTag(kGenericDataRowClass)) {
            m_endedAtNull = true;
            m_archive.reset();
            return false;
        }
    } catch (const CArchiveException& e) {
        m_archive->ReportException(e);
        m_archive.reset();
        return false;
    }
    row.Serialize(*m_archive);
    ++m_read;
    return true;
}
