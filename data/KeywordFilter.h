#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CGenericTableData;

// Which keywords a list shows while its filter box holds a text. Words
// separated by spaces must all appear in the keyword, each at the start of one
// of its words, and a word starting with "-" must not (letter case of A to Z ignored); a text between slashes is one
// regular expression, letter case ignored. An expression that does not compile
// filters nothing. The filter only chooses rows to show: it never changes the
// keywords.
class CKeywordFilter {
public:
    CKeywordFilter() = default;
    // latestRunOnly: besides, only the rows of a table that the latest run found (the
    // rows whose "Last Seen" is the table's latest).
    explicit CKeywordFilter(const QString& text, bool latestRunOnly = false);

    const QString& Text() const { return m_text; }
    bool LatestRunOnly() const { return m_latestRunOnly; }
    // True when some row may be left out: the text holds a word or a valid expression,
    // or only the latest run's rows are wanted.
    bool IsActive() const { return m_active || m_latestRunOnly; }
    // The same text and the same choice of runs.
    bool SameAs(const CKeywordFilter& other) const
    {
        return m_text == other.m_text && m_latestRunOnly == other.m_latestRunOnly;
    }
    // False for an expression that does not compile; ErrorText says why.
    bool IsValid() const { return m_error.isEmpty(); }
    const QString& ErrorText() const { return m_error; }

    // Whether the keyword passes the text (the choice of runs goes by the table's rows). An
    // expression that hits PCRE's match limit (one that backtracks without end, as
    // "/(a+)+$/" does) passes and sets tooComplex: the filter then says so instead of
    // dropping rows it could not decide.
    bool Matches(QStringView keyword, bool* tooComplex = nullptr) const;

    // A filter that passes only what this one passes and is one of keywords (as
    // written); a null set takes that limit off again.
    CKeywordFilter RestrictedTo(std::shared_ptr<const QSet<QString>> keywords) const;
    const std::shared_ptr<const QSet<QString>>& Keywords() const { return m_keywords; }

private:
    QString m_text;
    std::vector<std::u16string> m_required;   // folded to lower case
    std::vector<std::u16string> m_excluded;
    std::optional<QRegularExpression> m_expression;
    QString m_error;
    std::shared_ptr<const QSet<QString>> m_keywords;
    bool m_active = false;
    bool m_latestRunOnly = false;
};

// What a filter says when its expression hit the match limit on some keyword.
inline const QString kExpressionTooComplex = QStringLiteral("expression too complex");

// The rows whose "Keyword" passes the filter (and, when it asks so, that the latest run
// found), ascending (every row when it is not active). A keyword list has no runs: only its text counts.
// An expression too complex for some keyword gives every row and kExpressionTooComplex
// in error; error is emptied otherwise.
std::vector<int> FilteredRows(const CGenericTableData& table, const CKeywordFilter& filter, QString* error = nullptr);
std::vector<int> FilteredRows(const QStringList& keywords, const CKeywordFilter& filter, QString* error = nullptr);
// The same over rows 0..rows-1 whose keyword textOf gives (a copy of a column, say).
std::vector<int> FilteredRows(int rows, const std::function<QStringView(int)>& textOf, const CKeywordFilter& filter,
                              QString* error = nullptr);
// The text of row's keyword, in the column keyword (its index); empty when the row holds
// no text there. What the filter is matched against.
QStringView KeywordTextOf(const CGenericTableData& table, int row, int keyword);
// The run that last found row, by its stamp in the "Last Seen" column lastSeen (its index,
// -1: no such column); empty when the row holds no date there.
std::optional<double> RunStampOf(const CGenericTableData& table, int row, int lastSeen);
