#pragma once
#include "data/Variant.h"

#include <cstdint>

class CArchive;

// One cell of a table: a variant value.
class CGenericData {
public:
    CGenericData() noexcept = default;
    explicit CGenericData(const CVariant& value) : m_value(value) { }

    CGenericData& operator=(const CVariant& value)
    {
        m_value = value;
        return *this;
    }
    const CVariant& Value() const { return m_value; }

    // Compares another cell's value a with this cell's value b for sorting:
    // empty b before non-empty a gives -1 (and the reverse +1); otherwise b's
    // type decides and a's payload is read as that type. Numbers give +1 when
    // a < b (so an ascending sort puts the largest first), dates -1 when a < b,
    // texts the difference of the first differing code units with A to Z
    // folded (or -1/0/+1 when case sensitive). Other types compare equal.
    int CompareTo(const CVariant& a, bool caseSensitive) const;

    void Serialize(CArchive& ar);

private:
    CVariant m_value;
};

// Writes count cells, each as a tagged object: a row's content after its count.
void WriteCells(CArchive& ar, const CGenericData* cells, std::uint32_t count);

// A whole row at once when its class and its cells' class were written
// before (rowTag and cellTag refer to them): the row's tag, count and tagged
// cells. False, writing nothing, when the general path must do it.
bool WriteTaggedRow(CArchive& ar, std::uint16_t rowTag, std::uint16_t cellTag, const CGenericData* cells,
                    std::uint32_t count);

// The exact text comparison of the cell comparison (CompareNoCase's twin), on
// code units; the end of a text counts as a zero unit and a zero unit ends the comparison.
int CompareTextsExactly(QStringView a, QStringView b);
