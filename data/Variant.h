#pragma once
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>

// Value type tags: the OLE VARIANT numbers, which the list files store as they are.
enum : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

// One cell value: a 16-bit type tag and an 8-byte payload in 12 bytes, so a
// million-row table stays compact. A text is an immutable, reference-counted
// block of UTF-16 code units: copying a variant never copies the text, and the
// text is freed with the last variant that holds it. Any 16-bit tag can be
// held; tags other than the ones with a payload below carry none.
class CVariant {
public:
    CVariant() noexcept = default;
    CVariant(const CVariant& other) noexcept : m_vt(other.m_vt), m_payload{other.m_payload[0], other.m_payload[1]}
    {
        if (m_vt == VT_BSTR)
            RetainText();
    }
    CVariant(CVariant&& other) noexcept : m_vt(other.m_vt), m_payload{other.m_payload[0], other.m_payload[1]}
    {
        other.m_vt = VT_EMPTY;
        other.m_payload[0] = other.m_payload[1] = 0;
    }
    CVariant& operator=(const CVariant& other) noexcept
    {
        if (this != &other)
            *this = CVariant(other);
        return *this;
    }
    CVariant& operator=(CVariant&& other) noexcept
    {
        if (this != &other) {
            Clear();
            m_vt = other.m_vt;
            m_payload[0] = other.m_payload[0];
            m_payload[1] = other.m_payload[1];
            other.m_vt = VT_EMPTY;
            other.m_payload[0] = other.m_payload[1] = 0;
        }
        return *this;
    }
    ~CVariant() { Clear(); }

    static CVariant I1(std::int8_t v) { return Make(VT_I1, v); }
    static CVariant UI1(std::uint8_t v) { return Make(VT_UI1, v); }
    static CVariant I2(std::int16_t v) { return Make(VT_I2, v); }
    static CVariant UI2(std::uint16_t v) { return Make(VT_UI2, v); }
    static CVariant I4(std::int32_t v) { return Make(VT_I4, v); }
    static CVariant UI4(std::uint32_t v) { return Make(VT_UI4, v); }
    static CVariant I8(std::int64_t v) { return Make(VT_I8, v); }
    static CVariant UI8(std::uint64_t v) { return Make(VT_UI8, v); }
    static CVariant R4(float v) { return Make(VT_R4, v); }
    static CVariant R8(double v) { return Make(VT_R8, v); }
    // OLE date: days since 30 December 1899, the time of day as the fraction.
    static CVariant Date(double v) { return Make(VT_DATE, v); }
    // -1 true, 0 false, as the 16-bit payload stores it.
    static CVariant Bool(bool v) { return Make(VT_BOOL, std::int16_t(v ? -1 : 0)); }
    static CVariant BoolWord(std::int16_t v) { return Make(VT_BOOL, v); }
    static CVariant Error(std::int32_t v) { return Make(VT_ERROR, v); }
    // Currency: the value times 10000.
    static CVariant Currency(std::int64_t v) { return Make(VT_CY, v); }
    static CVariant Text(QStringView text);
    static CVariant Text(const char16_t* units, std::size_t count);
    // A tag without a payload (VT_EMPTY, VT_NULL, or one of the tags the list
    // files store without one). For a tag that has a payload, the payload is 0.
    static CVariant Tag(std::uint16_t vt);

    std::uint16_t Type() const { return m_vt; }
    bool IsEmpty() const { return m_vt == VT_EMPTY; }
    void Clear() noexcept
    {
        if (m_vt == VT_BSTR)
            ReleaseText();
        m_vt = VT_EMPTY;
        m_payload[0] = m_payload[1] = 0;
    }

    // The payload read as the named type, whatever the tag (the table's
    // comparison reads another cell's payload that way). A text reads as 0.
    std::int8_t AsI1() const { return Load<std::int8_t>(); }
    std::uint8_t AsUI1() const { return Load<std::uint8_t>(); }
    std::int16_t AsI2() const { return Load<std::int16_t>(); }
    std::uint16_t AsUI2() const { return Load<std::uint16_t>(); }
    std::int32_t AsI4() const { return Load<std::int32_t>(); }
    std::uint32_t AsUI4() const { return Load<std::uint32_t>(); }
    std::int64_t AsI8() const { return Load<std::int64_t>(); }
    std::uint64_t AsUI8() const { return Load<std::uint64_t>(); }
    float AsR4() const { return Load<float>(); }
    double AsR8() const { return Load<double>(); }

    // The text's code units; empty for every other type.
    QStringView TextView() const
    {
        if (m_vt != VT_BSTR)
            return {};
        const STextBlock* block = Block();
        return block ? QStringView(block->Data(), qsizetype(block->units)) : QStringView(u"", 0);
    }
    QString TextValue() const { return TextView().toString(); }

    // The text form with the given decimal separator: empty -> "", integers as
    // decimal digits, VT_R4 with up to 7 and VT_R8 with up to 15 significant
    // digits, a text as itself. Nothing for a type without a text form.
    std::optional<QString> ToText(QStringView decimalSeparator) const;
    // The same with the user's decimal separator; a value without a text form
    // gives an empty text.
    QString ToDisplayText() const;

    // Exact equality as the table's find uses it: same type and same payload
    // (integers and reals by value, dates as reals, texts code unit by code
    // unit). Empty values, types without a payload and NaN never match.
    bool Matches(const CVariant& other) const;
    // Whether Matches can ever be true for this value (and so whether it can be indexed).
    bool IsMatchable() const;
    // A hash consistent with Matches.
    std::size_t MatchHash() const;

    // Storage of a text; public for the archive reader, which fills a block
    // straight from the file.
    struct STextBlock {
        std::atomic<std::uint32_t> refs;
        std::uint32_t units;
        char16_t* Data() { return reinterpret_cast<char16_t*>(this + 1); }
        const char16_t* Data() const { return reinterpret_cast<const char16_t*>(this + 1); }
    };
    static CVariant AdoptText(STextBlock* block);
    static STextBlock* AllocateText(std::uint32_t units, char16_t** data);

private:
    template <typename T> static CVariant Make(std::uint16_t vt, T value) noexcept
    {
        static_assert(sizeof(T) <= sizeof(m_payload));
        CVariant v;
        v.m_vt = vt;
        std::memcpy(v.m_payload, &value, sizeof(T));
        return v;
    }
    template <typename T> T Load() const noexcept
    {
        T value{};
        if (m_vt != VT_BSTR)
            std::memcpy(&value, m_payload, sizeof(T));
        return value;
    }
    void RetainText() noexcept;
    void ReleaseText() noexcept;
    STextBlock* Block() const noexcept
    {
        STextBlock* block;
        std::memcpy(&block, m_payload, sizeof block);
        return block;
    }

    std::uint16_t m_vt = VT_EMPTY;
    std::uint16_t m_reserved = 0;
    std::uint32_t m_payload[2] = {0, 0};
};

static_assert(sizeof(CVariant) == 12, "cells must stay compact");
