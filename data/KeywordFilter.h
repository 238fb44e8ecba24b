#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <QSet>

#include <memory>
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

    bool Matches(QStringView keyword) const;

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
};

// The rows whose "Keyword" passes the filter, ascending (every row when it is not active).
std::vector<int> FilteredRows(const CGenericTableData& table, const CKeywordFilter& filter);
std::vector<int> FilteredRows(const QStringList& keywords, const CKeywordFilter& filter);
