/*
 * Sorts keywords into named groups, either by modifier or by their most frequent word stem, and
 * sums up the figures of each group. The input is copied from a table or a table file into
 * SGroupingInput. GroupKeywords then has Tokenize turn the keywords into word ids and passes these
 * to GroupByModifier or GroupByWords. Both give each row a group key, from which Collect builds
 * the groups, with a last one for rows that fit nowhere. The ids index plain vectors throughout,
 * and the written words are views into the input, so the input must outlive the tokens.
 */
#include "insight/KeywordGroups.h"

#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "data/TableFileRows.h"
#include "insight/StopWords.h"

#include <QHash>

#include <libstemmer.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

std::u16string_view ViewOf(QStringView text)
{
    // Nothing is copied: the view is good only as long as the text behind it lives unchanged.
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

QString TextOf(std::u16string_view view)
{
    // This copies the characters, so the result may outlive the view.
    return QString(reinterpret_cast<const QChar*>(view.data()), qsizetype(view.size()));
}

// Cuts a keyword into its words (letters and digits, never spaces or punctuation)
// the way ICU's word rules do for every script.
class CWordSplitter {
public:
    CWordSplitter()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        // Without ICU's rules the iterator stays null, and Split then finds words in plain texts
        // only.
        if (U_FAILURE(status))
            m_iterator.reset();
    }

    // Appends the [start, end) spans of the words of text.
    void Split(std::u16string_view text, std::vector<std::pair<int, int>>& spans)
    {
        // Spans of the previous text are dropped, so one vector can serve row after row without
        // new memory each time.
        spans.clear();
        if (IsPlain(text)) {
            // Most keywords are lower-case ASCII words and spaces: no need for the rules.
            int start = -1;
            // The loop runs one place past the end, which counts as a space and so closes a last
            // word: "ab cd" gives [0, 2) and [3, 5).
            for (int i = 0; i <= int(text.size()); ++i) {
                const bool space = i == int(text.size()) || text[std::size_t(i)] == u' ';
                if (!space && start < 0)
                    start = i;
                else if (space && start >= 0) {
                    spans.emplace_back(start, i);
                    start = -1;
                }
            }
            return;
        }
        if (!m_iterator)
            return;
        UErrorCode status = U_ZERO_ERROR;
        // The UText reads the characters in place, and its positions are UTF-16 units, so the
        // boundaries fit substr on the same text.
        UText* ut = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.data()), int64_t(text.size()),
                                     &status);
        if (U_FAILURE(status))
            return;
        m_iterator->setText(ut, status);
        int start = m_iterator->first();
        // Boundaries enclose everything, spaces and punctuation too. The rule status belongs to
        // the piece that ends at the current boundary, and values below UBRK_WORD_NONE_LIMIT mark
        // a piece that is no word: "coffee-bar" gives [0, 6) and [7, 10), without the hyphen.
        for (int end = m_iterator->next(); end != icu::BreakIterator::DONE; start = end, end = m_iterator->next()) {
            if (m_iterator->getRuleStatus() >= UBRK_WORD_NONE_LIMIT)
                spans.emplace_back(start, end);
        }
        utext_close(ut);
    }

private:
    static bool IsPlain(std::u16string_view text)
    {
        for (const char16_t c : text) {
            // The word rules put no break between these letters and digits, so cutting at spaces
            // gives the same spans as ICU. A capital, a hyphen or an accent sends the text through
            // ICU.
            if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u' '))
                return false;
        }
        return true;
    }

    std::unique_ptr<icu::BreakIterator> m_iterator;
};

struct SStemmerDeleter {
    // The stemmer comes from a C library and must go back to it instead of to delete.
    void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};

// Interned texts: each distinct text once, numbered in order of first sight. An open
// table of (hash, id) pairs: a million keywords' words are looked up without a node
// to chase per lookup.
class CTextIds {
public:
    // The id of text, which must stay alive as long as this (it is not copied).
    int IdOfView(std::u16string_view text)
    {
        // At least half of the slots stay empty, so each probe below ends at an empty one. With 64
        // slots the 33rd text makes 66 > 64 and the table doubles first.
        if ((m_views.size() + 1) * 2 > m_slots.size())
            Grow();
        const std::size_t hash = Hash(text);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            SSlot& slot = m_slots[i];
            // Texts are not removed, so an empty slot on the probe path proves the text is new.
            // Its id is its index in m_views.
            if (slot.id < 0) {
                slot = {std::uint32_t(hash), int(m_views.size())};
                m_views.push_back(text);
                return slot.id;
            }
            // The stored hash is compared first, which spares most of the text comparisons with
            // neighbours on the probe path.
            if (slot.hash == std::uint32_t(hash) && m_views[std::size_t(slot.id)] == text)
                return slot.id;
        }
    }
    // The id of text, kept here.
    int IdOf(QString text)
    {
        // Looking first means m_owned grows only with new texts. The table then views the copy
        // kept there, not the argument, which is gone after the call.
        if (const int found = Find(ViewOf(text)); found >= 0)
            return found;
        m_owned.push_back(std::move(text));
        return IdOfView(ViewOf(m_owned.back()));
    }
    int Find(std::u16string_view text) const
    {
        // Before the first Grow there is not even one slot to probe.
        if (m_slots.empty())
            return -1;
        const std::size_t hash = Hash(text);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const SSlot& slot = m_slots[i];
            if (slot.id < 0)
                return -1;
            if (slot.hash == std::uint32_t(hash) && m_views[std::size_t(slot.id)] == text)
                return slot.id;
        }
    }
    std::u16string_view View(int id) const { return m_views[std::size_t(id)]; }
    int Size() const { return int(m_views.size()); }
    // Room for about n texts before the table grows.
    void Reserve(std::size_t n)
    {
        // For 1000 texts the loop doubles from 64 until 2048 slots, the first size that is not
        // below 2000.
        m_views.reserve(n);
        while (m_slots.size() < 2 * n)
            Grow();
    }

private:
    struct SSlot {
        std::uint32_t hash = 0;
        // An id of -1 marks an empty slot.
        int id = -1;
    };
    static std::size_t Hash(std::u16string_view text) { return std::hash<std::u16string_view>()(text); }
    void Grow()
    {
        // The size starts at 64 and doubles, so it stays a power of two and "hash & m_mask" is the
        // remainder by the size.
        const std::size_t size = std::max<std::size_t>(64, m_slots.size() * 2);
        m_slots.assign(size, SSlot());
        m_mask = size - 1;
        // Every text gets a new place under the new mask but keeps its id. No texts are compared,
        // since those in m_views are distinct already.
        for (std::size_t id = 0; id < m_views.size(); ++id) {
            std::size_t i = Hash(m_views[id]) & m_mask;
            while (m_slots[i].id >= 0)
                i = (i + 1) & m_mask;
            m_slots[i] = {std::uint32_t(Hash(m_views[id])), int(id)};
        }
    }

    std::vector<SSlot> m_slots;
    std::size_t m_mask = 0;
    std::vector<std::u16string_view> m_views;
    std::deque<QString> m_owned;   // a QString's characters stay where they are when it moves
};

// Reports progress of one phase (from..to percent) every 1% and checks the cancel flag.
class CProgress {
public:
    CProgress(const GroupingProgress& report, const std::atomic<bool>* cancel) : m_report(report), m_cancel(cancel) {}

    // A null flag means the work cannot be cancelled. Relaxed order will do, as nothing but the
    // flag itself is read here.
    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    // False when the grouping is to end.
    bool Step(int done, int total, int from, int to)
    {
        // Only every 4096th row gets past this line, row 0 included, so a cancel is noticed some
        // rows late but the check costs almost nothing per row.
        if ((done & 4095) != 0)
            return true;
        if (Cancelled())
            return false;
        // In the phase from 60 to 75, row 4096 of 8192 gives 60 + 15 * 4096 / 8192 = 67. The
        // product is formed in 64 bits because large row counts could overflow an int.
        const int percent = from + int(qint64(to - from) * done / std::max(1, total));
        if (m_report && percent != m_last) {
            m_last = percent;
            m_report(percent);
        }
        return true;
    }

private:
    // Only a reference is kept, so the function must live as long as this object; a temporary must
    // not be passed.
    const GroupingProgress& m_report;
    const std::atomic<bool>* m_cancel;
    int m_last = -1;
};

// The words of every keyword, as ids of their written, folded and stemmed forms.
struct STokens {
    // These are views into the keywords of the input, while the folded words are copies held by
    // the table itself.
    CTextIds surfaces;                // words as typed
    CTextIds folded;                  // letter case folded
    // Indexed by surface id. "Test" and "test" are surfaces 0 and 1 and share the folded id 0.
    std::vector<int> foldedOfSurface;
    std::vector<int> tokens;          // surface ids, row after row
    // It has one entry more than there are rows, so the last row has an end as well; a row without
    // words has equal bounds.
    std::vector<int> rowStart;        // tokens of row r: [rowStart[r], rowStart[r + 1])
};

bool Tokenize(const SGroupingInput& input, STokens& t, CProgress& progress)
{
    CWordSplitter splitter;
    std::vector<std::pair<int, int>> spans;
    const int rows = int(input.rows.size());
    t.rowStart.reserve(std::size_t(rows) + 1);
    // Four words a row is an estimate that saves regrowth; the vector still grows when keywords
    // are longer.
    t.tokens.reserve(std::size_t(rows) * 4);
    // Many keywords bring a word of their own (a number, a name): grow the table once, not ten times.
    t.surfaces.Reserve(std::size_t(rows) / 4);
    for (int r = 0; r < rows; ++r) {
        if (!progress.Step(r, rows, 0, 60))
            return false;
        t.rowStart.push_back(int(t.tokens.size()));
        const std::u16string_view keyword = ViewOf(input.rows[std::size_t(r)].keyword.TextView());
        splitter.Split(keyword, spans);
        for (const auto& [start, end] : spans) {
            const std::u16string_view word = keyword.substr(std::size_t(start), std::size_t(end - start));
            const int surface = t.surfaces.IdOfView(word);
            // Surface ids are given out in order, so an id equal to the size here is a word seen
            // for the first time. Each distinct written word is thus folded once, however often it
            // occurs.
            if (surface == int(t.foldedOfSurface.size()))
                t.foldedOfSurface.push_back(t.folded.IdOf(TextOf(word).toCaseFolded()));
            t.tokens.push_back(surface);
        }
    }
    // This closes the last row. A cancelled run returns before it, so its tokens must not be used.
    t.rowStart.push_back(int(t.tokens.size()));
    return true;
}

// The folded ids of text's words that the list knows; words it does not know are -1.
std::vector<int> FoldedWordsOf(const QString& text, const STokens& t)
{
    CWordSplitter splitter;
    std::vector<std::pair<int, int>> spans;
    const std::u16string_view view = ViewOf(text);
    splitter.Split(view, spans);
    // Words are only looked up here, not added, so vectors sized by the number of folded words
    // stay large enough. Order and repeats are kept, which phrase matching relies on.
    std::vector<int> ids;
    for (const auto& [start, end] : spans)
        ids.push_back(t.folded.Find(ViewOf(TextOf(view.substr(std::size_t(start), std::size_t(end - start))).toCaseFolded())));
    return ids;
}

// Marks the folded ids of the seed's words and of the stop words.
std::vector<bool> SetAsideWords(const SGroupingOptions& options, const STokens& t)
{
    std::vector<bool> aside(std::size_t(t.folded.Size()), false);
    if (options.seed.trimmed().isEmpty()) {
        // Every suggestion holds the seed: the words of most keywords stand for it.
        std::vector<int> rowsWith(aside.size(), 0);
        // The last row that counted a word keeps a word repeated within one keyword from counting
        // twice.
        std::vector<int> lastRow(aside.size(), -1);
        const int rows = int(t.rowStart.size()) - 1;
        for (int r = 0; r < rows; ++r) {
            for (int i = t.rowStart[std::size_t(r)]; i < t.rowStart[std::size_t(r) + 1]; ++i) {
                const int id = t.foldedOfSurface[std::size_t(t.tokens[std::size_t(i)])];
                if (lastRow[std::size_t(id)] != r) {
                    lastRow[std::size_t(id)] = r;
                    ++rowsWith[std::size_t(id)];
                }
            }
        }
        // More than half is needed: in 5 rows a word found in 3 is set aside (6 > 5), in 4 rows a
        // word found in 2 is not (4 > 4).
        for (std::size_t id = 0; id < aside.size(); ++id)
            aside[id] = 2 * rowsWith[id] > rows;
    }
    QStringList words = options.stopWords;
    // The seed is split like any other text, so a seed of two words sets both aside, wherever they
    // stand in a keyword.
    words.append(options.seed);
    for (const QString& text : words) {
        for (const int id : FoldedWordsOf(text, t)) {
            if (id >= 0)
                aside[std::size_t(id)] = true;
        }
    }
    return aside;
}

// A word of the list that is two words of the list written as one ("trinkwassertest"
// where "trinkwasser test" is a keyword too) stands for those two words.
std::unordered_map<int, std::pair<int, int>> FindCompounds(const STokens& t, const std::vector<bool>& aside)
{
    constexpr int kShortestPart = 3;
    std::unordered_map<std::uint64_t, int> candidates;   // (first, second) -> compound
    for (int id = 0; id < t.folded.Size(); ++id) {
        const std::u16string_view word = t.folded.View(id);
        // Both parts need 3 letters, so words shorter than 6 are passed over, as are words already
        // set aside.
        if (aside[std::size_t(id)] || int(word.size()) < 2 * kShortestPart)
            continue;
        // The first cut whose halves are both in the list wins. "trinkwassertest" has 15 letters;
        // the cuts run from 3 to 12, and the one at 11 gives "trinkwasser" and "test".
        for (int cut = kShortestPart; cut <= int(word.size()) - kShortestPart; ++cut) {
            const int first = t.folded.Find(word.substr(0, std::size_t(cut)));
            const int second = first < 0 ? -1 : t.folded.Find(word.substr(std::size_t(cut)));
            if (second >= 0) {
                // The pair is packed into one number, the first id in the upper 32 bits and the
                // second in the lower, so the next pass needs one lookup per neighbouring pair.
                candidates.try_emplace(std::uint64_t(first) << 32 | std::uint32_t(second), id);
                break;
            }
        }
    }
    std::unordered_map<int, std::pair<int, int>> compounds;
    if (candidates.empty())
        return compounds;
    // Known halves alone are not enough: a candidate is accepted once its two words stand side by
    // side, in this order, in some keyword. This keeps chance splits out.
    for (std::size_t r = 0; r + 1 < t.rowStart.size(); ++r) {
        for (int i = t.rowStart[r]; i + 1 < t.rowStart[r + 1]; ++i) {
            const int first = t.foldedOfSurface[std::size_t(t.tokens[std::size_t(i)])];
            const int second = t.foldedOfSurface[std::size_t(t.tokens[std::size_t(i) + 1])];
            const auto found = candidates.find(std::uint64_t(first) << 32 | std::uint32_t(second));
            // The map is turned round here, from compound to its parts. Further finds of the same
            // pair change nothing. A part may be a word set aside; GroupByWords drops it when it
            // adds the stems.
            if (found != candidates.end())
                compounds.try_emplace(found->second, first, second);
        }
    }
    return compounds;
}

// The stem of each folded word; -1 for the words set aside.
std::vector<int> StemWords(const SGroupingOptions& options, const STokens& t, const std::vector<bool>& aside,
                           CTextIds& stems)
{
    std::unique_ptr<sb_stemmer, SStemmerDeleter> stemmer;
    // Without a stemmer for the language each word serves as its own stem, and the rest works
    // unchanged.
    if (const char* name = StemmerName(options.language); *name)
        stemmer.reset(sb_stemmer_new(name, "UTF_8"));
    std::vector<int> stemOf(std::size_t(t.folded.Size()), -1);
    for (int id = 0; id < t.folded.Size(); ++id) {
        if (aside[std::size_t(id)])
            continue;
        QString stem = TextOf(t.folded.View(id));
        if (stemmer) {
            const QByteArray utf8 = stem.toUtf8();
            // The library works on UTF-8 and returns a pointer into its own buffer, which the next
            // call overwrites, so the stem is copied at once. A null result leaves the word as it
            // is.
            const sb_symbol* out = sb_stemmer_stem(stemmer.get(), reinterpret_cast<const sb_symbol*>(utf8.constData()),
                                                   int(utf8.size()));
            if (out)
                stem = QString::fromUtf8(reinterpret_cast<const char*>(out), sb_stemmer_length(stemmer.get()));
        }
        stemOf[std::size_t(id)] = stems.IdOf(std::move(stem));
    }
    // English stemmers keep the doer apart from the doing ("grinder", "grinding"); for
    // grouping they are one topic, so a stem that is another one plus "er" joins it.
    if (options.language == QLatin1String("en")) {
        // joined maps each stem id to the id that stands for it, by default itself. If "grinder"
        // and "grind" are both stems, words of the first move to the second. The id left behind
        // stays in the table but no word points to it.
        std::vector<int> joined(std::size_t(stems.Size()));
        for (int s = 0; s < stems.Size(); ++s) {
            const std::u16string_view text = stems.View(s);
            // At least 5 letters leave a base of 3 or more, so "user" is not tried. The base must
            // itself be a stem of the list; otherwise the word keeps its own.
            const int base = text.size() >= 5 && text.substr(text.size() - 2) == u"er"
                ? stems.Find(text.substr(0, text.size() - 2))
                : -1;
            joined[std::size_t(s)] = base >= 0 ? base : s;
        }
        for (int& stem : stemOf) {
            if (stem >= 0)
                stem = joined[std::size_t(stem)];
        }
    }
    return stemOf;
}

void AddFigures(SKeywordGroup& group, const SGroupingInput& input)
{
    const int sources = int(input.sources.size());
    // 0 means that no row of the group has a position in that source.
    group.bestPositions.assign(std::size_t(sources), 0);
    int strengths = 0;
    QHash<QString, std::pair<int, int>> modifiers;   // text -> (times, first row)
    for (const int r : group.rows) {
        const SGroupingInput::SRow& row = input.rows[std::size_t(r)];
        group.count += row.count;
        if (row.hasStrength) {
            group.strength += row.strength;
            // Rows with a strength are counted apart, because the mean must not be pulled down by
            // rows without one: 40, 60 and a missing value give 100 / 2 = 50.
            ++strengths;
        }
        for (int s = 0; s < sources; ++s) {
            // Positions lie row after row with one number per source: with 3 sources, source 1 of
            // row 2 is at 2 * 3 + 1 = 7.
            const int position = input.positions[std::size_t(r) * std::size_t(sources) + std::size_t(s)];
            int& best = group.bestPositions[std::size_t(s)];
            // The best position is the lowest above 0.
            if (position > 0 && (best == 0 || position < best))
                best = position;
        }
        if (!row.modifier.TextView().isEmpty()) {
            // Each modifier counts its rows and remembers the first; the rows come in ascending
            // order, so that is the lowest one.
            auto& seen = modifiers[row.modifier.TextValue()];
            if (seen.first++ == 0)
                seen.second = r;
        }
    }
    if (strengths > 0)
        group.strength /= strengths;
    group.sources = int(std::count_if(group.bestPositions.begin(), group.bestPositions.end(), [](int p) { return p > 0; }));
    std::pair<int, int> best{0, 0};
    for (auto it = modifiers.cbegin(); it != modifiers.cend(); ++it) {
        // A hash has no dependable order, so ties are settled by the earlier first row; the same
        // input then names the same modifier on each run.
        if (it->first > best.first || (it->first == best.first && it->second < best.second)) {
            best = *it;
            group.modifier = it.key();
        }
    }
}

// Builds the groups from each row's group key (-1: "other"); keys are numbered in the groups' order.
SGroupingResult Collect(const SGroupingInput& input, const std::vector<int>& keyOfRow, const QStringList& names)
{
    SGroupingResult result;
    result.sources = input.sources;
    // names must hold an entry for each key that occurs in keyOfRow, as the key is used as an
    // index without a check.
    result.groups.resize(std::size_t(names.size()));
    for (qsizetype g = 0; g < names.size(); ++g)
        result.groups[std::size_t(g)].name = names[g];
    SKeywordGroup other;
    other.name = OtherGroupName();
    other.isOther = true;
    for (std::size_t r = 0; r < keyOfRow.size(); ++r)
        (keyOfRow[r] < 0 ? other : result.groups[std::size_t(keyOfRow[r])]).rows.push_back(int(r));
    // Groups without rows, such as modifiers that matched nothing, go here. This shifts the
    // indices, so group keys are no longer valid as positions afterwards.
    std::erase_if(result.groups, [](const SKeywordGroup& g) { return g.rows.empty(); });
    if (!other.rows.empty())
        result.groups.push_back(std::move(other));
    // Filled only now, from the final places of the groups, for the reason above.
    result.groupOfRow.assign(keyOfRow.size(), -1);
    for (std::size_t g = 0; g < result.groups.size(); ++g) {
        AddFigures(result.groups[g], input);
        for (const int r : result.groups[g].rows)
            result.groupOfRow[std::size_t(r)] = int(g);
    }
    return result;
}

SGroupingResult GroupByModifier(const SGroupingInput& input, const SGroupingOptions& options, const STokens& t,
                                CProgress& progress)
{
    // Each modifier as a run of folded words; one with a word the list lacks can match nothing.
    std::vector<std::vector<int>> phrases;
    QStringList names;
    QHash<QString, int> keyOfName;   // folded name -> group key
    for (const QString& modifier : options.modifiers) {
        const QString name = modifier.simplified();
        const QString folded = name.toCaseFolded();
        if (name.isEmpty() || keyOfName.contains(folded))
            continue;
        // The key is the index in both names and phrases. They grow together in this loop, so
        // phrase p belongs to group p; names added later from the rows have no phrase.
        keyOfName.insert(folded, int(names.size()));
        names.append(name);
        std::vector<int> words = FoldedWordsOf(name, t);
        // The phrase is emptied but still stored, which keeps the indices in step; the matching
        // below passes over empty phrases.
        if (std::find(words.begin(), words.end(), -1) != words.end())
            words.clear();
        phrases.push_back(std::move(words));
    }
    // Only the seed is set here, so that stop words from the options can still begin a modifier
    // such as "for dogs". With a blank seed the words of most keywords take its place.
    const std::vector<bool> seedWord = [&] {
        SGroupingOptions seedOnly;
        seedOnly.seed = options.seed;
        return SetAsideWords(seedOnly, t);
    }();

    const int rows = int(input.rows.size());
    std::vector<int> keyOfRow(std::size_t(rows), -1);
    for (int r = 0; r < rows; ++r) {
        if (!progress.Step(r, rows, 60, 90))
            return {};
        const QStringView modifier = input.rows[std::size_t(r)].modifier.TextView();
        // A modifier given in the row decides the group without a look at the words, and opens a
        // new group if the options do not list it. The first spelling met becomes the name.
        if (!modifier.isEmpty()) {
            const QString name = modifier.toString().simplified();
            const QString folded = name.toCaseFolded();
            auto it = keyOfName.find(folded);
            if (it == keyOfName.end()) {
                it = keyOfName.insert(folded, int(names.size()));
                names.append(name);
            }
            keyOfRow[std::size_t(r)] = *it;
            continue;
        }
        const int begin = t.rowStart[std::size_t(r)];
        const int end = t.rowStart[std::size_t(r) + 1];
        // The leftmost match wins; at one place the modifier listed first does. With "test" listed
        // before "test kit", the keyword "test kit" goes to "test".
        for (int i = begin; i < end && keyOfRow[std::size_t(r)] < 0; ++i) {
            // A match may not start at a word of the seed, though later words of a phrase may be
            // such words.
            if (seedWord[std::size_t(t.foldedOfSurface[std::size_t(t.tokens[std::size_t(i)])])])
                continue;
            for (std::size_t p = 0; p < phrases.size(); ++p) {
                const std::vector<int>& phrase = phrases[p];
                // The phrase must fit before the end of this row, as the next row's words follow
                // directly in the same vector.
                if (phrase.empty() || i + int(phrase.size()) > end)
                    continue;
                std::size_t k = 0;
                while (k < phrase.size() && t.foldedOfSurface[std::size_t(t.tokens[std::size_t(i) + k])] == phrase[k])
                    ++k;
                if (k == phrase.size()) {
                    keyOfRow[std::size_t(r)] = int(p);
                    break;
                }
            }
        }
    }
    return Collect(input, keyOfRow, names);
}

QString InferredSeed(const STokens& t)
{
    // A blank seed makes SetAsideWords mark the words found in more than half of the rows. From
    // "water test kit", "water test home" and "best water test" the result is "water test". The
    // words come in order of first sight.
    const std::vector<bool> aside = SetAsideWords(SGroupingOptions(), t);
    QStringList words;
    for (std::size_t id = 0; id < aside.size(); ++id) {
        if (aside[id])
            words.append(TextOf(t.folded.View(int(id))));
    }
    return words.join(QLatin1Char(' '));
}

// The words of one row that can group it: stems, in order, each once.
struct SContent {
    std::vector<int> stems;
    std::vector<int> rowStart;
};

SGroupingResult GroupByWords(const SGroupingInput& input, const SGroupingOptions& options, const STokens& t,
                             CProgress& progress)
{
    const std::vector<bool> aside = SetAsideWords(options, t);
    // Compounds are found on folded words, before stemming, so both parts have to be in the list
    // as written apart from case.
    const auto compounds = FindCompounds(t, aside);
    CTextIds stems;
    const std::vector<int> stemOf = StemWords(options, t, aside, stems);
    if (progress.Cancelled())
        return {};

    const int rows = int(input.rows.size());
    SContent content;
    content.rowStart.reserve(std::size_t(rows) + 1);
    std::vector<int> rowsWith(std::size_t(stems.Size()), 0);
    std::vector<int> firstSeen(std::size_t(stems.Size()), -1);
    int seen = 0;
    std::vector<int> chosen(std::size_t(rows), -1);
    for (int r = 0; r < rows; ++r) {
        if (!progress.Step(r, rows, 60, 75))
            return {};
        content.rowStart.push_back(int(content.stems.size()));
        // Adds a stem to the current row unless its word is set aside or the row has it already.
        // rowsWith therefore counts rows and not occurrences, and firstSeen numbers the stems in
        // reading order.
        const auto add = [&](int folded) {
            const int stem = stemOf[std::size_t(folded)];
            if (stem < 0)
                return;
            for (int i = content.rowStart.back(); i < int(content.stems.size()); ++i) {
                if (content.stems[std::size_t(i)] == stem)
                    return;
            }
            content.stems.push_back(stem);
            ++rowsWith[std::size_t(stem)];
            if (firstSeen[std::size_t(stem)] < 0)
                firstSeen[std::size_t(stem)] = seen++;
        };
        for (int i = t.rowStart[std::size_t(r)]; i < t.rowStart[std::size_t(r) + 1]; ++i) {
            const int folded = t.foldedOfSurface[std::size_t(t.tokens[std::size_t(i)])];
            const auto compound = compounds.find(folded);
            if (compound == compounds.end()) {
                add(folded);
            } else {
                // The compound's own stem is not added, so "trinkwassertest" lands with the
                // keywords that write the two words apart. The parts are not split any further.
                add(compound->second.first);
                add(compound->second.second);
            }
        }
    }
    content.rowStart.push_back(int(content.stems.size()));

    // Each keyword joins its most frequent stem; ties go to the stem seen first, then the lower text.
    const auto better = [&](int a, int b) {
        if (rowsWith[std::size_t(a)] != rowsWith[std::size_t(b)])
            return rowsWith[std::size_t(a)] > rowsWith[std::size_t(b)];
        if (firstSeen[std::size_t(a)] != firstSeen[std::size_t(b)])
            return firstSeen[std::size_t(a)] < firstSeen[std::size_t(b)];
        return stems.View(a) < stems.View(b);
    };
    std::vector<int> groupSize(std::size_t(stems.Size()), 0);
    for (int r = 0; r < rows; ++r) {
        if (!progress.Step(r, rows, 75, 85))
            return {};
        // With "test kit", "test strips" and "kit price", "test" and "kit" are both in 2 rows;
        // "test" was seen first, so the first two rows choose it and the third chooses "kit". With
        // a minimum size of 2 the group "kit" has 1 row, which goes to "other".
        int best = -1;
        for (int i = content.rowStart[std::size_t(r)]; i < content.rowStart[std::size_t(r) + 1]; ++i) {
            const int stem = content.stems[std::size_t(i)];
            if (best < 0 || better(stem, best))
                best = stem;
        }
        // This stays -1 for a row whose words were all set aside, and such a row ends in "other".
        chosen[std::size_t(r)] = best;
        if (best >= 0)
            ++groupSize[std::size_t(best)];
    }

    // The groups that are big enough, largest first, then by their stem's first sight.
    std::vector<int> order;
    for (int s = 0; s < stems.Size(); ++s) {
        // At least 1 is asked for whatever the option says, so stems that no row has chosen form
        // no group.
        if (groupSize[std::size_t(s)] >= std::max(1, options.minSize))
            order.push_back(s);
    }
    // Among groups of equal size the stem seen first leads. These numbers differ from stem to
    // stem, so the order is fixed although std::sort is not stable.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (groupSize[std::size_t(a)] != groupSize[std::size_t(b)])
            return groupSize[std::size_t(a)] > groupSize[std::size_t(b)];
        return firstSeen[std::size_t(a)] < firstSeen[std::size_t(b)];
    });
    std::vector<int> keyOfStem(std::size_t(stems.Size()), -1);
    for (std::size_t k = 0; k < order.size(); ++k)
        keyOfStem[std::size_t(order[k])] = int(k);
    std::vector<int> keyOfRow(std::size_t(rows), -1);
    std::vector<std::vector<int>> rowsOfKey(order.size());
    for (int r = 0; r < rows; ++r) {
        // A row whose chosen stem has too small a group goes to "other"; its next best stem is not
        // tried.
        const int key = chosen[std::size_t(r)] < 0 ? -1 : keyOfStem[std::size_t(chosen[std::size_t(r)])];
        keyOfRow[std::size_t(r)] = key;
        if (key >= 0)
            rowsOfKey[std::size_t(key)].push_back(r);
    }

    // Names: the stem's most common written form, grown by a neighbouring word
    // while the pair recurs more often than either part without the other.
    const auto stemOfToken = [&](int i) { return stemOf[std::size_t(t.foldedOfSurface[std::size_t(t.tokens[std::size_t(i)])])]; };
    // Finds how the rows of the group mostly spell a stem: with "Test" twice and "tests" once it
    // gives "Test". Ties go to the form met first, since the map has no fixed order.
    const auto writtenForm = [&](const std::vector<int>& groupRows, int stem) {
        std::unordered_map<int, std::pair<int, int>> forms;   // surface -> (times, first sight)
        int sight = 0;
        for (const int r : groupRows) {
            for (int i = t.rowStart[std::size_t(r)]; i < t.rowStart[std::size_t(r) + 1]; ++i) {
                if (stemOfToken(i) == stem) {
                    // sight also moves on when the form is known already; only the order of the
                    // numbers matters, not their gaps.
                    auto& form = forms.try_emplace(t.tokens[std::size_t(i)], 0, sight++).first->second;
                    ++form.first;
                }
            }
        }
        int best = -1;
        std::pair<int, int> bestSeen{0, 0};
        for (const auto& [surface, times] : forms) {
            if (best < 0 || times.first > bestSeen.first || (times.first == bestSeen.first && times.second < bestSeen.second)) {
                best = surface;
                bestSeen = times;
            }
        }
        // A stem found only inside compounds has no written form of its own.
        return best < 0 ? TextOf(stems.View(stem)) : TextOf(t.surfaces.View(best));
    };
    // A name has 1 to 3 words, whatever the option holds.
    const int nameWords = std::clamp(options.nameWords, 1, 3);
    QStringList names;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (progress.Cancelled())
            return {};
        const std::vector<int>& groupRows = rowsOfKey[k];
        // The run is a row of stems that stand side by side in the keywords. It begins with the
        // group's own stem and gains one word on the left or right per round.
        std::vector<int> run{order[k]};
        while (int(run.size()) < nameWords) {
            // Where the run stands in each row (its first place), and who stands beside it.
            struct SCandidate {
                int times = 0;
                int firstSight = 0;
            };
            // The side is in the upper 32 bits of the key, 0 for left and 1 for right, so one word
            // on both sides counts as two candidates.
            std::unordered_map<std::int64_t, SCandidate> beside;   // (side, stem) -> times
            int withRun = 0;
            int sight = 0;
            for (const int r : groupRows) {
                const int begin = t.rowStart[std::size_t(r)];
                const int end = t.rowStart[std::size_t(r) + 1];
                for (int i = begin; i + int(run.size()) <= end; ++i) {
                    std::size_t m = 0;
                    while (m < run.size() && stemOfToken(i + int(m)) == run[m])
                        ++m;
                    if (m != run.size())
                        continue;
                    ++withRun;
                    const auto note = [&](int side, int stem) {
                        // A word set aside cannot join the name, and the search does not reach
                        // past it to the next word.
                        if (stem < 0)
                            return;
                        auto& c = beside.try_emplace(std::int64_t(side) << 32 | stem, SCandidate{0, sight++}).first->second;
                        ++c.times;
                    };
                    if (i > begin)
                        note(0, stemOfToken(i - 1));
                    if (i + int(run.size()) < end)
                        note(1, stemOfToken(i + int(run.size())));
                    // Only the first place of the run in a row counts, so withRun and times are
                    // numbers of rows and can be compared.
                    break;
                }
            }
            std::int64_t bestKey = -1;
            SCandidate best;
            for (const auto& [key, c] : beside) {
                // The first sight settles ties, which keeps the choice independent of the map's
                // order.
                if (bestKey < 0 || c.times > best.times || (c.times == best.times && c.firstSight < best.firstSight)) {
                    bestKey = key;
                    best = c;
                }
            }
            // The neighbour must occur at least twice and in more than half of the rows with the
            // run: 3 of 5 passes (3 > 2), 2 of 4 ends the growth (2 <= 2).
            if (bestKey < 0 || best.times < 2 || best.times <= withRun - best.times)
                break;
            const int stem = int(bestKey & 0xffffffff);
            int apart = 0;   // rows of the group that hold the new word
            for (const int r : groupRows) {
                for (int i = content.rowStart[std::size_t(r)]; i < content.rowStart[std::size_t(r) + 1]; ++i) {
                    if (content.stems[std::size_t(i)] == stem) {
                        ++apart;
                        break;
                    }
                }
            }
            // The same test from the new word's side: beside the run in 3 of the 5 rows that hold
            // it passes (3 > 2), in 3 of 6 it does not. This keeps out words that mostly stand
            // elsewhere.
            if (best.times <= apart - best.times)
                break;
            // A non-zero upper half means the right side; otherwise the word goes in front, so the
            // name reads as the keywords do.
            if (bestKey >> 32)
                run.push_back(stem);
            else
                run.insert(run.begin(), stem);
        }
        QStringList words;
        for (const int stem : run)
            words.append(writtenForm(groupRows, stem));
        names.append(words.join(QLatin1Char(' ')));
    }
    return Collect(input, keyOfRow, names);
}

// The value of a number cell; none for an empty cell, a text or a value of another kind.
std::optional<double> NumberOf(const CVariant& v)
{
    switch (v.Type()) {
    case VT_I1: return v.AsI1();
    case VT_UI1: return v.AsUI1();
    case VT_I2: return v.AsI2();
    case VT_UI2: return v.AsUI2();
    case VT_I4: return v.AsI4();
    case VT_UI4: return v.AsUI4();
    // A double holds whole numbers exactly up to 2^53; larger ones are rounded.
    case VT_I8: return double(v.AsI8());
    case VT_UI8: return double(v.AsUI8());
    case VT_R4: return v.AsR4();
    case VT_R8: return v.AsR8();
    default: return std::nullopt;
    }
}
}

SGroupingOptions GroupingOptionsFor(const QString& languageEntry, const QString& seed, const QStringList& modifiers)
{
    SGroupingOptions options;
    // The part before the first colon is the language code: "en:English" gives "en". An entry
    // without a colon is taken whole.
    options.language = languageEntry.section(QLatin1Char(':'), 0, 0);
    options.seed = seed;
    options.stopWords = StopWords(options.language);
    options.modifiers = modifiers;
    return options;
}

QString SeedOfKeywords(const SGroupingInput& input)
{
    // A named variable, because CProgress keeps a reference to it.
    const GroupingProgress none;
    CProgress progress(none, nullptr);
    STokens tokens;
    // Without a cancel flag Tokenize runs to its end, so its result needs no test.
    Tokenize(input, tokens, progress);
    return InferredSeed(tokens);
}

QString OtherGroupName()
{
    return QStringLiteral("other");
}

SGroupingInput SGroupingInput::FromTable(const CGenericTableData& table, const std::vector<int>* rows)
{
    // This does in one step what a caller can spread over several calls of CopyRows with smaller
    // numbers.
    CGroupingInputCopy copy(table, rows);
    copy.CopyRows(copy.RowCount());
    return copy.Take();
}

SGroupingColumns::SGroupingColumns(const CGenericHeadings& headings)
{
    for (const char* name : ResultColumns::kPositionColumns) {
        const int column = headings.Find(QString::fromLatin1(name));
        // A source is listed only when the table has its column, and both lists grow together, so
        // index s means the same source in each.
        if (column >= 0) {
            sources.append(QString::fromLatin1(name));
            sourceColumns.push_back(column);
        }
    }
    keyword = headings.Find(QString::fromLatin1(ResultColumns::kKeyword));
    modifier = headings.Find(QString::fromLatin1(ResultColumns::kModifier));
    count = headings.Find(QString::fromLatin1(ResultColumns::kCount));
    strength = headings.Find(QString::fromLatin1(ResultColumns::kStrength));
}

void SGroupingColumns::Copy(const CGenericDataRow& row, SGroupingInput::SRow& out, int* positions) const
{
    // Gives null for a column the table lacks and for a cell the row lacks, so the code below
    // treats both alike.
    const auto cell = [&row](int column) -> const CVariant* {
        const CGenericData* data = column < 0 ? nullptr : row.CellAt(column);
        return data ? &data->Value() : nullptr;
    };
    if (const CVariant* v = cell(keyword); v && v->Type() == VT_BSTR)
        out.keyword = *v;
    if (const CVariant* v = cell(modifier); v && v->Type() == VT_BSTR)
        out.modifier = *v;
    if (const CVariant* v = cell(count))
        out.count = NumberOf(*v).value_or(0);
    if (const CVariant* v = cell(strength)) {
        // A strength that is no number leaves hasStrength unset, so AddFigures keeps the row out
        // of the mean, whereas a count that is no number adds 0.
        if (const std::optional<double> value = NumberOf(*v)) {
            out.strength = *value;
            out.hasStrength = true;
        }
    }
    // positions must have room for one number per source. Missing cells are skipped, so the caller
    // has to fill the space with 0 first.
    for (std::size_t s = 0; s < sourceColumns.size(); ++s) {
        if (const CVariant* v = cell(sourceColumns[s]))
            positions[s] = int(NumberOf(*v).value_or(0));
    }
}

SGroupingInput SGroupingInput::FromTableFile(CTableFileRows& file)
{
    const SGroupingColumns columns(file.Headings());
    SGroupingInput input;
    input.sources = columns.sources;
    const std::size_t sources = columns.sourceColumns.size();
    // The expected number only reserves memory; the rows actually read decide the size.
    input.rows.reserve(file.RowsExpected());
    input.positions.reserve(file.RowsExpected() * sources);
    CGenericDataRow row;
    while (file.Next(row)) {
        // The zeroed block is added first and its address taken afterwards, because the resize may
        // move the whole vector.
        input.positions.resize(input.positions.size() + sources, 0);
        columns.Copy(row, input.rows.emplace_back(), input.positions.data() + input.positions.size() - sources);
    }
    // A whole load keeps no row of a file whose rows end at a null object.
    if (file.EndedAtNull()) {
        input.rows.clear();
        input.positions.clear();
    }
    return input;
}

SGroupingInput SGroupingInput::Rows(const std::vector<int>& chosen) const
{
    SGroupingInput input;
    input.sources = sources;
    const std::size_t n = std::size_t(sources.size());
    input.rows.reserve(chosen.size());
    input.positions.reserve(chosen.size() * n);
    // The rows come in the order of chosen, repeats included. Each number must be a valid row, as
    // there is no range check.
    for (const int r : chosen) {
        input.rows.push_back(rows[std::size_t(r)]);
        // The row's positions are copied as one block: with 3 sources, row 2 takes [6, 9).
        input.positions.insert(input.positions.end(), positions.begin() + std::ptrdiff_t(std::size_t(r) * n),
                               positions.begin() + std::ptrdiff_t((std::size_t(r) + 1) * n));
    }
    return input;
}

CGroupingInputCopy::CGroupingInputCopy(const CGenericTableData& table, const std::vector<int>* rows)
    : m_table(table), m_chosen(rows ? *rows : std::vector<int>()), m_all(!rows), m_columns(table.Headings())
{
    m_input.sources = m_columns.sources;
    // A null list means the whole table, while an empty one means no rows at all.
    m_rows = m_all ? table.GetRowCount() : int(m_chosen.size());
    // Each slice fills its own part: the first step does not touch a million rows' memory.
    m_input.rows.reserve(std::size_t(m_rows));
    m_input.positions.reserve(std::size_t(m_rows) * m_columns.sourceColumns.size());
}

bool CGroupingInputCopy::CopyRows(int most)
{
    const std::size_t sources = m_columns.sourceColumns.size();
    // Comparing with the rows left avoids the sum m_next + most, which could overflow for a huge
    // most. Of 10 rows with 8 done, a step of 5 ends at 10; with 4 done, a step of 3 ends at 7. A
    // negative step copies nothing.
    const int end = most >= m_rows - m_next ? m_rows : m_next + std::max(most, 0);
    m_input.rows.resize(std::size_t(end));
    // New positions start at 0, which Copy relies on for cells that are missing.
    m_input.positions.resize(std::size_t(end) * sources, 0);
    for (int r = m_next; r < end; ++r) {
        const CGenericDataRow& row = m_table.GetRow(m_all ? r : m_chosen[std::size_t(r)]);
        m_columns.Copy(row, m_input.rows[std::size_t(r)], m_input.positions.data() + std::size_t(r) * sources);
    }
    m_next = end;
    // True once all rows are in, and so at once for an empty table.
    return m_next == m_rows;
}

SGroupingResult GroupKeywords(const SGroupingInput& input, const SGroupingOptions& options,
                              const GroupingProgress& report, const std::atomic<bool>* cancel)
{
    CProgress progress(report, cancel);
    STokens tokens;
    SGroupingResult result;
    if (Tokenize(input, tokens, progress)) {
        // A cancelled grouping returns an empty result here; the test at the end marks it as
        // cancelled.
        result = options.by == EGroupBy::kModifier ? GroupByModifier(input, options, tokens, progress)
                                                   : GroupByWords(input, options, tokens, progress);
    }
    if (!progress.Cancelled()) {
        // The result names the seed it worked with: the given one with its spaces tidied, or the
        // words found in most keywords.
        result.seed = options.seed.simplified();
        if (result.seed.isEmpty())
            result.seed = InferredSeed(tokens);
    }
    // Asked again because the flag may be set while the seed is worked out. A cancelled call gives
    // back an empty result with the mark and nothing half done.
    if (progress.Cancelled()) {
        result = SGroupingResult();
        result.cancelled = true;
    } else if (report) {
        // The phases report at most 90, so 100 tells the receiver that the grouping has finished.
        report(100);
    }
    return result;
}
