/*
 * Orders the rows of a results table and prints them as TSV, CSV or JSON. ParseOutputFormat and
 * ParseOutputSort turn option texts into values, OrderRows sorts the table itself and returns row
 * indices, and WriteResults prints the rows in that order. The indices stay right only while the
 * table is not sorted again. Inside CResultsWriter, cells go through Field to a routine for their
 * type, which appends to one shared buffer that Flush empties whenever it has grown to a block.
 */
#include "tools/ResultsOutput.h"

#include "data/GenericTableData.h"
#include "data/ResultColumns.h"
#include "text/ControlCharacters.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {
// Every column that can be printed, in the printed order; the optional ones only
// when the table has them, so a plain run's table prints as it always has.
const QStringList kColumns{QStringLiteral("#"),
                           QString::fromLatin1(ResultColumns::kKeyword),
                           QString::fromLatin1(ResultColumns::kGoogle),
                           QString::fromLatin1(ResultColumns::kBing),
                           QString::fromLatin1(ResultColumns::kDuckDuckGo),
                           QString::fromLatin1(ResultColumns::kYouTube),
                           QString::fromLatin1(ResultColumns::kAmazon),
                           QString::fromLatin1(ResultColumns::kWikipedia),
                           QString::fromLatin1(ResultColumns::kSources),
                           QString::fromLatin1(ResultColumns::kCount),
                           QString::fromLatin1(ResultColumns::kStrength),
                           QString::fromLatin1(ResultColumns::kModifier)};

// Says whether a column may be left out of the output when the table lacks it; see OutputColumns.
bool IsOptional(const QString& name)
{
    for (const char* optional : ResultColumns::kOptionalColumns)
        if (name == QLatin1String(optional))
            return true;
    return false;
}

// A million rows are tens of megabytes: they leave in blocks, never as one text.
constexpr std::size_t kBlockSize = 1 << 20;

// Decides for OrderRows whether a column sorts as numbers. Currency counts as a number; dates and
// texts do not.
bool IsNumberType(std::uint16_t vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY: return true;
    default: return false;
    }
}

// A row may have no cell at all for a column, which counts the same as a cell holding an empty
// value.
bool IsEmptyCell(const CGenericDataRow& row, int column)
{
    const CGenericData* cell = row.CellAt(column);
    return !cell || cell->Value().IsEmpty();
}

// Writes the rows cell by cell straight from the table into UTF-8 blocks: no
// text per row or per cell is made on the way, which is what makes a million
// rows print in well under a second.
class CResultsWriter {
public:
    CResultsWriter(std::FILE* out, EOutputFormat format) : m_out(out), m_format(format)
    {
        // JSON requires a point whatever the locale, while the other formats follow the system's
        // decimal sign.
        m_point = format == EOutputFormat::kJson ? std::string(".") : QLocale::system().decimalPoint().toStdString();
        // The size is checked only after a row has been appended, so the buffer runs past the
        // block by part of a row. The extra 4096 bytes usually absorb that without a reallocation.
        m_buffer.reserve(kBlockSize + 4096);
    }

    // Meant for one call per writer, since m_jsonKeys is appended to and never cleared. The names
    // must be set first, as the keys, the column indices and the header all derive from them.
    bool Write(const CGenericTableData& table, const std::vector<int>& rows)
    {
        m_names = OutputColumns(table);
        // Each key is prepared once with its quotes and colon, "#": for the first. The names are
        // not escaped, so a heading must hold no quote or backslash.
        for (const QString& name : std::as_const(m_names))
            m_jsonKeys.push_back('"' + name.toStdString() + "\": ");
        // Starts at 1 because "#" is the running row number and not a column of the table. Entry c
        // here therefore belongs to entry c + 1 of m_names and m_jsonKeys.
        std::vector<int> columns;
        for (qsizetype c = 1; c < m_names.size(); ++c)
            columns.push_back(table.FindHeading(m_names[c]));
        Header();
        int number = 0;
        for (int r : rows) {
            Row(++number, table.GetRow(r), columns);
            // Flushes once the buffer reaches 1048576 bytes and stops at the first failed write,
            // so a closed pipe does not cost a walk through the remaining rows.
            if (m_buffer.size() >= kBlockSize && !Flush())
                return false;
        }
        // Header left an open "[" and no row ends its own line, so the line break before "]" is
        // needed only after rows. An empty table gives "[]".
        if (m_format == EOutputFormat::kJson)
            m_buffer += number ? "\n]\n" : "]\n";
        // The last Flush may have nothing left to write, which counts as success.
        return Flush() && std::fflush(m_out) == 0 && !std::ferror(m_out);
    }

private:
    void Header()
    {
        if (m_format == EOutputFormat::kJson) {
            m_buffer += '[';
            return;
        }
        for (qsizetype c = 0; c < m_names.size(); ++c) {
            if (c)
                m_buffer += Separator();
            m_buffer += m_names[c].toStdString();
        }
        LineEnd();
    }

    // Numbers start at 1 in the order printed, whatever the row's index in the table. In JSON the
    // comma goes before every object but the first, so none trails the last one.
    void Row(int number, const CGenericDataRow& row, const std::vector<int>& columns)
    {
        if (m_format == EOutputFormat::kJson) {
            m_buffer += number > 1 ? ",\n  {" : "\n  {";
            m_buffer += m_jsonKeys[0];
        }
        Integer(number);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            m_buffer += Separator();
            if (m_format == EOutputFormat::kJson)
                m_buffer += m_jsonKeys[c + 1];
            const CGenericData* cell = row.CellAt(columns[c]);
            Field(cell ? cell->Value() : CVariant());
        }
        if (m_format == EOutputFormat::kJson)
            m_buffer += '}';
        else
            LineEnd();
    }

    // In JSON this stands between the members of one object; Row writes the comma between objects
    // itself.
    std::string_view Separator() const
    {
        switch (m_format) {
        case EOutputFormat::kTsv: return "\t";
        case EOutputFormat::kCsv: return ",";
        case EOutputFormat::kJson: return ", ";
        }
        return "\t";
    }

    void LineEnd() { m_buffer += m_format == EOutputFormat::kCsv ? "\r\n" : "\n"; }

    // Sends a value to the writer for its type. An empty value prints nothing between its
    // separators, but null in JSON, where a member cannot be left blank.
    void Field(const CVariant& value)
    {
        switch (value.Type()) {
        case VT_EMPTY:
            if (m_format == EOutputFormat::kJson)
                m_buffer += "null";
            return;
        case VT_BSTR: Text(value.TextView()); return;
        case VT_I1: Integer(value.AsI1()); return;
        case VT_UI1: Integer(value.AsUI1()); return;
        case VT_I2: Integer(value.AsI2()); return;
        case VT_UI2: Integer(value.AsUI2()); return;
        case VT_I4: Integer(value.AsI4()); return;
        case VT_UI4: Integer(value.AsUI4()); return;
        case VT_I8: Integer(value.AsI8()); return;
        case VT_UI8: Integer(value.AsUI8()); return;
        // Seven digits suit a float: 0.1f widened to double is 0.100000001490116, which seven
        // digits bring back to 0.1. A double gets fifteen, so 0.1 + 0.2 prints as 0.3.
        case VT_R4:
            if (Real(double(value.AsR4()), 7))
                return;
            break;
        case VT_R8:
            if (Real(value.AsR8(), 15))
                return;
            break;
        default: break;
        }
        // The rare rest (dates, currency, exponents, infinities) as the table words it.
        const std::optional<QString> text = value.ToText(QString::fromStdString(m_point));
        // Real has already written every finite number in JSON, so a float or double arriving here
        // becomes null. Currency is written bare, as a JSON number, which works because m_point is
        // "." there. Other types, such as dates, become quoted strings.
        if (m_format != EOutputFormat::kJson)
            Text(text.value_or(QString()));
        else if (value.Type() == VT_R4 || value.Type() == VT_R8 || !text)
            m_buffer += "null";   // JSON has no infinities
        else if (value.Type() == VT_CY)
            Utf8(*text);
        else
            Text(*text);
    }

    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so 24 always
    // suffice and the error code needs no check.
    template <typename T> void Integer(T value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_buffer.append(digits, result.ptr);
    }

    // At most `digits` significant digits, trailing zeros dropped (what %G
    // gives); false for the forms left to the table's own wording.
    bool Real(double value, int digits)
    {
        if (!std::isfinite(value))
            return false;
        char text[64];
        // to_chars ignores the locale and always writes ".", which is why the decimal sign is put
        // in afterwards.
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
        if (result.ec != std::errc())
            return false;
        const std::string_view number(text, std::size_t(result.ptr - text));
        // 0.00001 comes out as 1e-05, which is valid JSON but not the table's wording. Returning
        // before anything is appended lets Field write the value its own way.
        if (number.find('e') != std::string_view::npos && m_format != EOutputFormat::kJson)
            return false;   // the table writes "1E-05"
        const std::size_t point = number.find('.');
        // Splits at the point to insert m_point. An exponent stays in the second part, so in JSON
        // 1.5e+20 is put together from "1", "." and "5e+20".
        if (point == std::string_view::npos) {
            m_buffer += number;
        } else {
            m_buffer += number.substr(0, point);
            m_buffer += m_point;
            m_buffer += number.substr(point + 1);
        }
        return true;
    }

    // Each format hands Utf8 a function that writes the characters it must change and returns true
    // for them; the rest are encoded as they are.
    void Text(QStringView text)
    {
        switch (m_format) {
        case EOutputFormat::kTsv: Utf8(text, [this](char16_t c) { return EscapeControl(c, true); }); return;
        case EOutputFormat::kCsv: {
            bool quote = false;
            for (QChar c : text)
                if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
                    // The whole text is searched before anything is written, because the opening
                    // quote must come first. A tab alone does not call for quotes.
                    quote = true;
                    break;
                }
            // Quoted fields carry line ends and tabs; other control characters would reach the terminal.
            if (!quote) {
                Utf8(text, [this](char16_t c) { return EscapeControl(c, false); });
                return;
            }
            m_buffer += '"';
            Utf8(text, [this](char16_t c) {
                if (c != u'"')
                    return EscapeControl(c, false);
                // Writes both quotes and returns true, so Utf8 does not add the original one as a
                // third. The text 5" disc prints as "5"" disc".
                m_buffer += "\"\"";
                return true;
            });
            m_buffer += '"';
            return;
        }
        case EOutputFormat::kJson:
            m_buffer += '"';
            Utf8(text, [this](char16_t c) {
                // JSON needs quotes and backslashes escaped as well as control characters; false
                // leaves the character to Utf8.
                if (!IsControlCharacter(c) && c != u'"' && c != u'\\')
                    return false;
                switch (c) {
                case u'"': m_buffer += "\\\""; break;
                case u'\\': m_buffer += "\\\\"; break;
                case u'\n': m_buffer += "\\n"; break;
                case u'\r': m_buffer += "\\r"; break;
                case u'\t': m_buffer += "\\t"; break;
                default: {
                    static const char kHex[] = "0123456789abcdef";
                    m_buffer += "\\u00";
                    m_buffer += kHex[c >> 4];
                    m_buffer += kHex[c & 15];
                }
                }
                return true;
            });
            m_buffer += '"';
            return;
        }
    }

    // A control character as "\t", "\n", "\r" or "\xHH", so that a keyword can
    // neither move the terminal nor forge columns and lines; with lineEnds
    // false, TAB, CR and LF are left to the format's quoting.
    bool EscapeControl(char16_t c, bool lineEnds)
    {
        // Returning false means nothing was written and Utf8 must encode the character itself.
        if (!IsControlCharacter(c) || (!lineEnds && (c == u'\t' || c == u'\r' || c == u'\n')))
            return false;
        static const char kHex[] = "0123456789abcdef";
        switch (c) {
        case u'\t': m_buffer += "\\t"; break;
        case u'\n': m_buffer += "\\n"; break;
        case u'\r': m_buffer += "\\r"; break;
        default:
            // Escape, 0x1B, becomes \x1b.
            m_buffer += "\\x";
            m_buffer += kHex[c >> 4];
            m_buffer += kHex[c & 15];
        }
        return true;
    }

    // UTF-16 to UTF-8; escape(c) may write a unit below U+00A0 its own way. A lone
    // surrogate becomes U+FFFD, so the output is always valid UTF-8.
    void Utf8(QStringView text)
    {
        // For text that needs no escaping, such as a currency amount in JSON.
        Utf8(text, [](char16_t) { return false; });
    }
    template <typename Escape> void Utf8(QStringView text, Escape escape)
    {
        const char16_t* p = text.utf16();
        const char16_t* end = p + text.size();
        while (p < end) {
            const char16_t c = *p++;
            // The limit spares other text the call and keeps c >> 4 at 9 or less, inside the hex
            // digit tables of the callers.
            if (c < 0xA0 && escape(c))
                continue;
            if (c < 0x80) {
                m_buffer += char(c);
                continue;
            }
            char32_t u = c;
            if (c >= 0xD800 && c <= 0xDFFF) {
                // A high surrogate followed by a low one is joined and both units are consumed:
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The test of p against end
                // keeps a high surrogate in last place from reading past the text. After a lone
                // surrogate, the next unit is handled on its own.
                if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
                    u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
                else
                    u = 0xFFFD;
            }
            // Writes the lead byte and any middle bytes; the last byte is the same for all lengths
            // and follows below. U+00E9 becomes C3 A9, and U+1F600 becomes F0 9F 98 80.
            if (u < 0x800) {
                m_buffer += char(0xC0 | (u >> 6));
            } else if (u < 0x10000) {
                m_buffer += char(0xE0 | (u >> 12));
                m_buffer += char(0x80 | ((u >> 6) & 0x3F));
            } else {
                m_buffer += char(0xF0 | (u >> 18));
                m_buffer += char(0x80 | ((u >> 12) & 0x3F));
                m_buffer += char(0x80 | ((u >> 6) & 0x3F));
            }
            m_buffer += char(0x80 | (u & 0x3F));
        }
    }

    // The buffer is emptied even when the write fell short, so a failed block is not tried again;
    // Write gives up instead.
    bool Flush()
    {
        const bool written = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) == m_buffer.size();
        m_buffer.clear();
        return written;
    }

    // Belongs to the caller; the writer flushes it but never closes it.
    std::FILE* m_out;
    EOutputFormat m_format;
    std::string m_point;
    std::string m_buffer;
    // Same order and length as m_names, with "#" first.
    std::vector<std::string> m_jsonKeys;
    QStringList m_names;
};
}

// Matches the lower-case names exactly, so "CSV" gives no format.
std::optional<EOutputFormat> ParseOutputFormat(const QString& name)
{
    if (name == QLatin1String("tsv"))
        return EOutputFormat::kTsv;
    if (name == QLatin1String("csv"))
        return EOutputFormat::kCsv;
    if (name == QLatin1String("json"))
        return EOutputFormat::kJson;
    return std::nullopt;
}

// The order is that of kColumns, not the table's. A column that is not optional is listed even
// when the table has no such heading.
QStringList OutputColumns(const CGenericTableData& table)
{
    QStringList names;
    for (const QString& name : kColumns)
        if (!IsOptional(name) || table.FindHeading(name) >= 0)
            names.append(name);
    return names;
}

// Reads "column" or "column:direction", ascending when no direction is given. Writes to problem
// only on failure, so it must not be null.
std::optional<SOutputSort> ParseOutputSort(const QString& text, QString* problem)
{
    SOutputSort sort;
    // Splits at the last colon: "x:desc" sorts x descending, while "x:" has an empty direction and
    // is refused.
    const qsizetype colon = text.lastIndexOf(u':');
    sort.column = colon < 0 ? text : text.left(colon);
    const QString direction = colon < 0 ? QStringLiteral("asc") : text.mid(colon + 1);
    if (direction != QLatin1String("asc") && direction != QLatin1String("desc")) {
        *problem = QStringLiteral("--sort wants asc or desc after the colon, not \"%1\"").arg(direction);
        return std::nullopt;
    }
    sort.ascending = direction == QLatin1String("asc");
    // Starts at 1 because "#" is given out after sorting and cannot be sorted by. Case is ignored,
    // and the spelling from kColumns replaces the user's so that OrderRows looks up the exact
    // heading. An optional column is accepted here even when the table lacks it.
    for (qsizetype c = 1; c < kColumns.size(); ++c)
        if (kColumns[c].compare(sort.column, Qt::CaseInsensitive) == 0) {
            sort.column = kColumns[c];
            return sort;
        }
    *problem = QStringLiteral("cannot sort by \"%1\": the columns are %2")
                   .arg(sort.column, kColumns.mid(1).join(QStringLiteral(", ")));
    return std::nullopt;
}

// Sorts the table in place and returns the indices of its rows in print order. Without a sort, or
// when the table has no such column, the rows keep their present order.
std::vector<int> OrderRows(CGenericTableData& table, const std::optional<SOutputSort>& sort,
                           std::optional<qsizetype> limit)
{
    const int count = table.GetRowCount();
    int valueless = 0;   // rows without a value, sorted to the front
    if (sort) {
        const int column = table.FindHeading(sort->column);
        if (column >= 0) {
            // The table's own ascending sort (the window's) lists numbers
            // largest first; here ascending means smallest first.
            bool numbers = false;
            // The first cell with a value decides for the whole column. A column without any value
            // is treated as text.
            for (int r = 0; r < count; ++r)
                if (const CGenericData* cell = table.GetRow(r).CellAt(column); cell && !cell->Value().IsEmpty()) {
                    numbers = IsNumberType(cell->Value().Type());
                    break;
                }
            // Numbers are asked for in the opposite direction. With 5, an empty cell and 2 sorted
            // ascending, the table is sorted descending into empty, 2, 5, and valueless becomes 1.
            const bool tableAscending = numbers ? !sort->ascending : sort->ascending;
            table.SortByColumn(sort->column, tableAscending);
            // Its descending order puts the rows without a value first.
            if (!tableAscending)
                while (valueless < count && IsEmptyCell(table.GetRow(valueless), column))
                    ++valueless;
        }
    }
    std::vector<int> rows;
    rows.reserve(std::size_t(count));
    // Rows with a value come first and the valueless ones after them, so the example gives the
    // indices 1, 2, 0 and prints 2, 5, empty.
    for (int r = valueless; r < count; ++r)
        rows.push_back(r);
    for (int r = 0; r < valueless; ++r)
        rows.push_back(r);
    // Cut only after the reordering, so rows without a value are the first to go: a limit of 2
    // keeps 2 and 5. A negative limit counts as 0.
    if (limit && qsizetype(rows.size()) > *limit)
        rows.resize(std::size_t(std::max<qsizetype>(0, *limit)));
    return rows;
}

// Each call uses a fresh writer, so no keys or buffered text carry over. The indices in rows must
// fit the table as it is now ordered.
bool WriteResults(std::FILE* out, const CGenericTableData& table, const std::vector<int>& rows, EOutputFormat format)
{
    return CResultsWriter(out, format).Write(table, rows);
}
