/*
 * Holds the larger part of a cell value's work: sharing and freeing texts, wording values as text,
 * and comparing and hashing them. A text lives in one block, its count and units together. The
 * counter starts at 1 and AdoptText hands that first reference to a variant; later copies add one
 * and clearing takes one away. A text of no length is kept as a null block, a rule that Matches
 * leans on. Matches, IsMatchable and MatchHash switch over the same tags and must change together.
 */
#include "data/Variant.h"

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QLocale>

#include <atomic>
#include <cmath>
#include <new>

namespace {
void Retain(CVariant::STextBlock* block) noexcept
{
    // Relaxed order is enough: the caller already holds a reference, which keeps the block alive
    // meanwhile.
    if (block)
        block->refs.fetch_add(1, std::memory_order_relaxed);
}

void Release(CVariant::STextBlock* block) noexcept
{
    // Freeing must come after every other holder's use of the block, hence acq_rel. The block was
    // built inside raw memory from operator new, so it is destroyed and freed in two steps.
    if (block && block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~STextBlock();
        ::operator delete(block);
    }
}

// Decimal digits of an integer; the text form has no digit grouping.
template <typename T> QString Digits(T value)
{
    return QString::number(value);
}

// A real with at most `digits` significant digits, trailing zeros and a
// trailing separator dropped (what %G gives), with the given separator.
QString RealText(double value, int digits, QStringView separator)
{
    QString text = QString::number(value, 'G', digits);
    if (separator != u".") {
        const qsizetype dot = text.indexOf(u'.');
        if (dot >= 0)
            text.replace(dot, 1, separator.toString());
    }
    return text;
}

// For example 123450 gives 12.345: whole part 12, fraction 3450 with its last zero dropped. 50 is
// first padded to 0050 and gives 0.005.
QString CurrencyText(std::int64_t value, QStringView separator)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // has no signed form.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    QString text = QString::number(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += separator.toString() + decimals;
    }
    return negative ? u'-' + text : text;
}

// OLE dates run from the year 100 to 9999.
std::optional<QString> DateText(double value)
{
    if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0)
        return std::nullopt;
    const double days = std::trunc(value);
    // The fraction counts forward from midnight even on days before the base date: -1.25 is day -1
    // plus 21600 seconds, 1899-12-29 06:00:00.
    const qint64 seconds = qint64(std::llround(std::fabs(value - days) * 86400.0));
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    if (seconds == 0)
        return date.toString(Qt::ISODate);
    // Rounding can reach 86400 seconds, a whole day: 1.999999 then gives the time 00:00:00 and
    // carries one day, to 1900-01-01.
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    return QDateTime(date.addDays(seconds / 86400), time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
}

// Call this only while the tag is VT_BSTR, since Block reads the payload as a pointer whatever it
// holds.
void CVariant::RetainText() noexcept
{
    Retain(Block());
}

void CVariant::ReleaseText() noexcept
{
    Release(Block());
}

// The units are left unfilled: the caller writes them through data, then passes the block to
// AdoptText once.
CVariant::STextBlock* CVariant::AllocateText(std::uint32_t units, char16_t** data)
{
    void* memory = ::operator new(sizeof(STextBlock) + std::size_t(units) * sizeof(char16_t));
    STextBlock* block = new (memory) STextBlock{{1}, units};
    *data = block->Data();
    return block;
}

CVariant CVariant::AdoptText(STextBlock* block)
{
    CVariant v;
    v.m_vt = VT_BSTR;
    if (block && block->units == 0) {
        Release(block);
        block = nullptr;
    }
    std::memcpy(v.m_payload, &block, sizeof block);
    return v;
}

CVariant CVariant::Text(const char16_t* units, std::size_t count)
{
    // The block counts its units in 32 bits.
    if (count > 0xFFFFFFFFu)
        throw std::bad_alloc();
    if (count == 0)
        return AdoptText(nullptr);
    char16_t* data = nullptr;
    STextBlock* block = AllocateText(std::uint32_t(count), &data);
    std::memcpy(data, units, count * sizeof(char16_t));
    return AdoptText(block);
}

CVariant CVariant::Text(QStringView text)
{
    return Text(text.utf16(), std::size_t(text.size()));
}

CVariant CVariant::Tag(std::uint16_t vt)
{
    CVariant v;
    if (vt != VT_BSTR)
        v.m_vt = vt;
    else
        v = AdoptText(nullptr);
    return v;
}

std::optional<QString> CVariant::ToText(QStringView separator) const
{
    switch (m_vt) {
    case VT_EMPTY: return QString();
    case VT_I1: return Digits(int(AsI1()));
    case VT_UI1: return Digits(unsigned(AsUI1()));
    case VT_I2: return Digits(int(AsI2()));
    case VT_UI2: return Digits(unsigned(AsUI2()));
    case VT_I4: return Digits(AsI4());
    case VT_UI4: return Digits(AsUI4());
    case VT_I8: return Digits(qlonglong(AsI8()));
    case VT_UI8: return Digits(qulonglong(AsUI8()));
    case VT_R4: return RealText(double(AsR4()), 7, separator);
    case VT_R8: return RealText(AsR8(), 15, separator);
    case VT_CY: return CurrencyText(AsI8(), separator);
    case VT_DATE: return DateText(AsR8());
    case VT_BOOL: return AsI2() ? QStringLiteral("True") : QStringLiteral("False");
    case VT_BSTR: return TextValue();
    default: return std::nullopt;
    }
}

QString CVariant::ToDisplayText() const
{
    // Only these types can show a decimal separator, so the locale is asked for them alone.
    switch (m_vt) {
    case VT_R4:
    case VT_R8:
    case VT_CY: return ToText(QLocale::system().decimalPoint()).value_or(QString());
    default: return ToText(u".").value_or(QString());
    }
}

bool CVariant::IsMatchable() const
{
    switch (m_vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
    case VT_I4:
    case VT_UI4:
    case VT_ERROR:
    case VT_I8:
    case VT_UI8:
    case VT_CY:
    case VT_BSTR: return true;
    case VT_R4: return !std::isnan(AsR4());
    case VT_R8:
    case VT_DATE: return !std::isnan(AsR8());
    default: return false;
    }
}

bool CVariant::Matches(const CVariant& other) const
{
    if (m_vt != other.m_vt)
        return false;
    switch (m_vt) {
    case VT_I1:
    case VT_UI1: return AsUI1() == other.AsUI1();
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return AsUI2() == other.AsUI2();
    case VT_I4:
    case VT_UI4:
    case VT_ERROR: return AsUI4() == other.AsUI4();
    case VT_I8:
    case VT_UI8:
    case VT_CY: return AsUI8() == other.AsUI8();
    case VT_R4: return AsR4() == other.AsR4();
    case VT_R8:
    case VT_DATE: return AsR8() == other.AsR8();
    case VT_BSTR: {
        const STextBlock* a = Block();
        const STextBlock* b = other.Block();
        if (a == b)
            return true;
        const std::uint32_t na = a ? a->units : 0;
        const std::uint32_t nb = b ? b->units : 0;
        // A null block has 0 units and an adopted one at least 1, so equal counts here mean that
        // both pointers are real.
        return na == nb && std::memcmp(a->Data(), b->Data(), na * sizeof(char16_t)) == 0;
    }
    default: return false;
    }
}

std::size_t CVariant::MatchHash() const
{
    std::uint64_t bits = 0;
    switch (m_vt) {
    case VT_I1:
    case VT_UI1: bits = AsUI1(); break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: bits = AsUI2(); break;
    case VT_I4:
    case VT_UI4:
    case VT_ERROR: bits = AsUI4(); break;
    case VT_I8:
    case VT_UI8:
    case VT_CY: bits = AsUI8(); break;
    case VT_R4: {
        const double d = AsR4() == 0.0f ? 0.0 : double(AsR4());   // +0 and -0 are equal
        std::memcpy(&bits, &d, sizeof bits);
        break;
    }
    case VT_R8:
    case VT_DATE: {
        const double d = AsR8() == 0.0 ? 0.0 : AsR8();
        std::memcpy(&bits, &d, sizeof bits);
        break;
    }
    case VT_BSTR: return qHash(TextView(), std::size_t(VT_BSTR));
    default: break;
    }
    // The tag is the seed, so equal bits under different tags, which Matches tells apart, are
    // hashed differently.
    return qHash(bits, std::size_t(m_vt));
}
