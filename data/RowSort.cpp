#include "data/RowSort.h"

#include "data/SortableObArray.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

namespace {
struct SSortKey {
    // Left unset: every key is filled in before it is read, and an array of
    // a million keys then costs no pass that only clears it.
    SSortKey() { }

    // The payload, as the cell comparison reads it; for a text in a column of
    // texts, where its folded units (ended by a zero unit) are kept.
    std::uint64_t bits;
    // Texts: the codes of their folded units from the first one that may
    // differ, as many as fit in each word, the words one after the other.
    // Three words hold most keywords whole, so few are read a second time.
    std::uint64_t prefix;
    std::uint64_t prefix2;
    std::uint64_t prefix3;
    std::int32_t row;           // where the row stood before the sort
    std::uint16_t vt;
    bool present;               // false: the row has no such cell
};

using Cells = const CGenericData* const*;

inline std::uint32_t Fold(char16_t c)
{
    return AsciiLowerChar(c);
}

template <typename T> T Read(std::uint64_t bits)
{
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename T> int LargestFirst(std::uint64_t a, std::uint64_t b)
{
    const T x = Read<T>(a);
    const T y = Read<T>(b);
    return x < y ? 1 : (y < x ? -1 : 0);
}

bool IsText(const SSortKey& k)
{
    return k.present && k.vt == VT_BSTR;
}

// Memory for folded units, not filled in: each unit is written before it is
// read. Grows by blocks, so units never move once written.
class CFoldedUnits {
public:
    CFoldedUnits() = default;
    CFoldedUnits(const CFoldedUnits&) = delete;
    CFoldedUnits& operator=(const CFoldedUnits&) = delete;
    ~CFoldedUnits()
    {
        for (const auto& [units, size] : m_blocks)
            CHugePageAllocator<char16_t>().deallocate(units, size);
    }
    // Where the next size units go; a new block holds at least blockSize.
    char16_t* Room(std::size_t size, std::size_t blockSize)
    {
        if (m_left < size) {
            m_left = std::max(size, blockSize);
            m_next = CHugePageAllocator<char16_t>().allocate(m_left);
            m_blocks.emplace_back(m_next, m_left);
        }
        char16_t* room = m_next;
        m_next += size;
        m_left -= size;
        return room;
    }

private:
    std::vector<std::pair<char16_t*, std::size_t>> m_blocks;
    char16_t* m_next = nullptr;
    std::size_t m_left = 0;
};

// Which units occur in the texts of a column.
using UnitsSeen = std::vector<std::uint8_t>;

// Runs work(begin, end, part) over [0, n): for a long column in two halves
// (parts 0 and 1) at once.
template <typename Work> void InHalves(std::size_t n, Work work)
{
    if (n < std::size_t(kParallelSortRows)) {
        work(std::size_t(0), n, 0);
        return;
    }
    std::thread other([&] { work(n / 2, n, 1); });
    work(std::size_t(0), n / 2, 0);
    other.join();
}

// Keys of the rows from begin to end. Each text's units as the comparison
// sees them (folded, up to the first zero unit, then a zero) are copied once
// into units, so that the sort reads each text from there with one cache
// miss instead of following a cell to its text block again for every few
// units it looks at.
void MakeKeys(CellSpan cells, SSortKey* keys, std::size_t begin, std::size_t end,
              CFoldedUnits& units, UnitsSeen& seen, ESortTexts given)
{
    seen.assign(0x10000, 0);
    std::uint8_t* const seenAt = seen.data();
    // Rows go in batches: the texts of the next batch are fetched ahead and
    // those of this one looked up first, so that their cache misses overlap
    // instead of each waiting for the last.
    constexpr std::size_t kBatch = 32;
    QStringView texts[kBatch];
    for (std::size_t from = begin; from < end; from += kBatch) {
        const std::size_t to = std::min(end, from + kBatch);
        for (std::size_t r = to; r < std::min(end, to + kBatch); ++r) {
            if (cells[r] && cells[r]->Value().Type() == VT_BSTR) {
                // Every line of the text: keywords often run past the first.
                const QStringView text = cells[r]->Value().TextView();
                for (qsizetype at = 0; at < text.size(); at += 32)
                    __builtin_prefetch(text.utf16() + at);
                __builtin_prefetch(text.utf16() + text.size());
            }
        }
        for (std::size_t r = from; r < to; ++r) {
            SSortKey& k = keys[r];
            const CGenericData* cell = cells[r];
            k.row = std::int32_t(r);
            k.present = cell != nullptr;
            k.vt = cell ? cell->Value().Type() : std::uint16_t(VT_EMPTY);
            k.bits = cell ? cell->Value().AsUI8() : 0;
            k.prefix = 0;
            k.prefix2 = 0;
            k.prefix3 = 0;
            if (IsText(k))
                texts[r - from] = cell->Value().TextView();
        }
        for (std::size_t r = from; r < to; ++r) {
            SSortKey& k = keys[r];
            if (!IsText(k))
                continue;
            const QStringView text = texts[r - from];
            if (given == ESortTexts::kFoldedEnded) {
                // Already as the copy would be: only the units seen are needed.
                const char16_t* in = text.utf16();
                k.bits = reinterpret_cast<std::uintptr_t>(in);
                for (qsizetype i = 0; i < text.size() && in[i] != 0; ++i)
                    seenAt[in[i]] = 1;
                continue;
            }
            char16_t* out = units.Room(std::size_t(text.size()) + 1, (end - r) * 40);
            k.bits = reinterpret_cast<std::uintptr_t>(out);
            const char16_t* in = text.utf16();
            qsizetype i = 0;
            for (; i < text.size(); ++i) {
                const char16_t folded = char16_t(Fold(in[i]));
                if (folded == 0)
                    break;
                seenAt[folded] = 1;
                out[i] = folded;
            }
            out[i] = 0;
        }
    }
}

const char16_t* Units(const SSortKey& k)
{
    return reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(k.bits));
}

// How the units of texts become the numbers their keys carry: each unit that
// occurs by its rank among them (0 ends a text), in as few bits as the ranks
// need. The numbers order as the units do, and a key carries as many units
// as fit, so fewer texts have to be read again further on.
struct STextCoding {
    qsizetype skip = 0;   // the units every text shares
    std::vector<std::uint16_t> code;
    int bits = 16;
    int perWord = 4;
    std::uint64_t lastUnit = 0xFFFF;   // where a word keeps its last unit
    bool textsOnly = false;            // every row has a text: keys compare by their units alone
    bool descending = false;

    int Stride() const { return 3 * perWord; }
};

STextCoding CodingOf(const UnitsSeen (&seen)[2], qsizetype skip)
{
    STextCoding coding;
    coding.skip = skip;
    coding.code.assign(0x10000, 0);
    std::uint32_t rank = 0;
    for (std::size_t u = 1; u < 0x10000; ++u) {
        if ((seen[0].size() > u && seen[0][u]) || (seen[1].size() > u && seen[1][u]))
            coding.code[u] = std::uint16_t(++rank);
    }
    coding.bits = 1;
    while ((1u << coding.bits) <= rank)
        ++coding.bits;
    coding.perWord = 64 / coding.bits;
    coding.lastUnit = (std::uint64_t(1) << coding.bits) - 1;
    return coding;
}

// The folded units all texts of the column share: comparisons of two texts
// can only differ after them.
template <typename Keys> qsizetype CommonPrefix(const Keys& keys)
{
    const char16_t* first = nullptr;
    qsizetype common = 0;
    for (const SSortKey& k : keys) {
        if (!IsText(k))
            continue;
        const char16_t* units = Units(k);
        if (!first) {
            first = units;
            while (first[common] != 0)
                ++common;
            continue;
        }
        qsizetype i = 0;
        while (i < common && units[i] == first[i])
            ++i;
        common = i;
        if (common == 0)
            break;
    }
    return common;
}

// The codes of one word's folded units from units on; zeros after the end.
std::uint64_t Prefix(const char16_t* units, const STextCoding& coding)
{
    std::uint64_t key = 0;
    for (int i = 0; i < coding.perWord; ++i) {
        const std::uint32_t unit = coding.code[units[i]];
        // The text ends here: the remaining places stay zero. (Less than 64
        // bits to shift, as at least one unit is in already.)
        if (unit == 0)
            return i == 0 ? 0 : key << (coding.bits * (coding.perWord - i));
        key = (key << coding.bits) | unit;
    }
    return key;
}

// The row comparison on keys, except that two texts whose prefixes agree
// compare equal here.
int CompareShallow(const SSortKey& x, const SSortKey& y, Cells cells)
{
    if (x.present && !y.present)
        return -1;
    if (!x.present)
        return y.present ? 1 : 0;
    if (y.vt == VT_EMPTY)
        return x.vt == VT_EMPTY ? 0 : -1;
    if (x.vt == VT_EMPTY)
        return 1;
    switch (y.vt) {
    case VT_I1: return LargestFirst<std::int8_t>(x.bits, y.bits);
    case VT_UI1: return LargestFirst<std::uint8_t>(x.bits, y.bits);
    case VT_I2: return LargestFirst<std::int16_t>(x.bits, y.bits);
    case VT_I4: return LargestFirst<std::int32_t>(x.bits, y.bits);
    case VT_R4: return LargestFirst<float>(x.bits, y.bits);
    case VT_R8: return LargestFirst<double>(x.bits, y.bits);
    case VT_DATE: return -LargestFirst<double>(x.bits, y.bits);
    case VT_BSTR:
        if (x.vt == VT_BSTR) {
            if (x.prefix != y.prefix)
                return x.prefix < y.prefix ? -1 : 1;
            if (x.prefix2 != y.prefix2)
                return x.prefix2 < y.prefix2 ? -1 : 1;
            if (x.prefix3 != y.prefix3)
                return x.prefix3 < y.prefix3 ? -1 : 1;
            return 0;
        }
        return cells[y.row]->CompareTo(cells[x.row]->Value(), false);
    default: return 0;
    }
}

bool BothTexts(const SSortKey& x, const SSortKey& y)
{
    return IsText(x) && IsText(y);
}

// The row comparison on keys: x is the row at the higher position (its cell
// is a), y the other (its cell is b); the result is b's CompareTo(a).
int Compare(const SSortKey& x, const SSortKey& y, Cells cells)
{
    const int shallow = CompareShallow(x, y, cells);
    if (shallow != 0 || !BothTexts(x, y))
        return shallow;
    return CompareNoCase(cells[x.row]->Value().TextView(), cells[y.row]->Value().TextView());
}

// The key's text prefixes from unit `from` on (at most the text's length).
void SetPrefixes(SSortKey& k, qsizetype from, const STextCoding& coding)
{
    const char16_t* units = Units(k) + from;
    k.prefix = Prefix(units, coding);
    // Only when the first word's units did not end the text.
    k.prefix2 = (k.prefix & coding.lastUnit) != 0 ? Prefix(units + coding.perWord, coding) : 0;
    k.prefix3 = (k.prefix2 & coding.lastUnit) != 0 ? Prefix(units + 2 * coding.perWord, coding) : 0;
}

// Whether Compare is a consistent order over these keys, so that a general
// sort may rank them: it is when all cells hold one type (numbers without
// NaN, which compares equal to everything) or none.
template <typename Keys> bool RanksConsistently(const Keys& keys)
{
    std::uint16_t type = VT_EMPTY;
    for (const SSortKey& k : keys) {
        if (!k.present || k.vt == VT_EMPTY)
            continue;
        if (type == VT_EMPTY)
            type = k.vt;
        else if (k.vt != type)
            return false;
        if (type == VT_R4 && std::isnan(Read<float>(k.bits)))
            return false;
        if ((type == VT_R8 || type == VT_DATE) && std::isnan(Read<double>(k.bits)))
            return false;
    }
    return true;
}

// Gaps of the Shell sort from which a pass is shared between two threads.
constexpr int kParallelGap = 128;

struct SRankedRow {
    std::uint32_t rank;
    std::int32_t row;
};

// A range of keys still to be ordered, whose texts agree before unit from.
struct SPart {
    std::size_t begin, end;
    qsizetype from;
    bool keyed = true;        // false: its keys still carry the units before from
    bool inScratch = false;   // its keys stand in the scratch array, not in the keys
};

// Parts larger than this are dealt by their units instead of sorted.
constexpr std::size_t kDealtPart = 256;

std::uint64_t UnitWord(const SSortKey& k, int w)
{
    return w == 0 ? k.prefix : (w == 1 ? k.prefix2 : k.prefix3);
}

// Where two keys' carried units first differ, in bits from the top of the
// first word (the words one after the other, each wordBits long); -1 where
// they agree in all three.
int FirstDifferentBit(const SSortKey& a, const SSortKey& b, int wordBits)
{
    for (int w = 0; w < 3; ++w) {
        const std::uint64_t differ = UnitWord(a, w) ^ UnitWord(b, w);
        if (differ != 0)
            return w * wordBits + std::countl_zero(differ) - (64 - wordBits);
    }
    return -1;
}

// digitBits of a key's carried units from bit at on (zeros past the third word).
class CDigit {
public:
    CDigit(int at, int digitBits, int wordBits) : m_word(at / wordBits), m_digitBits(digitBits), m_wordBits(wordBits)
    {
        m_left = wordBits - at % wordBits;
        m_mask = m_left == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << m_left) - 1;
    }
    std::size_t operator()(const SSortKey& k) const
    {
        const std::uint64_t low = UnitWord(k, m_word) & m_mask;
        if (m_left >= m_digitBits)
            return std::size_t(low >> (m_left - m_digitBits));
        const int more = m_digitBits - m_left;
        const std::uint64_t next = m_word < 2 ? UnitWord(k, m_word + 1) : 0;
        return std::size_t((low << more) | (next >> (m_wordBits - more)));
    }

private:
    int m_word;
    int m_digitBits;
    int m_wordBits;
    int m_left;   // bits of the digit's first word from the digit on
    std::uint64_t m_mask;
};

// Deals the keys of a part whose texts differ somewhere in the units they
// carry into parts by the digit that starts at the first bit where the
// smallest and largest of them differ: the bits before it are the same in
// all. Every deal so splits the part at least in two and skips what its keys
// share, so texts with long shared beginnings take a few passes instead of a
// comparison sort's many. from and into hold the part's keys from its first
// one on; the parts it makes stand in the scratch array or not as toScratch
// says.
void DealPart(const SSortKey* from, SSortKey* into, bool toScratch, const SPart& part, int at,
              const STextCoding& coding, std::vector<SPart>& parts, std::vector<std::uint32_t>& to)
{
    const std::size_t size = part.end - part.begin;
    const int wordBits = coding.perWord * coding.bits;
    const int digitBits = std::clamp(int(std::bit_width(size)) - 4, 1, 16);
    const CDigit digit(at, digitBits, wordBits);
    const std::size_t buckets = std::size_t(1) << digitBits;
    to.assign(buckets, 0);
    for (std::size_t i = 0; i < size; ++i)
        ++to[digit(from[i])];
    std::uint32_t next = 0;
    for (std::size_t d = 0; d < buckets; ++d) {
        const std::size_t b = coding.descending ? buckets - 1 - d : d;
        const std::uint32_t count = to[b];
        if (count == 0)
            continue;
        parts.push_back({part.begin + next, part.begin + next + count, part.from, true, toScratch});
        to[b] = next;
        next += count;
    }
    for (std::size_t i = 0; i < size; ++i)
        into[to[digit(from[i])]++] = from[i];
}

// Orders each of the parts as Compare would and marks where each run of
// equal keys starts. Texts are ordered a few words of units at a time: first
// by the units the keys carry, then each run that agrees so far takes its
// next units and is ordered again. Each text is then read once per key's
// worth of units, not once per comparison, which keeps keywords with long
// shared beginnings fast. Large parts of texts are dealt by their units first.
// scratch, when given, has room at the parts' places; otherwise this thread
// keeps its own.
template <typename Shallow>
void OrderInParts(SSortKey* keys, SSortKey* scratch, std::vector<SPart> parts, std::uint8_t* startsRun,
                  const STextCoding& coding, Shallow shallow)
{
    const auto less = [&](const SSortKey& a, const SSortKey& b) { return shallow(a, b) < 0; };
    // Texts only (further on, every part): the same order without the cases of the general comparison.
    const auto unitsLess = [](const SSortKey& a, const SSortKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return a.prefix2 != b.prefix2 ? a.prefix2 < b.prefix2 : a.prefix3 < b.prefix3;
    };
    const auto unitsMore = [](const SSortKey& a, const SSortKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix > b.prefix;
        return a.prefix2 != b.prefix2 ? a.prefix2 > b.prefix2 : a.prefix3 > b.prefix3;
    };
    std::vector<SSortKey, CHugePageAllocator<SSortKey>> own;
    std::vector<std::uint32_t> counts;
    while (!parts.empty()) {
        const SPart part = parts.back();
        parts.pop_back();
        // Dealt parts go back and forth between the keys and the scratch
        // array, and only those that are ordered move back to the keys.
        SSortKey* const first = (part.inScratch ? scratch : keys) + part.begin;
        SSortKey* const last = first + (part.end - part.begin);
        if (!part.keyed) {
            for (SSortKey* k = first; k != last; ++k)
                SetPrefixes(*k, part.from, coding);
        }
        const bool textsOnly = coding.textsOnly || part.from != coding.skip;
        if (textsOnly && part.end - part.begin > kDealtPart) {
            const auto [low, high] = std::minmax_element(first, last, unitsLess);
            const int at = FirstDifferentBit(*low, *high, coding.perWord * coding.bits);
            if (at < 0) {
                // All agree so far: one run, unless the texts go on.
                if ((low->prefix3 & coding.lastUnit) != 0) {
                    parts.push_back({part.begin, part.end, part.from + coding.Stride(), false, part.inScratch});
                } else {
                    if (part.inScratch)
                        std::copy(first, last, keys + part.begin);
                    startsRun[part.begin] = 1;
                }
                continue;
            }
            if (scratch) {
                DealPart(first, (part.inScratch ? keys : scratch) + part.begin, !part.inScratch, part, at, coding,
                         parts, counts);
            } else {
                own.resize(std::max(own.size(), part.end - part.begin));
                DealPart(first, own.data(), false, part, at, coding, parts, counts);
                std::copy(own.data(), own.data() + (part.end - part.begin), first);
            }
            continue;
        }
        if (!textsOnly)
            std::sort(first, last, less);
        else if (coding.descending)
            std::sort(first, last, unitsMore);
        else
            std::sort(first, last, unitsLess);
        if (part.inScratch)
            std::copy(first, last, keys + part.begin);
        const auto same = [&](const SSortKey& a, const SSortKey& b) {
            if (textsOnly)
                return a.prefix == b.prefix && a.prefix2 == b.prefix2 && a.prefix3 == b.prefix3;
            return shallow(a, b) == 0;
        };
        for (std::size_t i = part.begin; i < part.end;) {
            std::size_t j = i + 1;
            while (j < part.end && same(keys[j], keys[i]))
                ++j;
            startsRun[i] = 1;
            // Texts that agree so far and go on past these units: look further.
            if (j - i > 1 && IsText(keys[i]) && (keys[i].prefix3 & coding.lastUnit) != 0)
                parts.push_back({i, j, part.from + coding.Stride(), false});
            i = j;
        }
    }
}

// Runs OrderInParts over parts, which together cover [0, n): for a long
// column the first parts up to about half the keys on a thread of their own.
template <typename Shallow>
void OrderPartsInHalves(SSortKey* keys, SSortKey* scratch, std::size_t n, std::vector<SPart> parts,
                        std::uint8_t* startsRun, const STextCoding& coding, Shallow shallow)
{
    std::size_t half = 0;
    std::size_t taken = 0;
    if (n >= std::size_t(kParallelSortRows)) {
        for (; half < parts.size() && taken < n / 2; ++half)
            taken += parts[half].end - parts[half].begin;
    }
    if (half == 0 || half == parts.size()) {
        OrderInParts(keys, scratch, std::move(parts), startsRun, coding, shallow);
        return;
    }
    std::vector<SPart> first(parts.begin(), parts.begin() + std::ptrdiff_t(half));
    parts.erase(parts.begin(), parts.begin() + std::ptrdiff_t(half));
    std::thread other([&] { OrderInParts(keys, scratch, std::move(first), startsRun, coding, shallow); });
    OrderInParts(keys, scratch, std::move(parts), startsRun, coding, shallow);
    other.join();
}

// A column of texts only: the keys are first dealt into buckets by the top
// bits of their first word (the buckets follow each other in the order of
// the sort, so no run of equal keys crosses two), and each bucket is then
// ordered on its own, which is less work than ordering them all at once.
template <typename Keys, typename Shallow>
void OrderTextsByBuckets(Keys& keys, std::vector<std::uint8_t>& startsRun, const STextCoding& coding, Shallow shallow)
{
    const std::size_t n = keys.size();
    const int wordBits = coding.perWord * coding.bits;
    const int digitBits = std::clamp(int(std::bit_width(n)) - 4, 1, std::min(16, wordBits));
    const int shift = wordBits - digitBits;
    const std::size_t buckets = std::size_t(1) << digitBits;
    std::vector<std::size_t> counts[2] = {std::vector<std::size_t>(buckets), std::vector<std::size_t>(buckets)};
    InHalves(n, [&](std::size_t begin, std::size_t end, int half) {
        std::vector<std::size_t>& count = counts[half];
        for (std::size_t i = begin; i < end; ++i)
            ++count[std::size_t(keys[i].prefix >> shift)];
    });
    // Where each half's keys of each bucket go.
    std::vector<std::size_t> at[2] = {std::vector<std::size_t>(buckets), std::vector<std::size_t>(buckets)};
    std::vector<SPart> parts;
    std::size_t next = 0;
    for (std::size_t d = 0; d < buckets; ++d) {
        const std::size_t b = coding.descending ? buckets - 1 - d : d;
        const std::size_t size = counts[0][b] + counts[1][b];
        if (size == 0)
            continue;
        parts.push_back({next, next + size, coding.skip});
        at[0][b] = next;
        at[1][b] = next + counts[0][b];
        next += size;
    }
    Keys dealt(n);
    InHalves(n, [&](std::size_t begin, std::size_t end, int half) {
        std::vector<std::size_t>& to = at[half];
        for (std::size_t i = begin; i < end; ++i)
            dealt[to[std::size_t(keys[i].prefix >> shift)]++] = keys[i];
    });
    keys.swap(dealt);
    // The keys' old places are free: large buckets are dealt again through them.
    OrderPartsInHalves(keys.data(), dealt.data(), n, std::move(parts), startsRun.data(), coding, shallow);
}

// OrderInParts over all keys; a long column is first split at a key from its
// middle (no run of equal keys crosses the split), and each side is ordered
// on a thread of its own.
template <typename Keys, typename Shallow>
void OrderKeys(Keys& keys, std::vector<std::uint8_t>& startsRun, const STextCoding& coding, Shallow shallow)
{
    if (coding.textsOnly) {
        OrderTextsByBuckets(keys, startsRun, coding, shallow);
        return;
    }
    const std::size_t n = keys.size();
    std::size_t split = 0;
    if (n >= std::size_t(kParallelSortRows)) {
        std::vector<SSortKey> sample;
        for (std::size_t i = 0; i < 255; ++i)
            sample.push_back(keys[i * n / 255]);
        const auto less = [&](const SSortKey& a, const SSortKey& b) { return shallow(a, b) < 0; };
        std::nth_element(sample.begin(), sample.begin() + 127, sample.end(), less);
        const SSortKey pivot = sample[127];
        split = std::size_t(std::partition(keys.begin(), keys.end(),
                                           [&](const SSortKey& k) { return shallow(k, pivot) < 0; })
                            - keys.begin());
        // The pivot's run may be the first one: put it on the left instead.
        if (split == 0) {
            split = std::size_t(std::partition(keys.begin(), keys.end(),
                                               [&](const SSortKey& k) { return shallow(k, pivot) <= 0; })
                                - keys.begin());
        }
    }
    if (split == 0 || split == n) {
        OrderInParts(keys.data(), nullptr, {{0, n, coding.skip}}, startsRun.data(), coding, shallow);
        return;
    }
    OrderPartsInHalves(keys.data(), nullptr, n, {{0, split, coding.skip}, {split, n, coding.skip}}, startsRun.data(),
                       coding, shallow);
}

// Ranks the keys of a column of numbers that holds few distinct values
// (positions, counts, strengths) by ordering one key of each value, without
// ordering all keys; ranked, sized to the keys, gets the row's rank at
// [row]. False, doing nothing more, for texts or for many values.
template <typename Keys, typename Shallow, typename Ranked>
bool RankFewValues(const Keys& keys, Shallow shallow, Ranked& ranked)
{
    constexpr std::size_t kMostValues = 4096;
    constexpr int kSlotBits = 13;   // twice as many slots as values
    struct SSlot {
        std::uint64_t bits;
        std::int32_t value = -1;
        std::uint8_t kind;
    };
    std::vector<SSlot> table(std::size_t(1) << kSlotBits);
    std::vector<SSortKey> values;
    // Missing cells, empty cells and each payload are values of their own.
    const auto valueOf = [&](const SSortKey& k) -> SSlot& {
        const std::uint8_t kind = !k.present ? 0 : (k.vt == VT_EMPTY ? 1 : 2);
        const std::uint64_t bits = kind == 2 ? k.bits : 0;
        std::size_t at = std::size_t(((bits ^ kind) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
        while (table[at].value >= 0 && (table[at].bits != bits || table[at].kind != kind))
            at = (at + 1) & (table.size() - 1);
        table[at].bits = bits;
        table[at].kind = kind;
        return table[at];
    };
    for (const SSortKey& k : keys) {
        if (IsText(k))
            return false;
        SSlot& slot = valueOf(k);
        if (slot.value < 0) {
            if (values.size() == kMostValues)
                return false;
            slot.value = std::int32_t(values.size());
            values.push_back(k);
        }
    }
    std::vector<std::int32_t> byOrder(values.size());
    for (std::size_t v = 0; v < values.size(); ++v)
        byOrder[v] = std::int32_t(v);
    std::sort(byOrder.begin(), byOrder.end(), [&](std::int32_t a, std::int32_t b) {
        return shallow(values[std::size_t(a)], values[std::size_t(b)]) < 0;
    });
    std::vector<std::uint32_t> rankOf(values.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < byOrder.size(); ++i) {
        if (i > 0 && shallow(values[std::size_t(byOrder[i])], values[std::size_t(byOrder[i - 1])]) != 0)
            ++rank;
        rankOf[std::size_t(byOrder[i])] = rank;
    }
    ranked.resize(keys.size());
    for (const SSortKey& k : keys)
        ranked[std::size_t(k.row)] = SRankedRow{rankOf[std::size_t(valueOf(k).value)], k.row};
    return true;
}

// Gives the Shell sort's order without its cost per comparison: a fast sort
// ranks the keys (equal keys share a rank), and when there are ties the
// Shell sort then runs on the ranks alone, in the rows' first order. Its
// comparisons come out as they would on the keys, so ties end where they
// would. Without ties the order is unique and the fast sort already has it.
// A pass over long gaps is shared between two threads (its chains are
// independent), which leaves every comparison and swap as it was.
template <typename Keys, typename Shallow> void SortByRanks(Keys& keys, const STextCoding& coding, Shallow shallow)
{
    std::vector<SRankedRow, CHugePageAllocator<SRankedRow>> ranked;
    if (!RankFewValues(keys, shallow, ranked)) {
        std::vector<std::uint8_t> startsRun(keys.size());
        OrderKeys(keys, startsRun, coding, shallow);
        // Without ties (distinct keywords) the keys are in their final order.
        if (std::find(startsRun.begin() + 1, startsRun.end(), 0) == startsRun.end())
            return;
        ranked.resize(keys.size());
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0 && startsRun[i])
                ++rank;
            ranked[std::size_t(keys[i].row)] = SRankedRow{rank, keys[i].row};
        }
    }
    auto byRank = [](const SRankedRow& x, const SRankedRow& y) {
        return x.rank < y.rank ? -1 : (y.rank < x.rank ? 1 : 0);
    };
    const int n = int(ranked.size());
    SRankedRow* elements = ranked.data();
    ShellSortGaps(n, [&](int step) {
        if (n < kParallelSortRows || step < kParallelGap) {
            ShellSortPass(elements, n, step, 0, step, byRank);
            return;
        }
        std::thread other([&] {
            auto compare = byRank;
            ShellSortPass(elements, n, step, step / 2, step, compare);
        });
        ShellSortPass(elements, n, step, 0, step / 2, byRank);
        other.join();
    });
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i].row = ranked[i].row;
}

}

std::vector<int> SortOrder(CellSpan cells, bool descending, ESortTexts texts)
{
    const int n = int(cells.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        order[std::size_t(r)] = r;
    if (n < 2)
        return order;
    std::vector<SSortKey, CHugePageAllocator<SSortKey>> keys;
    keys.resize(std::size_t(n));
    CFoldedUnits units[2];
    UnitsSeen seen[2];
    InHalves(keys.size(), [&](std::size_t begin, std::size_t end, int part) {
        MakeKeys(cells, keys.data(), begin, end, units[part], seen[part], texts);
    });
    STextCoding coding = CodingOf(seen, CommonPrefix(keys));
    coding.textsOnly = std::all_of(keys.begin(), keys.end(), IsText);
    coding.descending = descending;
    InHalves(keys.size(), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t r = begin; r < end; ++r) {
            if (IsText(keys[r]))
                SetPrefixes(keys[r], coding.skip, coding);
        }
    });

    const Cells cellAt = cells.data();
    if (RanksConsistently(keys)) {
        if (descending) {
            SortByRanks(keys, coding,
                        [cellAt](const SSortKey& x, const SSortKey& y) { return -CompareShallow(x, y, cellAt); });
        } else {
            SortByRanks(keys, coding,
                        [cellAt](const SSortKey& x, const SSortKey& y) { return CompareShallow(x, y, cellAt); });
        }
    } else {
        // A text compared with a number reads as 0, as its cell's payload does.
        for (SSortKey& k : keys) {
            if (IsText(k))
                k.bits = 0;
        }
        const auto compare = [descending, cellAt](const SSortKey& x, const SSortKey& y) {
            return descending ? -Compare(x, y, cellAt) : Compare(x, y, cellAt);
        };
        ShellSort(keys.data(), n, compare);
    }
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = keys[std::size_t(i)].row;
    return order;
}

void ApplyRowOrder(CRowArray& rows, std::vector<int> order)
{
    const int n = int(std::min(order.size(), rows.size()));
    // Position i takes the row that stood at order[i]: follow each cycle once.
    for (int i = 0; i < n; ++i) {
        if (order[std::size_t(i)] == i || order[std::size_t(i)] < 0)
            continue;
        CGenericDataRow held = std::move(rows[std::size_t(i)]);
        int j = i;
        for (;;) {
            const int from = order[std::size_t(j)];
            order[std::size_t(j)] = -1;
            if (from == i) {
                rows[std::size_t(j)] = std::move(held);
                break;
            }
            rows[std::size_t(j)] = std::move(rows[std::size_t(from)]);
            j = from;
        }
    }
}

void SortRowsByColumn(CRowArray& rows, int column, bool descending)
{
    if (rows.size() < 2)
        return;
    std::vector<const CGenericData*> cells(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        cells[r] = rows[r].CellAt(column);
    ApplyRowOrder(rows, SortOrder(cells, descending));
}
