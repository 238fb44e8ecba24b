/*
 * Keeps the keywords in one string list where a row number is simply an index, so sorting
 * rearranges the list itself and whoever holds Keywords() sees the new order. Cell texts, row keys
 * and filtering read that list when asked. The base class learns the row count only through
 * RefreshItemCount, which SortKeywords also calls at its end.
 */
#include "controls/InputKeywordList.h"

#include "controls/WaitCursor.h"
#include "controls/XTHeaderCtrlEx.h"
#include "controls/XTKwListCtrl.h"
#include "data/GenericData.h"
#include "data/ResultColumns.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <vector>

CInputKeywordList::CInputKeywordList(QWidget* parent) : CXTListCtrlEx(parent)
{
    SetRowColors(CXTKwListCtrl::InitialOddRowColors(), CXTKwListCtrl::InitialEvenRowColors(),
                 CXTKwListCtrl::InitialSpecialRowColors());
}

bool CInputKeywordList::CreateList(QWidget* parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    AttachTable(nullptr);
    InsertColumn(0, QStringLiteral("#"), 100);
    InsertColumn(1, QString::fromLatin1(ResultColumns::kKeyword), 250);
    CXTHeaderCtrlEx* header = GetHeaderCtrl();
    header->SetMinColumnWidth(50);
    header->SetBoldFont();
    header->SetColumnFixed(0);
    header->SetFitting(true);
    header->FitColumns();
    ApplyColumnChoice();
    return true;
}

void CInputKeywordList::RefreshItemCount()
{
    // Capped before the cast, so that a larger list cannot turn into a negative count.
    SetItemCount(int(std::min<qsizetype>(m_keywords.size(), std::numeric_limits<int>::max())));
}

QString CInputKeywordList::GetCellText(int row, int column) const
{
    if (row < 0 || row >= m_keywords.size())
        return QString();
    if (column == 0)
        return QString::number(row + 1);
    if (column == 1) {
        const QString& keyword = m_keywords[row];
        // A keyword of 256 characters is shown whole; one of 257 is cut to 255.
        return keyword.size() > kMaxShownLength ? keyword.left(kCutLength) : keyword;
    }
    return QString();
}

std::vector<int> CInputKeywordList::RowsPassing(const CKeywordFilter& filter, QString* error) const
{
    return FilteredRows(m_keywords, filter, error);
}

int CInputKeywordList::WordCount(const QString& keyword)
{
    const QStringView text = QStringView(keyword).left(kMaxShownLength);
    if (text.isEmpty())
        return 0;
    int words = 1;
    // For "a  b " the space at 1 is skipped because another follows, the one at 2 counts, and the
    // last has nothing after it: 2 words.
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char(' ') && text[i + 1] != QLatin1Char(' '))
            ++words;
    }
    return words;
}

QString CInputKeywordList::RowKey(int row) const
{
    return m_keywords.value(row);
}

void CInputKeywordList::SortByColumn(int column, bool ascending)
{
    SetSortState(column, ascending);
    // A row number means another keyword afterwards, so the reordering runs inside the call that
    // carries the selection over.
    KeepSelectionThrough([&] { SortKeywords(column, ascending); });
}

void CInputKeywordList::SortKeywords(int column, bool ascending)
{
    if (column != 0) {
        CWaitCursor wait;
        std::sort(m_keywords.begin(), m_keywords.end(), [ascending](const QString& a, const QString& b) {
            const int order = CompareNoCase(a, b);
            return ascending ? order < 0 : order > 0;
        });
    } else {
        // Words are counted once per keyword instead of in each comparison. Keywords with equal
        // counts end up in no particular order.
        std::vector<std::pair<int, QString>> counted;
        counted.reserve(std::size_t(m_keywords.size()));
        for (const QString& keyword : m_keywords)
            counted.emplace_back(WordCount(keyword), keyword);
        std::sort(counted.begin(), counted.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : a.first > b.first;
        });
        for (qsizetype i = 0; i < m_keywords.size(); ++i)
            m_keywords[i] = std::move(counted[std::size_t(i)].second);
    }
    RefreshItemCount();
}
