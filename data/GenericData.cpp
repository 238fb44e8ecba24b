/*
 * Orders, stores and loads the value of a single table cell. CompareTo lets the type of its own
 * value choose the comparison, and hands texts to CompareTextsExactly or its case-folding twin. A
 * stored cell is a type word and then a payload, whose length is fixed by the type or, for a text,
 * given by a byte count in front of the units. ReadValue takes the same layout apart, so the
 * writers and the reader must change together. WriteCells and WriteTaggedRow also put an object
 * tag before each cell, the second one in a single block measured beforehand.
 */
#include "data/GenericData.h"

#include "data/Archive.h"
#include "text/AsciiCase.h"

namespace {
// With a = 3 and b = 5 the result is 1, which puts 5 ahead in an ascending sort. Comparing rather
// than subtracting cannot overflow at the ends of a type's range.
template <typename T> int CompareNumbersLargestFirst(T a, T b)
{
    if (a < b)
        return 1;
    if (b < a)
        return -1;
    return 0;
}

// A text cell compares with the text form of the other value.
QString TextOf(const CVariant& value)
{
    return value.Type() == VT_BSTR ? value.TextValue() : value.ToDisplayText();
}
}

int CompareTextsExactly(QStringView a, QStringView b)
{
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    // The loop needs no bound, because a text past its end supplies 0. "ab" against "abc" meets 0
    // against "c" and gives -1; equal texts stop at the 0 they share.
    for (qsizetype i = 0;; ++i) {
        const char16_t f = i < na ? pa[i] : 0;
        const char16_t l = i < nb ? pb[i] : 0;
        if (f != l)
            return f < l ? -1 : 1;
        if (f == 0)
            return 0;
    }
}

int CGenericData::CompareTo(const CVariant& a, bool caseSensitive) const
{
    const CVariant& b = m_value;
    // Two empty values pass both tests and end in the default case as equal.
    if (b.IsEmpty() && !a.IsEmpty())
        return -1;
    if (!b.IsEmpty() && a.IsEmpty())
        return 1;
    switch (b.Type()) {
    case VT_I1: return CompareNumbersLargestFirst(a.AsI1(), b.AsI1());
    case VT_UI1: return CompareNumbersLargestFirst(a.AsUI1(), b.AsUI1());
    case VT_I2: return CompareNumbersLargestFirst(a.AsI2(), b.AsI2());
    case VT_I4: return CompareNumbersLargestFirst(a.AsI4(), b.AsI4());
    case VT_R4: return CompareNumbersLargestFirst(a.AsR4(), b.AsR4());
    case VT_R8: return CompareNumbersLargestFirst(a.AsR8(), b.AsR8());
    // Dates are compared as doubles and the sign is turned round, so earlier dates come first: a =
    // 3 and b = 5 gives -1.
    case VT_DATE: return -CompareNumbersLargestFirst(a.AsR8(), b.AsR8());
    case VT_BSTR: {
        // Two texts are compared through views, so the usual case builds no QString per
        // comparison.
        if (a.Type() == VT_BSTR) {
            return caseSensitive ? CompareTextsExactly(a.TextView(), b.TextView())
                                 : CompareNoCase(a.TextView(), b.TextView());
        }
        const QString textA = TextOf(a);
        return caseSensitive ? CompareTextsExactly(textA, b.TextView()) : CompareNoCase(textA, b.TextView());
    }
    default: return 0;
    }
}

namespace {
// True when the type word is the whole stored value. WriteValue, WriteTaggedRow and ReadValue all
// ask here, so they agree on which cells have no bytes after that word.
bool HasNoPayload(std::uint16_t vt)
{
    return (vt & (VT_ARRAY | VT_BYREF)) || vt > VT_UI8 || vt == VT_EMPTY || vt == VT_NULL || vt == VT_VARIANT
        || vt == VT_DECIMAL || vt == 15;
}

// Copies through memcpy because the target may be unaligned, and returns the position just after
// the value so that calls can follow one another.
template <typename T> unsigned char* Put(unsigned char* at, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

// Bytes of a payload of fixed size; 0 for a text and for the types whose cells are never stored.
std::size_t FixedPayloadSize(std::uint16_t vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2: return 2;
    case VT_I4:
    case VT_ERROR:
    case VT_UI4:
    case VT_R4: return 4;
    case VT_R8:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
    case VT_CY: return 8;
    default: return 0;
    }
}

// The payload of a cell whose FixedPayloadSize is size (1, 2, 4 or 8), little-endian.
unsigned char* PutFixedPayload(unsigned char* at, const CVariant& v, std::size_t size)
{
    // The size must come from a nonzero FixedPayloadSize, as the default case writes eight bytes.
    // Floating-point values and dates go out as their bits, which ReadValue copies back.
    switch (size) {
    case 1: *at = v.AsUI1(); return at + 1;
    case 2: return Put(at, v.AsUI2());
    case 4: return Put(at, v.AsUI4());
    default: return Put(at, v.AsUI8());
    }
}

// The cell's tag (when given), type word and payload, most cells in one go
// through the buffer.
void WriteValue(CArchive& ar, const CVariant& v, std::uint16_t tag = 0)
{
    const std::uint16_t vt = v.Type();
    // The longest run written here is a tag, a type word and eight payload bytes, 12 in all; a
    // text's units do not go through this room.
    unsigned char* const start = ar.Room(24);
    unsigned char* at = start;
    if (tag) {
        at = Put(at, tag);
        ar.CountObject();
    }
    at = Put(at, vt);
    if (!HasNoPayload(vt)) {
        if (const std::size_t size = FixedPayloadSize(vt)) {
            at = PutFixedPayload(at, v, size);
        } else if (vt == VT_BSTR) {
            const QStringView text = v.TextView();
            // The length counts bytes, not code units: "abc" is stored as 6.
            at = Put(at, std::uint32_t(text.size()) * 2);
            // The head has to be committed first, since the units are handed to the archive itself
            // and must land behind it.
            ar.Advance(std::size_t(at - start));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            ar.WriteBytes(text.utf16(), std::size_t(text.size()) * 2);
#else
            for (QChar c : text)
                ar.WriteWord(c.unicode());
#endif
            return;
        }
        // interface pointers are never stored
    }
    ar.Advance(std::size_t(at - start));
}

// The type word decides how many bytes follow. Taking more or fewer than the writer put there
// would shift every later cell.
CVariant ReadValue(CArchive& ar)
{
    const std::uint16_t vt = ar.ReadWord();
    if (HasNoPayload(vt))
        return CVariant::Tag(vt);
    switch (vt) {
    case VT_I2: return CVariant::I2(std::int16_t(ar.ReadWord()));
    case VT_BOOL: return CVariant::BoolWord(std::int16_t(ar.ReadWord()));
    case VT_UI2: return CVariant::UI2(ar.ReadWord());
    case VT_I4: return CVariant::I4(ar.ReadLong());
    case VT_ERROR: return CVariant::Error(ar.ReadLong());
    case VT_UI4: return CVariant::UI4(ar.ReadDWord());
    case VT_R4: {
        const std::uint32_t bits = ar.ReadDWord();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return CVariant::R4(f);
    }
    case VT_R8:
    case VT_DATE: {
        const std::uint64_t bits = ar.ReadQWord();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return vt == VT_R8 ? CVariant::R8(d) : CVariant::Date(d);
    }
    case VT_CY: {
        // The low half comes first, matching the eight little-endian bytes written: low 1 and high
        // 1 give 4294967297.
        const std::uint32_t low = ar.ReadDWord();
        const std::uint32_t high = std::uint32_t(ar.ReadLong());
        return CVariant::Currency(std::int64_t((std::uint64_t(high) << 32) | low));
    }
    case VT_I8: return CVariant::I8(std::int64_t(ar.ReadQWord()));
    case VT_UI8: return CVariant::UI8(ar.ReadQWord());
    case VT_I1: return CVariant::I1(std::int8_t(ar.ReadByte()));
    case VT_UI1: return CVariant::UI1(ar.ReadByte());
    case VT_BSTR: {
        const std::uint32_t byteLength = ar.ReadDWord();
        // Checked before the allocation below, whose size comes straight from the file.
        ar.Require(byteLength);
        const std::uint32_t units = byteLength / 2;
        char16_t* data = nullptr;
        // The variant takes over the block before it is filled, so the block has an owner if the
        // read raises an exception.
        CVariant text = CVariant::AdoptText(units ? CVariant::AllocateText(units, &data) : nullptr);
        if (units)
            ar.ReadBytes(data, std::size_t(units) * 2);
#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
        for (std::uint32_t i = 0; i < units; ++i)
            data[i] = qFromLittleEndian(data[i]);
#endif
        // A length of 7 gives three units from six bytes; the seventh must still be consumed, or
        // the next cell would start a byte early.
        if (byteLength % 2)
            ar.ReadByte();   // half a code unit: dropped
        return text;
    }
    default:
        // Interface pointers (9, 13): nothing this program writes.
        throw CArchiveException(CArchiveException::kBadIndex);
    }
}
}

void WriteCells(CArchive& ar, const CGenericData* cells, std::uint32_t count)
{
    // The tag is 0 until the class has been written to this archive. The first cell then goes
    // through WriteObjectTag, and the tag fetched afterwards serves the remaining cells.
    std::uint16_t tag = ar.ClassTag(kGenericDataClass);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (tag) {
            WriteValue(ar, cells[i].Value(), tag);
        } else {
            ar.WriteObjectTag(kGenericDataClass);
            WriteValue(ar, cells[i].Value());
            tag = ar.ClassTag(kGenericDataClass);
        }
    }
}

bool WriteTaggedRow(CArchive& ar, std::uint16_t rowTag, std::uint16_t cellTag, const CGenericData* cells,
                    std::uint32_t count)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Row tag and count, then a tag, a type word and the payload per cell. A row holding a VT_I4
    // and the text "ab" needs 6 + (4 + 4) + (4 + 4 + 4) = 26 bytes.
    std::size_t total = 2 + 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        const CVariant& v = cells[i].Value();
        const std::uint16_t vt = v.Type();
        total += 2 + 2;
        if (HasNoPayload(vt))
            continue;
        if (const std::size_t size = FixedPayloadSize(vt))
            total += size;
        else if (vt == VT_BSTR)
            total += 4 + std::size_t(v.TextView().size()) * 2;
        else
            return false;   // interface pointers: the general path
    }
    // Both refusals come before anything is written or counted, so the caller can still store the
    // same row the general way.
    unsigned char* const start = ar.RoomFor(total);
    if (!start)
        return false;
    unsigned char* at = Put(start, rowTag);
    at = Put(at, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const CVariant& v = cells[i].Value();
        const std::uint16_t vt = v.Type();
        at = Put(at, cellTag);
        at = Put(at, vt);
        if (HasNoPayload(vt))
            continue;
        if (const std::size_t size = FixedPayloadSize(vt)) {
            at = PutFixedPayload(at, v, size);
        } else {   // a text: the sizing pass let nothing else through
            const QStringView text = v.TextView();
            const std::size_t bytes = std::size_t(text.size()) * 2;
            at = Put(at, std::uint32_t(bytes));
            if (bytes)
                std::memcpy(at, text.utf16(), bytes);
            at += bytes;
        }
    }
    // The filling pass must have produced exactly the bytes that the sizing pass counted; a type
    // added to one belongs in the other.
    ar.Advance(total);
    // The row and each of its cells count as objects, just as WriteValue counts a tagged cell.
    ar.CountObjects(1 + std::uint64_t(count));
    return true;
#else
    Q_UNUSED(ar);
    Q_UNUSED(rowTag);
    Q_UNUSED(cellTag);
    Q_UNUSED(cells);
    Q_UNUSED(count);
    return false;
#endif
}

void CGenericData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteValue(ar, m_value);
        return;
    }
    // Emptied first, so a failed read cannot leave the old value. The exception stops here, and a
    // row being loaded goes on to its next cell.
    m_value.Clear();
    try {
        m_value = ReadValue(ar);
    } catch (const CArchiveException& e) {
        ar.ReportException(e);   // the cell stays empty
    }
}
