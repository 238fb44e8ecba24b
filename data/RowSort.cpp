#include "data/RowSort.h"

#include "data/SortableObArray.h"

#include <algorithm>
#include <cstring>

namespace {
struct SortKey {
    std::uint64_t bits;         // the payload, as the cell comparison reads it
    std::uint64_t prefix;       // texts: four folded units from the first one that may differ
    std::uint64_t prefix2;      // texts: the four folded units after those
    const CGenericData* cell;   // nullptr: the row has no such cell
    std::int32_t row;           // where the row stood before the sort
    std::uint16_t vt;
};

inline std::uint32_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? std::uint32_t(c) + ('a' - 'A') : std::uint32_t(c);
}

template <typename T>
T Read(std::uint64_t bits)
{
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename T>
int LargestFirst(std::uint64_t a, std::uint64_t b)
{
    const T x = Read<T>(a);
    const T y = Read<T>(b);
    return x < y ? 1 : (y < x ? -1 : 0);
}

// The units all texts of the column share (folded), up to the first zero
// unit: comparisons of two texts can only differ after them.
qsizetype CommonPrefix(const std::vector<SortKey, CHugePageAllocator<SortKey>>& keys)
{
    QStringView first;
    bool any = false;
    qsizetype common = 0;
    for (const SortKey& k : keys) {
        if (!k.cell || k.vt != VT_BSTR)
            continue;
        const QStringView text = k.cell->Value().TextView();
        if (!any) {
            first = text;
            common = text.size();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i].unicode() == 0) {
                    common = i;
                    break;
                }
            }
            any = true;
            continue;
        }
        qsizetype i = 0;
        while (i < common && i < text.size() && Fold(text[i].unicode()) == Fold(first[i].unicode()))
            ++i;
        common = i;
        if (common == 0)
            break;
    }
    return common;
}

std::uint64_t Prefix(QStringView text, qsizetype from)
{
    std::uint64_t key = 0;
    bool ended = false;
    for (qsizetype i = from; i < from + 4; ++i) {
        std::uint32_t unit = 0;
        if (!ended && i < text.size())
            unit = Fold(text[i].unicode());
        ended = ended || unit == 0;
        key = (key << 16) | unit;
    }
    return key;
}

// The row comparison on keys: x is the row at the higher position (its cell
// is a), y the other (its cell is b); the result is b's CompareTo(a).
int Compare(const SortKey& x, const SortKey& y)
{
    if (x.cell && !y.cell)
        return -1;
    if (!x.cell)
        return y.cell ? 1 : 0;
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
            return CompareTextsFoldingAsciiCase(x.cell->Value().TextView(), y.cell->Value().TextView());
        }
        return y.cell->CompareTo(x.cell->Value(), false);
    default: return 0;
    }
}
// FNV-1a over the folded units up to the first zero unit, where text
// comparisons end too.
std::uint64_t FoldedTextHash(QStringView text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (QChar c : text) {
        const std::uint32_t unit = Fold(c.unicode());
        if (unit == 0)
            break;
        hash = (hash ^ unit) * 1099511628211ull;
    }
    return hash;
}

// When every row holds a text and no two texts compare equal, the sorted
// order is unique, so a faster sort gives exactly what the Shell sort gives.
// Harvested keywords all begin with the seed and share longer beginnings
// still, which makes the Shell sort's many full comparisons slow. Returns
// false, with the keys back in their first order, when that does not hold.
template <typename Keys, typename CompareKeys>
bool SortDistinctTexts(Keys& keys, CompareKeys compare)
{
    // Ties show as equal hashes of the folded texts; finding them first spares
    // a table with ties the cost of sorting twice.
    std::vector<std::uint64_t> hashes;
    hashes.reserve(keys.size());
    for (const SortKey& k : keys) {
        if (!k.cell || k.vt != VT_BSTR)
            return false;
        hashes.push_back(FoldedTextHash(k.cell->Value().TextView()));
    }
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end())
        return false;
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) { return compare(a, b) < 0; });
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (compare(keys[i], keys[i - 1]) == 0) {
            // A tie: its order is the Shell sort's to decide.
            Keys first(keys.size());
            for (const SortKey& k : keys)
                first[std::size_t(k.row)] = k;
            keys = std::move(first);
            return false;
        }
    }
    return true;
}
}

void SortRowsByColumn(CRowArray& rows, int column, bool descending)
{
    const int n = int(rows.size());
    if (n < 2)
        return;
    std::vector<SortKey, CHugePageAllocator<SortKey>> keys;
    keys.resize(std::size_t(n));
    for (int r = 0; r < n; ++r) {
        SortKey& k = keys[std::size_t(r)];
        k.cell = rows[std::size_t(r)].CellAt(column);
        k.row = r;
        k.vt = k.cell ? k.cell->Value().Type() : std::uint16_t(VT_EMPTY);
        k.bits = k.cell ? k.cell->Value().AsUI8() : 0;
        k.prefix = 0;
        k.prefix2 = 0;
    }
    const qsizetype skip = CommonPrefix(keys);
    for (SortKey& k : keys) {
        if (!k.cell || k.vt != VT_BSTR)
            continue;
        const QStringView text = k.cell->Value().TextView();
        k.prefix = Prefix(text, skip);
        // Only when the first four units did not end the text.
        if ((k.prefix & 0xFFFF) != 0)
            k.prefix2 = Prefix(text, skip + 4);
    }

    const auto compare = [descending](const SortKey& x, const SortKey& y) {
        return descending ? -Compare(x, y) : Compare(x, y);
    };
    if (!SortDistinctTexts(keys, compare))
        ShellSort(keys.data(), n, compare);

    // Position i takes the row that stood at keys[i].row: follow each cycle once.
    for (int i = 0; i < n; ++i) {
        if (keys[std::size_t(i)].row == i || keys[std::size_t(i)].row < 0)
            continue;
        CGenericDataRow held = std::move(rows[std::size_t(i)]);
        int j = i;
        for (;;) {
            const int from = keys[std::size_t(j)].row;
            keys[std::size_t(j)].row = -1;
            if (from == i) {
                rows[std::size_t(j)] = std::move(held);
                break;
            }
            rows[std::size_t(j)] = std::move(rows[std::size_t(from)]);
            j = from;
        }
    }
}
