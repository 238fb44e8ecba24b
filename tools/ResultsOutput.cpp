#include "tools/ResultsOutput.h"

#include "data/GenericTableData.h"
#include "data/HugePageAllocator.h"
#include "data/KeywordFilter.h"
#include "data/ResultColumns.h"
#include "data/RowSort.h"
#include "data/SafeWrite.h"
#include "data/TableFileRows.h"
#include "data/UnicodeTextFile.h"
#include "text/AsciiCase.h"
#include "text/ControlCharacters.h"

#include <QIODevice>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <string_view>

namespace {
// Every column that can be printed, in the printed order; the optional ones only
// when the table has them, so a plain run's table prints as it always has.
const QStringList kColumns = [] {
    QStringList columns{QStringLiteral("#"), QString::fromLatin1(ResultColumns::kKeyword)};
    for (const char* position : ResultColumns::kPositionColumns)
        columns.append(QString::fromLatin1(position));
    for (const char* name : {ResultColumns::kSources, ResultColumns::kCount, ResultColumns::kStrength,
                             ResultColumns::kModifier})
        columns.append(QString::fromLatin1(name));
    return columns;
}();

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

// Appends the units from p on that plain() takes as they are, one byte each, in one go;
// returns where they end.
template <typename Plain> const char16_t* AppendAsciiRun(std::string& out, const char16_t* p, const char16_t* end, Plain plain)
{
    const char16_t* run = p;
    while (p < end && plain(*p))
        ++p;
    if (p > run) {
        const std::size_t at = out.size();
        out.resize(at + std::size_t(p - run));
        char* to = out.data() + at;
        while (run < p)
            *to++ = char(*run++);
    }
    return p;
}

// Writes the rows cell by cell straight from the table into UTF-8 blocks: no
// text per row or per cell is made on the way, which is what makes a million
// rows print in well under a second. A row is its start (the "#" number) and its
// cells; the cells may go elsewhere first (see Into) and be put out later.
class CResultsWriter {
public:
    CResultsWriter(std::FILE* out, EOutputFormat format) : m_out(out), m_format(format)
    {
        m_point = format == EOutputFormat::kJson ? std::string(".") : QLocale::system().decimalPoint().toStdString();
        m_buffer.reserve(kBlockSize + 4096);
        m_to = &m_buffer;
    }

    bool Write(const CGenericTableData& table, const std::vector<int>& rows)
    {
        Begin(table.Headings());
        for (int r : rows)
            if (!Row(table.GetRow(r)))
                return false;
        return End();
    }

    // The header, for a table of these columns.
    void Begin(const CGenericHeadings& headings)
    {
        m_names = OutputColumns(headings);
        for (const QString& name : std::as_const(m_names))
            m_jsonKeys.push_back('"' + name.toStdString() + "\": ");
        for (qsizetype c = 1; c < m_names.size(); ++c)
            m_columns.push_back(headings.Find(m_names[c]));
        Header();
    }

    // The next row; false when a write failed.
    bool Row(const CGenericDataRow& row)
    {
        RowStart();
        RowCells(row);
        return m_buffer.size() < kBlockSize || Flush();
    }

    // The next row from what RowCells wrote elsewhere.
    bool Row(std::string_view cells)
    {
        RowStart();
        m_buffer += cells;
        return m_buffer.size() < kBlockSize || Flush();
    }

    // Everything after the row's number, to be put out by Row(cells).
    void RowCells(const CGenericDataRow& row)
    {
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            *m_to += Separator();
            if (m_format == EOutputFormat::kJson)
                *m_to += m_jsonKeys[c + 1];
            const CGenericData* cell = row.CellAt(m_columns[c]);
            Field(cell ? cell->Value() : CVariant());
        }
        if (m_format == EOutputFormat::kJson)
            *m_to += '}';
        else
            LineEnd();
    }
    // Where RowCells writes until the next call (nullptr: to the output).
    void Into(std::string* text) { m_to = text ? text : &m_buffer; }

    bool End()
    {
        if (m_format == EOutputFormat::kJson)
            m_buffer += m_number ? "\n]\n" : "]\n";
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

    void RowStart()
    {
        ++m_number;
        std::string* const to = m_to;
        m_to = &m_buffer;
        if (m_format == EOutputFormat::kJson) {
            m_buffer += m_number > 1 ? ",\n  {" : "\n  {";
            m_buffer += m_jsonKeys[0];
        }
        Integer(m_number);
        m_to = to;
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

    void LineEnd() { *m_to += m_format == EOutputFormat::kCsv ? "\r\n" : "\n"; }

    void Field(const CVariant& value)
    {
        switch (value.Type()) {
        case VT_EMPTY:
            if (m_format == EOutputFormat::kJson)
                *m_to += "null";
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
        if (m_format != EOutputFormat::kJson)
            Text(text.value_or(QString()));
        else if (value.Type() == VT_R4 || value.Type() == VT_R8 || !text)
            *m_to += "null";   // JSON has no infinities
        else if (value.Type() == VT_CY)
            Utf8(*text);
        else
            Text(*text);
    }

    template <typename T> void Integer(T value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_to->append(digits, result.ptr);
    }

    // At most `digits` significant digits, trailing zeros dropped (what %G
    // gives); false for the forms left to the table's own wording.
    bool Real(double value, int digits)
    {
        if (!std::isfinite(value))
            return false;
        char text[64];
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
        if (result.ec != std::errc())
            return false;
        const std::string_view number(text, std::size_t(result.ptr - text));
        if (number.find('e') != std::string_view::npos && m_format != EOutputFormat::kJson)
            return false;   // the table writes "1E-05"
        const std::size_t point = number.find('.');
        if (point == std::string_view::npos) {
            *m_to += number;
        } else {
            *m_to += number.substr(0, point);
            *m_to += m_point;
            *m_to += number.substr(point + 1);
        }
        return true;
    }

    void Text(QStringView text)
    {
        switch (m_format) {
        case EOutputFormat::kTsv: Utf8(text, [this](char16_t c) { return EscapeControl(c, true); }); return;
        case EOutputFormat::kCsv: {
            bool quote = false;
            for (QChar c : text)
                if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
                    quote = true;
                    break;
                }
            // Quoted fields carry line ends and tabs; other control characters would reach the terminal.
            if (!quote) {
                Utf8(text, [this](char16_t c) { return EscapeControl(c, false); });
                return;
            }
            *m_to += '"';
            Utf8(text, [this](char16_t c) {
                if (c != u'"')
                    return EscapeControl(c, false);
                *m_to += "\"\"";
                return true;
            });
            *m_to += '"';
            return;
        }
        case EOutputFormat::kJson:
            *m_to += '"';
            Utf8(text, [this](char16_t c) {
                if (!IsControlCharacter(c) && c != u'"' && c != u'\\')
                    return false;
                switch (c) {
                case u'"': *m_to += "\\\""; break;
                case u'\\': *m_to += "\\\\"; break;
                case u'\n': *m_to += "\\n"; break;
                case u'\r': *m_to += "\\r"; break;
                case u'\t': *m_to += "\\t"; break;
                default: {
                    static const char kHex[] = "0123456789abcdef";
                    *m_to += "\\u00";
                    *m_to += kHex[c >> 4];
                    *m_to += kHex[c & 15];
                }
                }
                return true;
            });
            *m_to += '"';
            return;
        }
    }

    // A control character as "\t", "\n", "\r" or "\xHH", so that a keyword can
    // neither move the terminal nor forge columns and lines; with lineEnds
    // false, TAB, CR and LF are left to the format's quoting.
    bool EscapeControl(char16_t c, bool lineEnds)
    {
        if (!IsControlCharacter(c) || (!lineEnds && (c == u'\t' || c == u'\r' || c == u'\n')))
            return false;
        static const char kHex[] = "0123456789abcdef";
        switch (c) {
        case u'\t': *m_to += "\\t"; break;
        case u'\n': *m_to += "\\n"; break;
        case u'\r': *m_to += "\\r"; break;
        default:
            *m_to += "\\x";
            *m_to += kHex[c >> 4];
            *m_to += kHex[c & 15];
        }
        return true;
    }

    // UTF-16 to UTF-8; escape(c) may write a unit below U+00A0 its own way. A lone
    // surrogate becomes U+FFFD, so the output is always valid UTF-8.
    void Utf8(QStringView text)
    {
        Utf8(text, [](char16_t) { return false; });
    }
    template <typename Escape> void Utf8(QStringView text, Escape escape)
    {
        const char16_t* p = text.utf16();
        const char16_t* end = p + text.size();
        while (p < end) {
            // Printable ASCII other than a quote or a backslash is the same in every form.
            p = AppendAsciiRun(*m_to, p, end, [](char16_t c) { return c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\'; });
            if (p == end)
                break;
            const char16_t c = *p++;
            if (c < 0xA0 && escape(c))
                continue;
            if (c < 0x80) {
                *m_to += char(c);
                continue;
            }
            char32_t u = c;
            if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
                    u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
                else
                    u = 0xFFFD;
            }
            if (u < 0x800) {
                *m_to += char(0xC0 | (u >> 6));
            } else if (u < 0x10000) {
                *m_to += char(0xE0 | (u >> 12));
                *m_to += char(0x80 | ((u >> 6) & 0x3F));
            } else {
                *m_to += char(0xF0 | (u >> 18));
                *m_to += char(0x80 | ((u >> 12) & 0x3F));
                *m_to += char(0x80 | ((u >> 6) & 0x3F));
            }
            *m_to += char(0x80 | (u & 0x3F));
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

    std::FILE* m_out;
    EOutputFormat m_format;
    std::string m_point;
    std::string m_buffer;
    std::string* m_to;
    std::vector<std::string> m_jsonKeys;
    QStringList m_names;
    std::vector<int> m_columns;
    int m_number = 0;
};

// "export csv-all" as AllColumnsCsvText words it, a row at a time: every column in the
// table's order, each cell as the table words it, RFC 4180 quoting, CR LF; the bytes are
// those of that text in UTF-16 (with its byte order mark) or UTF-8 (a lone surrogate as
// "?", as QString::toUtf8 has it).
class CAllColumnsCsvWriter {
public:
    CAllColumnsCsvWriter(QIODevice& device, bool utf16) : m_device(device), m_utf16(utf16)
    {
        if (utf16) {
            m_units.reserve(kBlockSize / 2 + 4096);
            m_units += u'\xFEFF';
        } else {
            m_bytes.reserve(kBlockSize + 4096);
        }
    }

    void Header(const CGenericHeadings& headings)
    {
        m_columns = headings.GetSize();
        m_cache.assign(std::size_t(m_columns), {});
        for (int c = 0; c < m_columns; ++c) {
            if (c)
                Ascii(',');
            Field(headings.GetAt(c));
        }
        Ascii('\r');
        Ascii('\n');
    }

    bool Row(const CGenericDataRow& row)
    {
        for (int c = 0; c < m_columns; ++c) {
            if (c)
                Ascii(',');
            const CGenericData* cell = row.CellAt(c);
            if (cell)
                Cell(c, cell->Value());
        }
        Ascii('\r');
        Ascii('\n');
        return m_bytes.size() + 2 * m_units.size() < kBlockSize || Flush();
    }

    bool Flush()
    {
        if (m_utf16) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            Write(reinterpret_cast<const char*>(m_units.data()), m_units.size() * 2);
#else
            m_bytes.resize(m_units.size() * 2);
            for (std::size_t i = 0; i < m_units.size(); ++i) {
                m_bytes[2 * i] = char(m_units[i] & 0xFF);
                m_bytes[2 * i + 1] = char(m_units[i] >> 8);
            }
            Write(m_bytes.data(), m_bytes.size());
            m_bytes.clear();
#endif
            m_units.clear();
        } else {
            Write(m_bytes.data(), m_bytes.size());
            m_bytes.clear();
        }
        return !m_failed;
    }

private:
    void Cell(int column, const CVariant& value)
    {
        switch (value.Type()) {
        case VT_BSTR: Field(value.TextView()); return;
        case VT_I1: Integer(value.AsI1()); return;
        case VT_UI1: Integer(value.AsUI1()); return;
        case VT_I2: Integer(value.AsI2()); return;
        case VT_UI2: Integer(value.AsUI2()); return;
        case VT_I4: Integer(value.AsI4()); return;
        case VT_UI4: Integer(value.AsUI4()); return;
        case VT_I8: Integer(value.AsI8()); return;
        case VT_UI8: Integer(value.AsUI8()); return;
        default: break;
        }
        // Dates and the rest as the table words them. A column holds few distinct ones (the
        // runs' dates): the field's bytes of each are made once, for the first kCached.
        std::vector<SCachedField>& cache = m_cache[std::size_t(column)];
        const std::uint64_t bits = value.AsUI8();
        for (const SCachedField& cached : cache)
            if (cached.vt == value.Type() && cached.bits == bits) {
                m_bytes += cached.bytes;
                m_units += cached.units;
                return;
            }
        const std::size_t bytesAt = m_bytes.size();
        const std::size_t unitsAt = m_units.size();
        Field(value.ToDisplayText());
        if (cache.size() < kCached)
            cache.push_back({value.Type(), bits, m_bytes.substr(bytesAt), m_units.substr(unitsAt)});
    }

    template <typename T> void Integer(T value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        if (!m_utf16) {
            m_bytes.append(digits, result.ptr);
            return;
        }
        for (const char* p = digits; p < result.ptr; ++p)
            m_units += char16_t(*p);
    }

    void Field(QStringView text)
    {
        bool quote = false;
        for (QChar c : text)
            if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
                quote = true;
                break;
            }
        if (!quote) {
            Text(text);
            return;
        }
        Ascii('"');
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'"') {
                Text(text.mid(from, i + 1 - from));
                Ascii('"');
                from = i + 1;
            }
        Text(text.mid(from));
        Ascii('"');
    }

    void Write(const char* data, std::size_t size)
    {
        m_failed = m_failed || m_device.write(data, qint64(size)) != qint64(size);
    }

    void Ascii(char c)
    {
        if (m_utf16)
            m_units += char16_t(c);
        else
            m_bytes += c;
    }

    void Text(QStringView text)
    {
        const char16_t* p = text.utf16();
        const char16_t* const end = p + text.size();
        if (m_utf16) {
            m_units.append(p, std::size_t(text.size()));
            return;
        }
        while (p < end) {
            p = AppendAsciiRun(m_bytes, p, end, [](char16_t c) { return c < 0x80; });
            if (p == end)
                break;
            const char16_t c = *p++;
            if (c < 0x80) {
                m_bytes += char(c);
                continue;
            }
            char32_t u = c;
            if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                    u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
                } else {
                    m_bytes += '?';
                    continue;
                }
            }
            if (u < 0x800) {
                m_bytes += char(0xC0 | (u >> 6));
            } else if (u < 0x10000) {
                m_bytes += char(0xE0 | (u >> 12));
                m_bytes += char(0x80 | ((u >> 6) & 0x3F));
            } else {
                m_bytes += char(0xF0 | (u >> 18));
                m_bytes += char(0x80 | ((u >> 12) & 0x3F));
                m_bytes += char(0x80 | ((u >> 6) & 0x3F));
            }
            m_bytes += char(0x80 | (u & 0x3F));
        }
    }

    struct SCachedField {
        std::uint16_t vt;
        std::uint64_t bits;
        std::string bytes;
        std::u16string units;
    };
    static constexpr std::size_t kCached = 16;

    QIODevice& m_device;
    bool m_utf16;
    bool m_failed = false;
    int m_columns = 0;
    std::string m_bytes;      // UTF-8
    std::u16string m_units;   // UTF-16
    std::vector<std::vector<SCachedField>> m_cache;   // per column
};

// Where one row's printed cells lie among the blocks of the collected rows.
struct SCollectedRow {
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool kept = false;   // false: the filter leaves it out
};

// The printed cells of many rows, one after another in big blocks that never move.
class CCollectedCells {
public:
    void Add(std::string_view cells, SCollectedRow& row)
    {
        if (m_blocks.empty() || m_blocks.back().size() + cells.size() > m_blocks.back().capacity()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(std::max(kCollectedBlock, cells.size()));
            m_starts.push_back(m_blocks.back().data());   // never moves: a block never grows past its room
        }
        row.block = std::uint32_t(m_blocks.size() - 1);
        row.offset = std::uint32_t(m_blocks.back().size());
        row.length = std::uint32_t(cells.size());
        m_blocks.back().append(cells);
    }
    std::string_view Cells(const SCollectedRow& row) const
    {
        return std::string_view(m_starts[row.block] + row.offset, row.length);
    }

private:
    // Whole huge pages: memory fresh from the system costs a page fault per page on first touch.
    static constexpr std::size_t kCollectedBlock = 8 << 20;
    using CBlock = std::basic_string<char, std::char_traits<char>, CHugePageAllocator<char>>;
    std::deque<CBlock> m_blocks;
    std::vector<const char*> m_starts;
};

// Copies of the sort cells of many rows, their texts one after another in big blocks
// instead of one allocation each: a million texts kept alive by their own allocations
// cost a malloc each, scatter across the heap and keep the parser's freed memory from
// being used again. A text's block is made with one reference more than its cells
// ever take, held by these blocks, so no cell's release frees it; the blocks go when
// this does, after every cell copied from them. Texts are kept folded and ended by a
// zero unit, as SortOrder reads them in place (ESortTexts::kFoldedEnded): they only
// order the rows, the printed cells are kept apart.
class CSortCells {
public:
    CSortCells() = default;
    CSortCells(const CSortCells&) = delete;
    CSortCells& operator=(const CSortCells&) = delete;
    ~CSortCells()
    {
        m_cells.clear();   // the cells' last references, before their blocks
        for (const auto& [memory, size] : m_blocks)
            CHugePageAllocator<std::uint32_t>().deallocate(memory, size);
    }

    void Reserve(std::size_t rows) { m_cells.reserve(rows); }
    // A copy of cell (nullptr: the row has none).
    void Add(const CGenericData* cell)
    {
        if (!cell) {
            m_cells.emplace_back();
            m_present.push_back(false);
            return;
        }
        m_present.push_back(true);
        const CVariant& value = cell->Value();
        const QStringView text = value.TextView();
        if (value.Type() != VT_BSTR || text.isEmpty()) {
            m_cells.emplace_back(value);
            return;
        }
        using SBlock = CVariant::STextBlock;
        // In words of 4 bytes, which keeps every block's count aligned.
        const std::size_t words =
            (sizeof(SBlock) + std::size_t(text.size() + 1) * sizeof(char16_t) + 3) / sizeof(std::uint32_t);
        std::uint32_t* at = Room(words);
        SBlock* block = new (at) SBlock{{2}, std::uint32_t(text.size())};
        char16_t* out = block->Data();
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = AsciiLowerChar(text[i].unicode());
        out[text.size()] = 0;
        m_cells.emplace_back(CVariant::AdoptText(block));
    }
    std::size_t Size() const { return m_cells.size(); }
    const CGenericData* Cell(std::size_t row) const { return m_present[row] ? &m_cells[row] : nullptr; }

private:
    std::uint32_t* Room(std::size_t words)
    {
        if (m_left < words) {
            m_left = std::max(words, kBlockWords);
            m_next = CHugePageAllocator<std::uint32_t>().allocate(m_left);
            m_blocks.emplace_back(m_next, m_left);
        }
        std::uint32_t* room = m_next;
        m_next += words;
        m_left -= words;
        return room;
    }

    static constexpr std::size_t kBlockWords = (8 << 20) / sizeof(std::uint32_t);
    std::vector<CGenericData, CHugePageAllocator<CGenericData>> m_cells;
    std::vector<bool> m_present;
    std::vector<std::pair<std::uint32_t*, std::size_t>> m_blocks;
    std::uint32_t* m_next = nullptr;
    std::size_t m_left = 0;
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

QStringList OutputColumns(const CGenericTableData& table)
{
    return OutputColumns(table.Headings());
}

QStringList OutputColumns(const CGenericHeadings& headings)
{
    QStringList names;
    for (const QString& name : kColumns)
        if (!IsOptional(name) || headings.Find(name) >= 0)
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

EPrintOutcome PrintResultsFile(std::FILE* out, CTableFileRows& file, const SRowChoice& choice, EOutputFormat format)
{
    CResultsWriter writer(out, format);
    const CGenericHeadings& headings = file.Headings();
    writer.Begin(headings);
    const bool filtered = choice.filter && choice.filter->IsActive();
    const int sortColumn = choice.sort ? headings.Find(choice.sort->column) : -1;
    const qsizetype limit = std::max<qsizetype>(0, choice.limit.value_or(std::numeric_limits<qsizetype>::max()));
    CGenericDataRow row;
    if (!filtered && sortColumn < 0) {
        for (qsizetype n = 0; n < limit && file.Next(row); ++n)
            if (!writer.Row(row))
                return EPrintOutcome::kWriteFailed;
        return writer.End() ? EPrintOutcome::kPrinted : EPrintOutcome::kWriteFailed;
    }

    // The order needs every row: each keeps its sort cell and its printed cells, which are
    // then put out in the sorted order from blocks written in the file's order (a row's cells
    // lie together, so the output walks few places).
    const int keywordColumn = headings.Find(QString::fromLatin1(ResultColumns::kKeyword));
    CCollectedCells collected;
    std::string cells;
    std::vector<SCollectedRow, CHugePageAllocator<SCollectedRow>> rows;
    CSortCells keys;
    rows.reserve(file.RowsExpected());
    if (sortColumn >= 0)
        keys.Reserve(file.RowsExpected());
    std::optional<bool> numbers;
    while (file.Next(row)) {
        SCollectedRow& collectedRow = rows.emplace_back();
        if (sortColumn >= 0) {
            const CGenericData* cell = row.CellAt(sortColumn);
            keys.Add(cell);
            if (!numbers && cell && !cell->Value().IsEmpty())
                numbers = IsNumberType(cell->Value().Type());
        }
        collectedRow.kept = true;
        if (filtered) {
            bool tooComplex = false;
            const CGenericData* keyword = row.CellAt(keywordColumn);
            collectedRow.kept = choice.filter->Matches(keyword ? keyword->Value().TextView() : QStringView(), &tooComplex);
            if (tooComplex)
                return EPrintOutcome::kFilterTooComplex;   // some row could not be decided: print none
        }
        if (!collectedRow.kept)
            continue;
        cells.clear();
        writer.Into(&cells);
        writer.RowCells(row);
        writer.Into(nullptr);
        collected.Add(cells, collectedRow);
    }

    std::vector<int> order;
    if (sortColumn >= 0) {
        // The table's own ascending sort (the window's) lists numbers largest first;
        // here ascending means smallest first.
        const bool tableAscending = numbers.value_or(false) ? !choice.sort->ascending : choice.sort->ascending;
        std::vector<const CGenericData*> cells(keys.Size());
        for (std::size_t r = 0; r < keys.Size(); ++r)
            cells[r] = keys.Cell(r);
        order = SortOrder(cells, !tableAscending, ESortTexts::kFoldedEnded);
        // Its descending order puts the rows without a value first: they go last.
        if (!tableAscending) {
            const auto valueless = std::find_if(order.begin(), order.end(), [&](int r) {
                return cells[std::size_t(r)] && !cells[std::size_t(r)]->Value().IsEmpty();
            });
            std::rotate(order.begin(), valueless, order.end());
        }
    } else {
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), 0);
    }
    qsizetype printed = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (printed >= limit)
            break;
        // The rows come in the sorted order, their cells lie in the file's: fetch ahead.
        if (i + 16 < order.size())
            __builtin_prefetch(&rows[std::size_t(order[i + 16])]);
        if (i + 8 < order.size())
            __builtin_prefetch(collected.Cells(rows[std::size_t(order[i + 8])]).data());
        const SCollectedRow& collectedRow = rows[std::size_t(order[i])];
        if (!collectedRow.kept)
            continue;
        ++printed;
        if (!writer.Row(collected.Cells(collectedRow)))
            return EPrintOutcome::kWriteFailed;
    }
    return writer.End() ? EPrintOutcome::kPrinted : EPrintOutcome::kWriteFailed;
}

std::optional<qsizetype> ExportAllColumnsCsv(CTableFileRows& file, std::optional<qsizetype> limit, const QString& path,
                                             ETextEncoding encoding, SWriteFailure* failure)
{
    CGenericDataRow row;
    if ((limit && *limit <= 0) || !file.Next(row))
        return 0;
    qsizetype written = 0;
    const bool done = WriteFileSafely(
        path,
        [&](QIODevice& device) {
            CAllColumnsCsvWriter writer(device, encoding == ETextEncoding::kUtf16);
            writer.Header(file.Headings());
            do {
                if (!writer.Row(row))
                    return false;
                ++written;
            } while ((!limit || written < *limit) && file.Next(row));
            // A whole load keeps no row of a file whose rows end at a null object: nothing to export.
            return !file.EndedAtNull() && writer.Flush();
        },
        failure);
    if (file.EndedAtNull())
        return 0;
    return done ? std::optional<qsizetype>(written) : std::nullopt;
}
