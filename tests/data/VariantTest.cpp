/*
 * Checks the value type CVariant and the ordering that CGenericData builds on it. Three relations
 * are kept apart: ToText gives a text form or nothing, Matches asks for the same type and value,
 * and CompareTo gives a sort order that depends on the type. They may disagree on purpose: two
 * empty values compare as 0 but do not match.
 */
#include "data/Variant.h"
#include "data/GenericData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(VariantTest, CopiesShareTextAndOutliveTheOriginal)
{
    CVariant copy;
    {
        const CVariant original = CVariant::Text(u"red shoes");
        copy = original;
        // Leaves copy moved from, then assigns to it again, so that state has to accept a new
        // value. The original is gone after the closing brace.
        CVariant moved = std::move(copy);
        copy = moved;
    }
    EXPECT_EQ(copy.Type(), VT_BSTR);
    EXPECT_EQ(copy.TextValue(), QStringLiteral("red shoes"));
    copy = CVariant::I4(5);
    // A number put over a text must leave no view of the old characters.
    EXPECT_EQ(copy.TextView().size(), 0);
    EXPECT_EQ(copy.AsI4(), 5);
}

TEST(VariantTest, EmptyTextIsATextNotAnEmptyValue)
{
    // Even a null QString makes a text value, which keeps an empty text apart from a value that
    // was never set.
    const CVariant v = CVariant::Text(QString());
    EXPECT_EQ(v.Type(), VT_BSTR);
    EXPECT_FALSE(v.IsEmpty());
    EXPECT_TRUE(v.Matches(CVariant::Text(u"")));
    EXPECT_EQ(v.ToText(u".").value(), QString());
}

TEST(VariantTest, TextForms)
{
    struct SCase {
        CVariant value;
        // The expected texts for the two decimal marks. The mark is used for numbers only:
        // "Keyword 2.5" stays the same with a comma.
        const char* point;
        const char* comma;
    };
    // Binary rounding must not show: the float 3.0999999 gives 3.1 and 0.1 + 0.2 gives 0.3.
    // Currency counts ten-thousandths, so -12345 is -1.2345.
    const SCase cases[] = {
        {CVariant(), "", ""},
        {CVariant::UI1(7), "7", "7"},
        {CVariant::UI1(255), "255", "255"},
        {CVariant::I1(-5), "-5", "-5"},
        {CVariant::I2(-1234), "-1234", "-1234"},
        {CVariant::I4(-12345678), "-12345678", "-12345678"},
        {CVariant::UI4(4000000000u), "4000000000", "4000000000"},
        {CVariant::R4(1.6f), "1.6", "1,6"},
        {CVariant::R4(3.0999999f), "3.1", "3,1"},
        {CVariant::R4(0.933333337f), "0.9333333", "0,9333333"},
        {CVariant::R4(2.0f), "2", "2"},
        {CVariant::R8(0.1 + 0.2), "0.3", "0,3"},
        {CVariant::R8(1234567.125), "1234567.125", "1234567,125"},
        {CVariant::Currency(-12345), "-1.2345", "-1,2345"},
        {CVariant::Bool(true), "True", "True"},
        {CVariant::Text(u"Keyword 2.5"), "Keyword 2.5", "Keyword 2.5"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(c.value.ToText(u".").value(), QString::fromLatin1(c.point));
        EXPECT_EQ(c.value.ToText(u",").value(), QString::fromLatin1(c.comma));
    }
}

TEST(VariantTest, ValuesWithoutATextFormShowAsEmpty)
{
    for (std::uint16_t vt : {std::uint16_t(VT_NULL), std::uint16_t(VT_ERROR), std::uint16_t(VT_DISPATCH),
                             std::uint16_t(VT_VARIANT), std::uint16_t(0x2003), std::uint16_t(77)}) {
        const CVariant v = CVariant::Tag(vt);
        // No text at all, unlike an empty value, whose text form exists and is "". ToDisplayText
        // turns both into an empty text.
        EXPECT_FALSE(v.ToText(u".").has_value()) << vt;
        EXPECT_EQ(v.ToDisplayText(), QString()) << vt;
    }
}

TEST(VariantTest, MatchesNeedsTypeAndPayload)
{
    EXPECT_TRUE(CVariant::I4(2).Matches(CVariant::I4(2)));
    EXPECT_FALSE(CVariant::I4(2).Matches(CVariant::I2(2)));
    EXPECT_FALSE(CVariant::UI1(1).Matches(CVariant::I1(1)));
    EXPECT_TRUE(CVariant::R4(0.0f).Matches(CVariant::R4(-0.0f)));
    // The two zeros differ in their sign bit, so a hash of the raw bytes would separate values
    // that match.
    EXPECT_EQ(CVariant::R4(0.0f).MatchHash(), CVariant::R4(-0.0f).MatchHash());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(CVariant::R4(nan).Matches(CVariant::R4(nan)));
    EXPECT_FALSE(CVariant::Text(u"Red Shoes").Matches(CVariant::Text(u"red shoes")));
    EXPECT_FALSE(CVariant::Text(u"ab").Matches(CVariant::Text(u"abc")));
    EXPECT_TRUE(CVariant::Text(u"ab").Matches(CVariant::Text(u"ab")));
    // Values without a payload match nothing, not even their own kind.
    EXPECT_FALSE(CVariant().Matches(CVariant()));
    EXPECT_FALSE(CVariant::Tag(VT_NULL).Matches(CVariant::Tag(VT_NULL)));
}

// CompareTo(a) on a cell holding b.
TEST(GenericDataTest, CompareTo)
{
    struct SCase {
        CVariant b;
        CVariant a;
        int expected;
    };
    // Numbers and texts run in opposite directions: a cell of 5 against 3 gives 1, but "b" against
    // "A" gives 'a' - 'b', which is -1. Text results are the difference at the first unequal
    // character, with the end counting as zero, hence 'c' for "ab" against "abc".
    const SCase cases[] = {
        {CVariant(), CVariant::I4(1), -1},
        {CVariant::I4(1), CVariant(), 1},
        {CVariant(), CVariant(), 0},
        {CVariant::I4(5), CVariant::I4(3), 1},   // a < b: +1, so larger values sort first
        {CVariant::I4(5), CVariant::I4(9), -1},
        {CVariant::I4(5), CVariant::I4(5), 0},
        {CVariant::UI1(200), CVariant::UI1(100), 1},   // unsigned
        {CVariant::I1(-100), CVariant::I1(100), -1},   // signed
        {CVariant::R4(1.6f), CVariant::R4(3.1f), -1},
        {CVariant::R8(2.5), CVariant::R8(1.0), 1},
        {CVariant::Date(2.0), CVariant::Date(1.0), -1},   // dates earliest first
        {CVariant::Text(u"b"), CVariant::Text(u"A"), 'a' - 'b'},
        {CVariant::Text(u"abc"), CVariant::Text(u"ABC"), 0},
        {CVariant::Text(u"ab"), CVariant::Text(u"abc"), 'c'},
        {CVariant::Text(u"["), CVariant::Text(u"a"), 'a' - '['},   // only A to Z fold
        {CVariant::UI4(5), CVariant::UI4(3), 0},                   // no rule for the type
        {CVariant::Tag(VT_NULL), CVariant::Tag(VT_NULL), 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.ToDisplayText().toStdString() << " vs "
                                        << c.a.ToDisplayText().toStdString());
        EXPECT_EQ(CGenericData(c.b).CompareTo(c.a, false), c.expected);
    }
    // With true, letter case counts and only the sign is returned: 'A' - 'a' would be -32, but -1
    // is expected.
    EXPECT_EQ(CGenericData(CVariant::Text(u"abc")).CompareTo(CVariant::Text(u"ABC"), true), -1);
    EXPECT_EQ(CGenericData(CVariant::Text(u"ABC")).CompareTo(CVariant::Text(u"abc"), true), 1);
}

TEST(GenericDataTest, TextCellComparesWithTheTextFormOfANumber)
{
    EXPECT_EQ(CGenericData(CVariant::Text(u"12")).CompareTo(CVariant::I4(12), false), 0);
    // The number becomes the text "11", so the second characters decide: '1' - '2' is negative.
    EXPECT_LT(CGenericData(CVariant::Text(u"12")).CompareTo(CVariant::I4(11), false), 0);
    // A number cell reads a text's payload as zero rather than its storage.
    EXPECT_EQ(CGenericData(CVariant::I4(0)).CompareTo(CVariant::Text(u"x"), false), 0);
}
