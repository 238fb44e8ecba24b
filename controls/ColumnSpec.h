#pragma once
#include <QList>
#include <QString>

// One column of a list as a column spec names it: "Heading", "Heading:wWidth"
// or "Heading:wWidthf" (fixed).
struct SColumnSpecEntry {
    static constexpr int kDefaultWidth = 100;

    QString heading;
    int width = kDefaultWidth;
    bool fixed = false;

    bool operator==(const SColumnSpecEntry&) const = default;
};

// The columns of a spec, in order. Entries are separated by runs of CR, LF, TAB,
// ";" and ","; the heading is the text before the first ":w" (matched exactly);
// the width is read like atoi from what follows, up to its first "f", which
// marks the column fixed. An entry without ":w" is 100 wide and not fixed.
QList<SColumnSpecEntry> ParseColumnSpec(const QString& spec);

// The layout text of the given columns: one entry per column, ":w" and the width
// only for a width above 0, then "f" for a fixed column; joined with ",", with
// trailing commas removed. Headings are cut to 255 characters.
QString ColumnLayoutText(const QList<SColumnSpecEntry>& columns);

// What atoi reads from the start of text: leading white space, a sign, digits up
// to the first other character; 0 without digits; kept within the int range.
int LeadingInteger(QStringView text);
