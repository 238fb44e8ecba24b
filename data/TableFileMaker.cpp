#include "data/TableFileMaker.h"

#include "data/Archive.h"
#include "data/GenericTableData.h"

#include <algorithm>
#include <utility>

namespace {
// Rows written before the size of the whole file is guessed from them.
constexpr int kSampleRows = 1000;
}

CTableFileMaker::CTableFileMaker(CGenericTableData& table) : m_table(table)
{
    Begin();
}

CTableFileMaker::~CTableFileMaker() = default;

void CTableFileMaker::Begin()
{
    m_archive.reset();
    m_buffer.close();
    m_bytes = QByteArray();
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::WriteOnly);
    m_archive = std::make_unique<CArchive>(m_buffer, CArchive::kStore, QString());
    m_layout = m_table.LayoutGeneration();
    m_columns = m_table.GetColumnCount();
    m_rows = m_table.GetRowCount();
    m_next = 0;
    m_complete = false;
    m_table.StoreHead(*m_archive, m_rows);
}

bool CTableFileMaker::MakeMore(int rows)
{
    if (m_complete)
        return true;
    if (m_table.LayoutGeneration() != m_layout || m_table.GetColumnCount() != m_columns)
        Begin();
    const int last = std::min(m_rows, m_next + std::max(rows, 1));
    m_table.StoreRows(*m_archive, m_next, last);
    const bool sampled = m_next < kSampleRows && last >= kSampleRows;
    m_next = last;
    if (sampled && m_rows > last) {
        // Room for the whole file at once: a buffer grown step by step copies tens of
        // megabytes each time it moves.
        m_archive->Flush();
        const double perRow = double(m_bytes.size()) / last;
        m_bytes.reserve(qsizetype(perRow * m_rows * 1.1) + 4096);
    }
    if (m_next == m_rows) {
        m_archive->Flush();   // a buffer in memory takes every byte
        m_complete = true;
    }
    return m_complete;
}

QByteArray CTableFileMaker::TakeBytes()
{
    m_archive.reset();
    m_buffer.close();
    return std::exchange(m_bytes, QByteArray());
}
