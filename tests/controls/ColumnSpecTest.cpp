/*
 * Pins down the text form of a column list in both directions: parsing gives headings, widths and
 * fixed marks, and writing turns such entries back into text.
 */
#include "controls/ColumnSpec.h"

#include <gtest/gtest.h>

namespace {
struct SSpecCase {
    const char* spec;
    QList<SColumnSpecEntry> columns;
};

// The defaults match what the parser gives a bare heading: width 100, not fixed.
SColumnSpecEntry Col(const char* heading, int width = 100, bool fixed = false)
{
    return SColumnSpecEntry{QString::fromUtf8(heading), width, fixed};
}
}

TEST(ColumnSpecTest, EntriesGiveHeadingsWidthsAndFixedMarks)
{
    // The width is read up to the first character that is no digit, so "75px" gives 75 and "1:w2"
    // gives 1; no digits give 0 and too large a number stops at 2147483647. Only a small "w"
    // starts a width, and empty pieces between separators vanish.
    const SSpecCase cases[] = {
        {"#:w50f,Keyword,Google:w60f,Bing:w50f",
         {Col("#", 50, true), Col("Keyword"), Col("Google", 60, true), Col("Bing", 50, true)}},
        {"Kw:w", {Col("Kw", 0)}},
        {"Kw:wf", {Col("Kw", 0, true)}},
        {"Kw:w75px", {Col("Kw", 75)}},
        {"Kw:W75", {Col("Kw:W75")}},
        {":w80", {Col("", 80)}},
        {"fixed", {Col("fixed")}},
        {" Kw :w 60f", {Col(" Kw ", 60, true)}},
        {"Kw:w-5", {Col("Kw", -5)}},
        {"Kw:w99999999999", {Col("Kw", 2147483647)}},
        {"a:w1:w2", {Col("a", 1)}},
        {";;a;;b,\r\nc\t", {Col("a"), Col("b"), Col("c")}},
        {"", {}},
    };
    for (const SSpecCase& c : cases)
        EXPECT_EQ(ParseColumnSpec(QString::fromUtf8(c.spec)), c.columns) << c.spec;
}

TEST(ColumnSpecTest, LayoutTextWritesWidthsAboveZeroAndDropsTrailingCommas)
{
    EXPECT_EQ(
        ColumnLayoutText({Col("#", 50, true), Col("Keyword", 300), Col("Google", 60, true), Col("Bing", 50, true)}),
        QStringLiteral("#:w50f,Keyword:w300,Google:w60f,Bing:w50f"));
    // A width of 0 drops the whole suffix, the fixed mark included.
    EXPECT_EQ(ColumnLayoutText({Col("a", 0, true), Col("b", 20)}), QStringLiteral("a,b:w20"));
    EXPECT_EQ(ColumnLayoutText({Col("a", 10), Col("", 0), Col("", 0)}), QStringLiteral("a:w10"));
    EXPECT_EQ(ColumnLayoutText({}), QString());
    EXPECT_EQ(ParseColumnSpec(ColumnLayoutText({Col("#", 50, true), Col("Keyword", 300)})),
              (QList<SColumnSpecEntry>{Col("#", 50, true), Col("Keyword", 300)}));
}
