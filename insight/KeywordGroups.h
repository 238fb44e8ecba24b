#pragma once
#include "data/Variant.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class CGenericDataRow;
class CGenericHeadings;
class CGenericTableData;
class CTableFileRows;

// What grouping reads of the results table, copied on the window thread so that
// the grouping itself can run on a worker while the table goes on changing.
struct SGroupingInput {
    // The position columns the table has ("Google", "Bing", ...), in the sources' order.
    QStringList sources;
    struct SRow {
        // The cells themselves: a copy shares the text, so a million rows copy quickly.
        CVariant keyword;
        CVariant modifier;   // the "Modifier" cell; empty when no modifier lookup found the row
        double count = 0;
        double strength = 0;
        bool hasStrength = false;
    };
    std::vector<SRow> rows;
    // Row r's position at source s is positions[r * sources.size() + s]; 0 when it did not list it.
    std::vector<int> positions;

    // All rows of the table, or only the given ones (in that order).
    static SGroupingInput FromTable(const CGenericTableData& table, const std::vector<int>* rows = nullptr);
    // All rows of a table file, read a row at a time: the table itself is never held.
    static SGroupingInput FromTableFile(CTableFileRows& file);
    // The given rows of this input, in that order.
    SGroupingInput Rows(const std::vector<int>& chosen) const;
};

// Where a table holds what grouping reads, and the copy of one row of it.
struct SGroupingColumns {
    explicit SGroupingColumns(const CGenericHeadings& headings);
    QStringList sources;
    std::vector<int> sourceColumns;
    int keyword = -1, modifier = -1, count = -1, strength = -1;
    // Fills out and the row's sources.size() positions from row.
    void Copy(const CGenericDataRow& row, SGroupingInput::SRow& out, int* positions) const;
};

// SGroupingInput::FromTable a slice of rows at a time, so that the window thread can copy a
// million rows between its events. The rows and columns are those the table had at the start;
// the table must not move or lose rows meanwhile (its LayoutGeneration tells).
class CGroupingInputCopy {
public:
    explicit CGroupingInputCopy(const CGenericTableData& table, const std::vector<int>* rows = nullptr);
    int RowCount() const { return m_rows; }
    // Copies up to most further rows; true when every row is copied.
    bool CopyRows(int most);
    SGroupingInput Take() { return std::move(m_input); }

private:
    const CGenericTableData& m_table;
    std::vector<int> m_chosen;
    bool m_all;
    SGroupingColumns m_columns;
    int m_rows = 0;
    int m_next = 0;
    SGroupingInput m_input;
};

enum class EGroupBy { kModifier, kWords };

struct SGroupingOptions {
    EGroupBy by = EGroupBy::kWords;
    // Groups of the words mode with fewer keywords go to "other".
    int minSize = 3;
    // The most words a group's name may have (1 to 3).
    int nameWords = 1;
    // "en", "de", ...: the stemmer; a language without one groups words as written.
    QString language;
    // Its words are in every keyword, so they never make a group. Without a seed,
    // the words found in more than half of the keywords are taken for its words.
    QString seed;
    QStringList stopWords;
    // The modifier sets of the language, in their order (questions, prepositions,
    // comparisons): a keyword no modifier lookup found goes under the first of
    // them it holds as a word (or words) in the modifier mode.
    QStringList modifiers;

    bool operator==(const SGroupingOptions&) const = default;
};

// Options for a language box entry ("de:German") and a seed: the language's stop
// words from the settings, the modifier words as given (the harvest's sets).
SGroupingOptions GroupingOptionsFor(const QString& languageEntry, const QString& seed, const QStringList& modifiers);

struct SKeywordGroup {
    QString name;
    bool isOther = false;
    std::vector<int> rows;   // indexes into SGroupingInput::rows, in table order
    double count = 0;        // summed Count
    double strength = 0;     // mean Strength of the rows that have one
    int sources = 0;         // sources that list any of the keywords
    std::vector<int> bestPositions;   // per source of the input; 0 where none listed any
    QString modifier;        // the most frequent Modifier; empty when none has one
};

struct SGroupingResult {
    QStringList sources;
    // The seed as given, or the words taken for it (letter case folded), in their first order.
    QString seed;
    // Largest first (modifier mode: in the modifier sets' order); "other" last, when it has keywords.
    std::vector<SKeywordGroup> groups;
    // For each input row the index of its group in groups.
    std::vector<int> groupOfRow;
    bool cancelled = false;
};

// Progress in percent; a set cancel flag ends the grouping early (the result says so).
using GroupingProgress = std::function<void(int percent)>;

// Sorts the keywords into groups; the same input and options give the same groups
// on every run. Safe on any thread; nothing of the settings is read here.
SGroupingResult GroupKeywords(const SGroupingInput& input, const SGroupingOptions& options,
                              const GroupingProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// The words found in more than half of the keywords (letter case folded, in their first
// order): what grouping takes for the seed when none is given.
QString SeedOfKeywords(const SGroupingInput& input);

// The name of the group of the keywords that fit no other.
QString OtherGroupName();
