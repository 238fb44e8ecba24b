#include "data/KeywordFilter.h"

#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {
const QString kKeyword = QString::fromLatin1(ResultColumns::kKeyword);

std::u16string Folded(QStringView text)
{
    std::u16string folded(std::size_t(text.size()), u'\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[std::size_t(i)] = AsciiLowerChar(text[i].unicode());
    return folded;
}

// Whether text holds word (folded already) at the start of one of its words, A to Z
// folded, without a copy of text: "tea" finds "green tea" and "teapot", not "steam". A word
// that starts with a sign ("#tag", "+1") may start anywhere.
bool ContainsFolded(QStringView text, const std::u16string& word)
{
    const std::size_t m = word.size();
    const std::size_t n = std::size_t(text.size());
    if (m == 0)
        return true;
    const char16_t* t = text.utf16();
    const char16_t first = word[0];
    const bool atWordStart = QChar(first).isLetterOrNumber();
    for (std::size_t i = 0; i + m <= n; ++i) {
        if (AsciiLowerChar(t[i]) != first)
            continue;
        if (atWordStart && i > 0 && QChar(t[i - 1]).isLetterOrNumber())
            continue;
        std::size_t k = 1;
        while (k < m && AsciiLowerChar(t[i + k]) == word[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// Below this many rows one thread filters; above it the rows are shared out, so
// typing into the box of a list of a million rows stays quick.
constexpr int kRowsPerThread = 100000;

constexpr int kMatchLimit = 1000000;

std::vector<int> AllRows(int rows)
{
    std::vector<int> all(std::size_t(std::max(0, rows)));
    for (int r = 0; r < rows; ++r)
        all[std::size_t(r)] = r;
    return all;
}

template <typename TextOf>
std::vector<int> RowsPassing(int rows, const CKeywordFilter& filter, TextOf textOf, QString* error)
{
    if (error)
        error->clear();
    std::vector<int> shown;
    if (!filter.IsActive())
        return AllRows(rows);
    // Set by the first keyword the expression cannot decide; the other threads then stop too.
    std::atomic<bool> tooComplex{false};
    const auto pass = [&](const CKeywordFilter& f, int from, int to, std::vector<int>& out) {
        for (int r = from; r < to && !tooComplex.load(std::memory_order_relaxed); ++r) {
            bool limit = false;
            if (f.Matches(textOf(r), &limit))
                out.push_back(r);
            if (limit)
                tooComplex = true;
        }
    };
    const auto result = [&](std::vector<int> rowsShown) {
        if (!tooComplex)
            return rowsShown;
        if (error)
            *error = kExpressionTooComplex;
        return AllRows(rows);
    };
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(1, rows / kRowsPerThread));
    if (threads <= 1) {
        pass(filter, 0, rows, shown);
        return result(std::move(shown));
    }
    std::vector<std::vector<int>> parts;
    parts.resize(std::size_t(threads));
    std::vector<std::thread> workers;
    const int chunk = (rows + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // A filter of its own: an expression is then never shared between threads.
            const CKeywordFilter own = CKeywordFilter(filter.Text()).RestrictedTo(filter.Keywords());
            pass(own, t * chunk, std::min(rows, (t + 1) * chunk), parts[std::size_t(t)]);
        });
    }
    pass(filter, 0, std::min(rows, chunk), parts[0]);
    for (std::thread& worker : workers)
        worker.join();
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    shown.reserve(total);
    for (const auto& part : parts)
        shown.insert(shown.end(), part.begin(), part.end());
    return result(std::move(shown));
}
}

CKeywordFilter::CKeywordFilter(const QString& text, bool latestRunOnly) : m_text(text), m_latestRunOnly(latestRunOnly)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('/')) && trimmed.endsWith(QLatin1Char('/'))) {
        // PCRE's own limit (ten million steps) lets one keyword take seconds; this one
        // stops catastrophic backtracking within a millisecond or so, far above what
        // any sensible expression needs on a keyword.
        QRegularExpression expression(QStringLiteral("(*LIMIT_MATCH=%1)").arg(kMatchLimit)
                                          + trimmed.mid(1, trimmed.size() - 2),
                                      QRegularExpression::CaseInsensitiveOption);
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
            if (word.size() > 1)   // a lone "-" excludes nothing
                m_excluded.push_back(Folded(QStringView(word).mid(1)));
        } else {
            m_required.push_back(Folded(word));
        }
    }
    m_active = !m_required.empty() || !m_excluded.empty();
}

CKeywordFilter CKeywordFilter::RestrictedTo(std::shared_ptr<const QSet<QString>> keywords) const
{
    CKeywordFilter restricted = CKeywordFilter(m_text, m_latestRunOnly);
    restricted.m_keywords = std::move(keywords);
    restricted.m_active = restricted.m_active || restricted.m_keywords;
    return restricted;
}

bool CKeywordFilter::Matches(QStringView keyword, bool* tooComplex) const
{
    if (!m_active)
        return true;
    if (m_keywords && !m_keywords->contains(keyword.toString()))
        return false;
    if (m_expression) {
        const QRegularExpressionMatch match = m_expression->match(keyword);
        // A match that ended in an error (the match limit) is not valid; no match is.
        if (!match.isValid()) {
            if (tooComplex)
                *tooComplex = true;
            return true;
        }
        return match.hasMatch();
    }
    for (const std::u16string& word : m_required) {
        if (!ContainsFolded(keyword, word))
            return false;
    }
    for (const std::u16string& word : m_excluded) {
        if (ContainsFolded(keyword, word))
            return false;
    }
    return true;
}

std::vector<int> FilteredRows(const CGenericTableData& table, const CKeywordFilter& filter, QString* error)
{
    const int column = table.FindHeading(kKeyword);
    std::vector<int> rows = RowsPassing(
        table.GetRowCount(), filter,
        [&](int r) { return KeywordTextOf(table, r, column); }, error);
    if (!filter.LatestRunOnly())
        return rows;
    // Every run stamps the rows it finds with its start, so the latest stamp marks its rows.
    const int seen = table.FindHeading(QString::fromLatin1(ResultColumns::kLastSeen));
    auto stampOf = [&](int r) { return RunStampOf(table, r, seen); };
    std::optional<double> latest;
    for (int r = 0, n = table.GetRowCount(); r < n; ++r)
        if (const std::optional<double> stamp = stampOf(r); stamp && (!latest || *stamp > *latest))
            latest = stamp;
    std::erase_if(rows, [&](int r) { return !latest || stampOf(r) != latest; });
    return rows;
}

QStringView KeywordTextOf(const CGenericTableData& table, int row, int keyword)
{
    const CGenericData* cell = table.GetRow(row).CellAt(keyword);
    return cell && cell->Value().Type() == VT_BSTR ? cell->Value().TextView() : QStringView();
}

std::optional<double> RunStampOf(const CGenericTableData& table, int row, int lastSeen)
{
    const CGenericData* cell = lastSeen >= 0 ? table.GetRow(row).CellAt(lastSeen) : nullptr;
    return cell && cell->Value().Type() == VT_DATE ? std::optional<double>(cell->Value().AsR8()) : std::nullopt;
}

std::vector<int> FilteredRows(const QStringList& keywords, const CKeywordFilter& filter, QString* error)
{
    return RowsPassing(int(keywords.size()), filter, [&](int r) { return QStringView(keywords[r]); }, error);
}

std::vector<int> FilteredRows(int rows, const std::function<QStringView(int)>& textOf, const CKeywordFilter& filter,
                              QString* error)
{
    return RowsPassing(rows, filter, textOf, error);
}
