#include "data/KeywordFilter.h"

#include "data/GenericTableData.h"
#include "http/AsciiCase.h"

#include <string_view>

namespace {
const QString kKeyword = QStringLiteral("Keyword");

std::u16string Folded(QStringView text)
{
    std::u16string folded(std::size_t(text.size()), u'\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[std::size_t(i)] = AsciiLowerChar(text[i].unicode());
    return folded;
}

template <typename TextOf>
std::vector<int> RowsPassing(int rows, const CKeywordFilter& filter, TextOf textOf)
{
    std::vector<int> shown;
    shown.reserve(std::size_t(rows));
    const bool all = !filter.IsActive();
    for (int r = 0; r < rows; ++r) {
        if (all || filter.Matches(textOf(r)))
            shown.push_back(r);
    }
    return shown;
}
}

CKeywordFilter::CKeywordFilter(const QString& text) : m_text(text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('/')) && trimmed.endsWith(QLatin1Char('/'))) {
        QRegularExpression expression(trimmed.mid(1, trimmed.size() - 2), QRegularExpression::CaseInsensitiveOption);
        if (!expression.isValid()) {
            m_error = expression.errorString();
            return;
        }
        // A million keywords go through it in one go.
        expression.optimize();
        m_expression = std::move(expression);
        m_active = true;
        return;
    }
    for (const QString& word : trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char('-'))) {
            if (word.size() > 1)  // a lone "-" excludes nothing
                m_excluded.push_back(Folded(QStringView(word).mid(1)));
        } else {
            m_required.push_back(Folded(word));
        }
    }
    m_active = !m_required.empty() || !m_excluded.empty();
}

bool CKeywordFilter::Matches(QStringView keyword) const
{
    if (!m_active)
        return true;
    if (m_expression)
        return m_expression->match(keyword).hasMatch();
    // One folded copy per keyword, reused: the words are then plain searches.
    thread_local std::u16string folded;
    folded.resize(std::size_t(keyword.size()));
    for (qsizetype i = 0; i < keyword.size(); ++i)
        folded[std::size_t(i)] = AsciiLowerChar(keyword[i].unicode());
    const std::u16string_view text(folded);
    for (const std::u16string& word : m_required) {
        if (text.find(word) == std::u16string_view::npos)
            return false;
    }
    for (const std::u16string& word : m_excluded) {
        if (text.find(word) != std::u16string_view::npos)
            return false;
    }
    return true;
}

std::vector<int> FilteredRows(const CGenericTableData& table, const CKeywordFilter& filter)
{
    const int column = table.FindHeading(kKeyword);
    return RowsPassing(table.GetRowCount(), filter, [&](int r) {
        const CGenericData* cell = table.GetRow(r).CellAt(column);
        return cell && cell->Value().Type() == VT_BSTR ? cell->Value().TextView() : QStringView();
    });
}

std::vector<int> FilteredRows(const QStringList& keywords, const CKeywordFilter& filter)
{
    return RowsPassing(int(keywords.size()), filter, [&](int r) { return QStringView(keywords[r]); });
}
