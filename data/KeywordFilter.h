#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CGenericTableData;

// Which keywords a list shows while its filter box holds a text. Words
// separated by spaces must all appear in the keyword and a word starting with
// "-" must not (letter case of A to Z ignored); a text between slashes is one
// regular expression, letter case ignored. An expression that does not compile
// filters nothing. The filter only chooses rows to show: it never changes the
// keywords.
class CKeywordFilter {
public:
    CKeywordFilter() = default;
    explicit CKeywordFilter(const QString& text);

    const QString& Text() const { return m_text; }
    // True when some keyword may be left out: the text holds a word or a valid expression.
    bool IsActive() const { return m_active; }
    // False for an expression that does not compile; ErrorText says why.
    bool IsValid() const { return m_error.isEmpty(); }
    const QString& ErrorText() const { return m_error; }

    // Whether keyword passes. An expression that hits PCRE's match limit (one that
    // backtracks without end, as "/(a+)+$/" does) passes and sets tooComplex: the
    // filter then says so instead of dropping rows it could not decide.
    bool Matches(QStringView keyword, bool* tooComplex = nullptr) const;

private:
    QString m_text;
    std::vector<std::u16string> m_required;   // folded to lower case
    std::vector<std::u16string> m_excluded;
    std::optional<QRegularExpression> m_expression;
    QString m_error;
    bool m_active = false;
};

// What a filter says when its expression hit the match limit on some keyword.
inline const QString kExpressionTooComplex = QStringLiteral("expression too complex");

// The rows whose "Keyword" passes the filter, ascending (every row when it is not
// active). An expression too complex for some keyword gives every row and
// kExpressionTooComplex in error; error is emptied otherwise.
std::vector<int> FilteredRows(const CGenericTableData& table, const CKeywordFilter& filter, QString* error = nullptr);
std::vector<int> FilteredRows(const QStringList& keywords, const CKeywordFilter& filter, QString* error = nullptr);
