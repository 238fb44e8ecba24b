/*
 * Pins down the binary format of keyword tables and keyword lists, first in memory and then as
 * files in the data folder. The memory tests pass a table through an archive on a buffer, compare
 * the bytes with hand-written ones or patch them at a known pattern, and load them back to check
 * the messages and the rows that were kept. Another test makes a table's file in parts and expects
 * the bytes of a single pass. The disk tests share the XDG_DATA_HOME variable, which their fixture
 * points at an emptied folder before each test, so they depend on that setup.
 */
#include "data/ListFiles.h"
#include "data/Archive.h"
#include "data/GenericTableData.h"
#include "data/MessageSink.h"
#include "data/PivotedTableData.h"
#include "data/TableFileMaker.h"
#include "text/VendorTexts.h"

#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Writes each character followed by a zero byte, which is UTF-16 with the low byte first: "ab"
// becomes 61 00 62 00. This holds for ASCII only, and no terminator is added.
QByteArray Utf16(const char* ascii)
{
    QByteArray out;
    for (const char* p = ascii; *p; ++p)
        out.append(*p).append('\0');
    return out;
}

// Numbers in these strings stand in file order, low byte first: 0200 is a two-byte 2 and 01000000
// a four-byte 1.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray Store(CGenericTableData& table)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(buffer, CArchive::kStore);
    table.Serialize(ar);
    EXPECT_TRUE(ar.Flush());
    return buffer.data();
}

// The path only serves the messages; the bytes come from the buffer and no file of that name is
// opened.
QStringList Load(const QByteArray& bytes, CGenericTableData& table, const QString& path = S("/x/kwsuggestions.bin"))
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CCollectingSink sink;
    CArchive ar(buffer, CArchive::kLoad, path, &sink);
    try {
        table.Serialize(ar);
    } catch (const CArchiveException& e) {
        ar.ReportException(e);
        table.RemoveAllRows(true);
    }
    return sink.messages;
}

// Spells the sentence out instead of asking ArchiveMessage for it, so the tests that use it also
// check the wording.
QString PastEnd(const QString& path = S("/x/kwsuggestions.bin"))
{
    return S("Attempted to access %1 past its end.").arg(path);
}

// Three rows of a keyword and a count: the fixture of the damage tests.
void FillThreeRows(CGenericTableData& table)
{
    // Keyword is set before Count, so each row stores its text cell first and its number last. The
    // byte patterns and offsets in the tests below rely on that order.
    const char16_t* keywords[] = {u"red shoes", u"red shoes men", u"red shoes women"};
    for (int r = 0; r < 3; ++r) {
        table.SetValue(r, S("Keyword"), CVariant::Text(keywords[r]));
        table.SetValue(r, S("Count"), CVariant::I4(r + 1));
    }
}

// A table with every kind of cell the files know, for round trips and damage.
void FillAllTypes(CGenericTableData& table)
{
    table.SetValue(0, S("Keyword"), CVariant::Text(u"red shoes \u00e9\u4e2d"));
    table.SetValue(0, S("Google"), CVariant::UI1(1));
    table.SetValue(0, S("Bing"), CVariant());
    table.SetValue(0, S("Count"), CVariant::I4(-7));
    table.SetValue(0, S("Strength"), CVariant::R4(1.6f));
    table.SetValue(1, S("Keyword"), CVariant::Text(u""));
    table.SetValue(1, S("R8"), CVariant::R8(2.5));
    table.SetValue(1, S("Date"), CVariant::Date(43334.5));
    table.SetValue(1, S("I2"), CVariant::I2(-2));
    table.SetValue(1, S("Bool"), CVariant::Bool(true));
    table.SetValue(1, S("UI2"), CVariant::UI2(65535));
    // These values lie outside the signed range of their width: 4000000000 is above the largest
    // signed 32-bit number and 18000000000000000000 above the largest signed 64-bit one. Reading
    // them as signed would show up in the comparison.
    table.SetValue(1, S("UI4"), CVariant::UI4(4000000000u));
    table.SetValue(1, S("I8"), CVariant::I8(-5000000000LL));
    table.SetValue(1, S("UI8"), CVariant::UI8(18000000000000000000ULL));
    table.SetValue(1, S("CY"), CVariant::Currency(-123456789012LL));
    table.SetValue(1, S("I1"), CVariant::I1(-100));
    table.SetValue(1, S("Error"), CVariant::Error(-2147352572));
    // The next three cells carry a type number without an ordinary value: a null, a type with the
    // by-reference flag, and the bare number 99. The round trip has to keep these type numbers as
    // they are.
    table.SetValue(1, S("Null"), CVariant::Tag(VT_NULL));
    table.SetValue(1, S("Flagged"), CVariant::Tag(VT_BYREF | VT_I4));
    table.SetValue(1, S("Unknown"), CVariant::Tag(99));
    table.SetValue(2, S("Google"), CVariant::UI1(255));
}

// Compares the type as well as the value, so a UI1 of 1 that came back as an I4 of 1 fails. The
// sizes are asserted first because the loops index both tables with the bounds of the first.
void ExpectSameTables(const CGenericTableData& a, const CGenericTableData& b)
{
    ASSERT_EQ(a.Headings().Names(), b.Headings().Names());
    ASSERT_EQ(a.GetRowCount(), b.GetRowCount());
    for (int r = 0; r < a.GetRowCount(); ++r) {
        ASSERT_EQ(a.GetRow(r).GetSize(), b.GetRow(r).GetSize()) << "row " << r;
        for (int c = 0; c < a.GetRow(r).GetSize(); ++c) {
            const CVariant& x = a.GetRow(r).CellAt(c)->Value();
            const CVariant& y = b.GetRow(r).CellAt(c)->Value();
            EXPECT_EQ(x.Type(), y.Type()) << r << "/" << c;
            EXPECT_EQ(x.AsUI8(), y.AsUI8()) << r << "/" << c;
            EXPECT_EQ(x.TextView(), y.TextView()) << r << "/" << c;
        }
    }
}

QStringList ArchiveMessages(const QString& path)
{
    QStringList all;
    for (auto cause : {CArchiveException::kGeneric, CArchiveException::kEndOfFile, CArchiveException::kBadIndex,
                       CArchiveException::kBadClass, CArchiveException::kBadSchema})
        all.append(ArchiveMessage(cause, path));
    return all;
}
}

TEST(ListFilesTest, WorkedExampleByteForByte)
{
    CGenericTableData table;
    table.SetValue(0, S("Keyword"), CVariant::Text(u"ab"));
    table.SetValue(0, S("Google"), CVariant::UI1(1));
    // In file order: two column names, each with the marker fffeff and its length; one row; then
    // ffff, which announces a new class with schema 1 and a name of 15 bytes. The row has two
    // cells. The first describes its class with a name of 12 bytes and holds type 8 with 4 bytes
    // of text; the second refers back to that class with 0380 and holds type 0x11 with the single
    // byte 1.
    const QByteArray expected = Hex("0200") + Hex("fffeff07") + Utf16("Keyword") + Hex("fffeff06") + Utf16("Google")
        + Hex("01000000") + Hex("ffff01000f00") + QByteArray("CGenericDataRow") + Hex("02000000") + Hex("ffff01000c00")
        + QByteArray("CGenericData") + Hex("0800040000006100620003801100") + Hex("01");
    EXPECT_EQ(Store(table).toHex(' '), expected.toHex(' '));

    CGenericTableData read;
    EXPECT_TRUE(Load(expected, read).isEmpty());
    ExpectSameTables(read, table);
}

// Classes and objects share one running number: the row class is 1, the first row 2 and the cell
// class 3. A tag with the high bit set names a class, so the second row starts with 0180 and its
// cells with 0380 instead of repeating the class names.
TEST(ListFilesTest, LaterRowsAndCellsReferToTheirClass)
{
    CGenericTableData table;
    FillThreeRows(table);
    const QByteArray bytes = Store(table);
    // Row 2 starts right after row 1's last cell (a VT_I4).
    const QByteArray row2 = Hex("0180") + Hex("02000000") + Hex("0380") + Hex("0800");
    EXPECT_TRUE(bytes.contains(row2)) << bytes.toHex(' ').toStdString();
}

// Two bytes for the number of column names and four for the number of rows. The table is filled
// before the load to show that loading an empty file clears both the columns and the rows.
TEST(ListFilesTest, EmptyTableIsSixZeroBytes)
{
    CGenericTableData table;
    EXPECT_EQ(Store(table), QByteArray(6, '\0'));
    table.SetValue(0, S("Keyword"), CVariant::Text(u"x"));
    EXPECT_TRUE(Load(QByteArray(6, '\0'), table).isEmpty());
    EXPECT_EQ(table.GetColumnCount(), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
}

TEST(ListFilesTest, EveryTypeSurvivesTheFile)
{
    CGenericTableData table;
    FillAllTypes(table);
    CGenericTableData read;
    EXPECT_TRUE(Load(Store(table), read).isEmpty());
    ExpectSameTables(read, table);
    // Error and null cells keep their type in the file but show no text.
    EXPECT_EQ(read.GetText(1, S("Error")), QString());
    EXPECT_EQ(read.GetText(1, S("Null")), QString());
}

// A length up to 254 takes one byte. From 255 on, ff is followed by two bytes, so 255 is ff ff00.
// In those two bytes 0xFFFE would read as the Unicode marker feff, so that length already moves on
// to ffff and four bytes, one step earlier than the two-byte range ends.
TEST(ListFilesTest, TextLengthPrefixes)
{
    struct SCase {
        qsizetype units;
        QByteArray prefix;
    };
    const SCase cases[] = {
        {0, Hex("fffeff00")},
        {254, Hex("fffefffe")},
        {255, Hex("fffeffffff00")},
        {0xFFFD, Hex("fffefffffdff")},
        {0xFFFE,
         Hex("fffeffffffff"
             "feff0000")},
    };
    for (const SCase& c : cases) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        {
            CArchive ar(buffer, CArchive::kStore);
            ar.WriteString(QString(c.units, u'k'));
            ar.Flush();
        }
        EXPECT_EQ(buffer.data().left(c.prefix.size()).toHex(), c.prefix.toHex()) << c.units;
        // Two bytes for each UTF-16 unit and nothing after them, so the text has no terminator in
        // the file.
        EXPECT_EQ(buffer.data().size(), c.prefix.size() + 2 * c.units);
        // Writing left the position at the end of the buffer, so it has to go back before the same
        // buffer is read.
        buffer.seek(0);
        CArchive in(buffer, CArchive::kLoad);
        EXPECT_EQ(in.ReadString(), QString(c.units, u'k'));
    }
}

// Without the fffeff marker a text has one byte per character. The first has length 5, and its
// byte 80 must become the euro sign, which tells Windows-1252 from Latin-1. The second has the
// length ff 0001, which is 256.
TEST(ListFilesTest, EightBitTextsReadAsWindows1252)
{
    const QByteArray bytes = Hex("05") + QByteArray("Caf\xe9\x80") + Hex("ff0001") + QByteArray(256, 'a');
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(buffer, CArchive::kLoad);
    EXPECT_EQ(ar.ReadString(), S("Caf\u00e9\u20ac"));
    EXPECT_EQ(ar.ReadString(), QString(256, u'a'));
}

// Unlike a text length, a count of 0xFFFE still fits in two bytes, as no marker competes with it.
// Only 0xFFFF is the escape, so that count is written as ffff followed by the four bytes ffff0000.
TEST(ListFilesTest, CountsOfTextLists)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(buffer, CArchive::kStore);
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.Flush();
    }
    EXPECT_EQ(buffer.data().toHex(), QByteArray("feffffffffff0000"));
    buffer.seek(0);
    CArchive in(buffer, CArchive::kLoad);
    EXPECT_EQ(in.ReadCount(), 0xFFFEu);
    EXPECT_EQ(in.ReadCount(), 0xFFFFu);
}

TEST(ListFilesTest, CutInTheFirstCellOfTheSecondRow)
{
    CGenericTableData table;
    FillThreeRows(table);
    const QByteArray bytes = Store(table);
    // The first row carries the full class description, so the first 0180 is the tag of the second
    // row.
    const qsizetype secondRow = bytes.indexOf(Hex("0180"));
    ASSERT_GT(secondRow, 0);
    // Row tag, cell count, cell tag, type, text length, then half of "red shoes men".
    const QByteArray cut = bytes.left(secondRow + 2 + 4 + 2 + 2 + 4 + 9);

    CGenericTableData read;
    // One cut gives three messages: the text of the cell ends early, the row still has a second
    // cell due, and the table still has a third row due.
    EXPECT_EQ(Load(cut, read), QStringList({PastEnd(), PastEnd(), PastEnd()}));
    ASSERT_EQ(read.GetRowCount(), 2);
    EXPECT_EQ(read.GetText(0, S("Keyword")), S("red shoes"));
    EXPECT_EQ(read.GetText(0, S("Count")), S("1"));
    // The cut cell stays in its row but is empty. The nine bytes that were there, four and a half
    // characters, are not kept as a shortened text.
    EXPECT_EQ(read.GetRow(1).GetSize(), 1);
    EXPECT_TRUE(read.GetValue(1, S("Keyword")).IsEmpty());
}

TEST(ListFilesTest, NullTagDropsTheRowsReadSoFar)
{
    CGenericTableData table;
    FillThreeRows(table);
    QByteArray bytes = Store(table);
    const qsizetype secondRow = bytes.indexOf(Hex("0180"));
    bytes[secondRow] = 0;
    bytes[secondRow + 1] = 0;
    CGenericTableData read;
    // A zero tag stands for a null object and is not reported as damage. The first row was read
    // correctly and is dropped all the same; only the two column names remain.
    EXPECT_TRUE(Load(bytes, read).isEmpty());
    EXPECT_EQ(read.GetColumnCount(), 2);
    EXPECT_EQ(read.GetRowCount(), 0);
}

TEST(ListFilesTest, AnySchemaNumberIsAccepted)
{
    CGenericTableData table;
    FillThreeRows(table);
    QByteArray bytes = Store(table);
    const qsizetype rowClass = bytes.indexOf(Hex("ffff01000f00"));
    // Skips the two bytes ffff to reach the low byte of the schema number, turning 1 into 7.
    bytes[rowClass + 2] = 7;
    CGenericTableData read;
    EXPECT_TRUE(Load(bytes, read).isEmpty());
    ExpectSameTables(read, table);
}

TEST(ListFilesTest, DamageGivesTheMatchingMessage)
{
    CGenericTableData table;
    FillThreeRows(table);
    const QByteArray good = Store(table);
    const QString path = S("/x/kwsuggestions.bin");
    struct SCase {
        const char* what;
        QByteArray from;
        QByteArray to;
        QStringList messages;
        int rows;
    };
    const QString badFormat = ArchiveMessage(CArchiveException::kBadIndex, path);
    const QString unexpected = ArchiveMessage(CArchiveException::kBadClass, path);
    // In the second case the name length becomes 12, so the class reads as CGenericData and the
    // letters Row are left over as data. In the last case the damaged cell is the Count of the
    // first row: its payload 01000000 starts with 0100, which as a row tag refers to number 1
    // without the class bit, hence the second message.
    const SCase cases[] = {
        // The row class under another name: the table stops at once.
        {"unknown class", QByteArray("CGenericDataRow"), QByteArray("CGenericDataRaw"), {unexpected}, 0},
        // Rows named as cells: a registered class, but not the one asked for.
        {"other class",
         Hex("0f00") + QByteArray("CGenericDataRow"),
         Hex("0c00") + QByteArray("CGenericData") + QByteArray("Row"),
         {unexpected},
         0},
        // The second row refers to class 5, which was never described.
        {"unknown class number", Hex("018002000000"), Hex("058002000000"), {badFormat}, 1},
        // The second row refers to object 2 (the first row) instead of a class.
        {"object reference", Hex("018002000000"), Hex("020002000000"), {badFormat}, 1},
        // A class name of 64 bytes.
        {"long class name",
         Hex("0f00") + QByteArray("CGenericDataRow"),
         Hex("4000") + QByteArray("CGenericDataRow"),
         {unexpected},
         0},
        // A cell holding an interface pointer (9) is refused.
        // Its payload is then read as the next row's tag: the table stops too.
        {"interface cell", Hex("03800300"), Hex("03800900"), {badFormat, badFormat}, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        // Only the first occurrence is patched. The assertion below stops a pattern that no longer
        // occurs in the file from being replaced at position -1.
        const qsizetype at = bytes.indexOf(c.from);
        ASSERT_GE(at, 0);
        bytes.replace(at, c.from.size(), c.to);
        CGenericTableData read;
        const QStringList messages = Load(bytes, read, path);
        // After the listed messages more may follow, since reading can go on with shifted bytes;
        // those must still be archive texts for this path.
        ASSERT_GE(messages.size(), c.messages.size());
        EXPECT_EQ(messages.mid(0, c.messages.size()), c.messages);
        for (const QString& m : messages)
            EXPECT_TRUE(ArchiveMessages(path).contains(m)) << m.toStdString();
        EXPECT_EQ(read.GetRowCount(), c.rows);
    }
}

TEST(ListFilesTest, DamagedColumnNamesStartAnEmptyTable)
{
    CGenericTableData table;
    FillThreeRows(table);
    // Ten bytes hold the name count, the marker with its length and four bytes of text, so the cut
    // falls after "Ke" in the first column name. The old column and row must be gone as well.
    const QByteArray bytes = Store(table).left(10);
    CGenericTableData read;
    read.SetValue(0, S("Old"), CVariant::I4(1));
    EXPECT_EQ(Load(bytes, read), QStringList({PastEnd()}));
    EXPECT_EQ(read.GetColumnCount(), 0);
    EXPECT_EQ(read.GetRowCount(), 0);
}

// Counts near four billion must end in the past-the-end message, not in an
// allocation of that size.
TEST(ListFilesTest, HugeCountsDoNotAllocate)
{
    const QString keyword = S("Keyword");
    struct SCase {
        const char* what;
        QByteArray bytes;
        int messages;
    };
    // Each entry ends right after its huge number. The names case uses the escape ffff and then
    // claims 4294967294 names; the 64-bit case passes through two escapes to a length of
    // 0x7fffffffffffffff.
    const SCase cases[] = {
        {"rows", Hex("0000") + Hex("ffffffff"), 1},
        {"names", Hex("ffff") + Hex("feffffff"), 1},
        {"name length", Hex("0100") + Hex("fffeffffffff") + Hex("feffffff"), 1},
        {"name length 64-bit", Hex("0100") + Hex("fffeffffffff") + Hex("ffffffff") + Hex("ffffffffffffff7f"), 1},
        {"cells", Hex("0000") + Hex("01000000") + Hex("ffff01000f00") + QByteArray("CGenericDataRow") + Hex("ffffffff"),
         1},
        {"text bytes",
         Hex("0000") + Hex("01000000") + Hex("ffff01000f00") + QByteArray("CGenericDataRow") + Hex("01000000")
             + Hex("ffff01000c00") + QByteArray("CGenericData") + Hex("0800") + Hex("feffffff"),
         1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGenericTableData read;
        const QStringList messages = Load(c.bytes, read);
        // One message is enough here: the cases that get as far as a row announce a single row,
        // and at most one cell that can be read, so nothing else is due after the failure.
        EXPECT_EQ(messages.size(), c.messages);
        for (const QString& m : messages)
            EXPECT_EQ(m, PastEnd());
    }
}

TEST(ListFilesTest, PivotedTableCarriesItsTextFirst)
{
    CPivotedTableData table;
    table.SetPivotText(S("pivot"));
    table.SetValue(0, S("Keyword"), CVariant::Text(u"ab"));
    const QByteArray bytes = Store(table);
    // The pivot text comes before the count of column names, here 0100 for one column; from there
    // on the file is that of a plain table.
    EXPECT_TRUE(bytes.startsWith(Hex("fffeff05") + Utf16("pivot") + Hex("0100")));
    CPivotedTableData read;
    EXPECT_TRUE(Load(bytes, read).isEmpty());
    EXPECT_EQ(read.PivotText(), S("pivot"));
    ExpectSameTables(read, table);
}

// A big table's file is made some rows at a time between the window's events: the bytes are
// the same whatever the parts, and a table that changes meanwhile gives a file of one moment.
TEST(ListFilesTest, AFileMadeInPartsHasTheBytesOfOneMadeAtOnce)
{
    CGenericTableData table;
    FillAllTypes(table);
    for (int r = table.GetRowCount(); r < 25; ++r) {
        table.SetValue(r, S("Keyword"), CVariant::Text(S("red shoes %1").arg(r)));
        table.SetValue(r, S("Count"), CVariant::I4(r));
    }
    const QByteArray whole = Store(table);
    for (const int part : {1, 4, 25, 1000}) {
        CTableFileMaker maker(table);
        // Starts at one because the call that returns true has also written rows, and the loop
        // body does not count it.
        int parts = 1;
        while (!maker.MakeMore(part))
            ++parts;
        // The number of parts is rounded up: 25 rows at 4 each give 28 / 4 = 7 calls, and at 1000
        // each a single one. So the call that writes the last row reports the end itself, without
        // an extra empty call.
        EXPECT_EQ(parts, (25 + part - 1) / part) << part;
        EXPECT_EQ(maker.TakeBytes(), whole) << part;
    }
    CGenericTableData empty;
    CTableFileMaker none(empty);
    EXPECT_TRUE(none.MakeMore(10));
    EXPECT_EQ(none.TakeBytes(), QByteArray(6, '\0'));

    // Rows added meanwhile wait for the next save; rows that moved start the file again.
    CTableFileMaker maker(table);
    // Ten of the 25 rows are done when the 26th is added, and the row count of the file stays at
    // 25.
    maker.MakeMore(10);
    table.SetValue(table.GetRowCount(), S("Keyword"), CVariant::Text(u"red shoes added"));
    while (!maker.MakeMore(10)) { }
    EXPECT_EQ(maker.RowCount(), 25);
    // Takes the added row off again, so that the table matches the stored bytes when the next
    // maker starts.
    table.RemoveRow(25);
    EXPECT_EQ(maker.TakeBytes(), whole);

    CTableFileMaker moved(table);
    moved.MakeMore(10);
    // Sorting after ten rows would mix two orders in one file if the maker simply went on. The
    // result has to equal the sorted table from its first row.
    table.SortByColumn(S("Keyword"), false);
    while (!moved.MakeMore(10)) { }
    EXPECT_EQ(moved.TakeBytes(), Store(table));
    // Shows that the sort did change the order; without that, the comparison above would also hold
    // for a maker that never started again.
    EXPECT_NE(Store(table), whole);
}

class ListFilesOnDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Files left by an earlier test would otherwise be found by the tests that expect none.
        QDir(TestDataHome()).removeRecursively();
        qputenv("XDG_DATA_HOME", TestDataHome().toLocal8Bit());
    }
    // One test points the variable at a path that cannot exist. GoogleTest runs this after a
    // failed assertion too, so later tests get the usual folder back.
    void TearDown() override { qputenv("XDG_DATA_HOME", TestDataHome().toLocal8Bit()); }

    static QString DataFolder() { return TestDataHome() + u'/' + ProductName() + u'/'; }
};

TEST_F(ListFilesOnDiskTest, DataFolderIsCreatedUnderTheProductName)
{
    // Asking for the folder also creates it, and the returned path ends with a slash, so file
    // names can be appended directly.
    EXPECT_EQ(GetDataFolder(), DataFolder());
    EXPECT_TRUE(QDir(DataFolder()).exists());
}

TEST_F(ListFilesOnDiskTest, TableRoundTripSetsTheFilePath)
{
    CGenericTableData table;
    FillAllTypes(table);
    CCollectingSink sink;
    // This table has no file path yet, so it is written to the data folder under the given name.
    ASSERT_TRUE(SaveTable(table, kResultsFileName, &sink));
    EXPECT_TRUE(QFile::exists(DataFolder() + S("kwsuggestions.bin")));

    CGenericTableData read;
    ASSERT_TRUE(LoadTableFromDataFolder(kResultsFileName, read, &sink));
    EXPECT_EQ(read.FilePath(), DataFolder() + S("kwsuggestions.bin"));
    ExpectSameTables(read, table);
    EXPECT_TRUE(sink.messages.isEmpty());

    // Saving goes back to where the table came from.
    const QString elsewhere = TestDataHome() + S("/elsewhere.bin");
    read.SetFilePath(elsewhere);
    read.SetValue(0, S("Count"), CVariant::I4(99));
    ASSERT_TRUE(SaveTable(read, kResultsFileName, &sink));
    // Reads the other file directly: finding 99 there, where the first save had -7, proves that
    // the table's own path won over the file name passed to SaveTable.
    CGenericTableData again;
    ASSERT_TRUE(LoadTableFile(elsewhere, again, &sink));
    EXPECT_EQ(again.GetText(0, S("Count")), S("99"));
}

TEST_F(ListFilesOnDiskTest, MissingFileChangesNothingAndSaysNothing)
{
    CGenericTableData table;
    table.SetValue(0, S("Keyword"), CVariant::Text(u"kept"));
    CCollectingSink sink;
    // A missing file returns false without a message, and the row, the list and the empty path set
    // up before must stay as they were.
    EXPECT_FALSE(LoadTableFromDataFolder(kResultsFileName, table, &sink));
    EXPECT_EQ(table.GetRowCount(), 1);
    EXPECT_TRUE(table.FilePath().isEmpty());
    QStringList list{S("kept")};
    EXPECT_FALSE(LoadKeywordList(kMyKeywordsFileName, list));
    EXPECT_EQ(list, QStringList{S("kept")});
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(ListFilesOnDiskTest, DamagedFileIsRewrittenFromWhatWasKept)
{
    CGenericTableData table;
    FillThreeRows(table);
    const QByteArray bytes = Store(table);
    const QString path = DataFolder() + kResultsFileName;
    // Called only to create the folder, because opening a QFile for writing does not make missing
    // folders.
    GetDataFolder();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file ends with the four-byte Count of the last row; one byte of it remains. No further
    // cell or row is due after it, so a single message follows.
    file.write(bytes.left(bytes.size() - 3));
    file.close();

    CCollectingSink sink;
    CGenericTableData read;
    ASSERT_TRUE(LoadTableFromDataFolder(kResultsFileName, read, &sink));
    EXPECT_EQ(sink.messages, QStringList{PastEnd(path)});   // the last cell's payload is cut
    EXPECT_TRUE(read.GetValue(2, S("Count")).IsEmpty());
    EXPECT_EQ(read.FilePath(), path);
    ASSERT_TRUE(SaveTable(read, kResultsFileName, &sink));
    CGenericTableData again;
    sink.messages.clear();
    ASSERT_TRUE(LoadTableFile(path, again, &sink));
    EXPECT_TRUE(sink.messages.isEmpty());
    ExpectSameTables(again, read);
}

TEST_F(ListFilesOnDiskTest, KeywordListRoundTripAndShortFile)
{
    // Covers an empty keyword, one long enough for the longer length prefix, and letters beyond
    // ASCII.
    const QStringList keywords{S("red shoes"), QString(), QString(300, u'x'), S("\u00e9t\u00e9")};
    CCollectingSink sink;
    ASSERT_TRUE(SaveKeywordList(kMyKeywordsFileName, keywords, &sink));
    QStringList read;
    EXPECT_TRUE(LoadKeywordList(kMyKeywordsFileName, read));
    EXPECT_EQ(read, keywords);

    ASSERT_TRUE(SaveKeywordList(kMyKeywordsFileName, {}, &sink));
    QFile empty(DataFolder() + kMyKeywordsFileName);
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // An empty list is just its four-byte count; there are no column names as in a table.
    EXPECT_EQ(empty.readAll(), QByteArray(4, '\0'));
    empty.close();

    // The count says 5, three keywords follow.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(buffer, CArchive::kStore);
        ar.WriteDWord(5);
        for (const char* k : {"a", "b", "c"})
            ar.WriteString(S(k));
        ar.Flush();
    }
    QFile file(DataFolder() + kMyKeywordsFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buffer.data());
    file.close();
    // False does not mean that nothing was read: the three complete keywords replace the four from
    // the earlier load and stay in the list.
    EXPECT_FALSE(LoadKeywordList(kMyKeywordsFileName, read));
    EXPECT_EQ(read, QStringList({S("a"), S("b"), S("c")}));
    EXPECT_TRUE(sink.messages.isEmpty());
}

// Loading says nothing; each save says which folder could not be made and why.
TEST_F(ListFilesOnDiskTest, NoDataFolderMeansNothingLoadedOrWritten)
{
    QTemporaryDir dir;
    // A plain file stands where a folder is needed, so creating anything below it fails whatever
    // rights the user has.
    const QString blocker = dir.filePath(S("file"));
    QFile(blocker).open(QIODevice::WriteOnly);
    qputenv("XDG_DATA_HOME", (blocker + S("/below")).toLocal8Bit());
    QString problem;
    EXPECT_EQ(GetDataFolder(&problem), QString());
    EXPECT_EQ(problem, S("cannot create the folder %1/below/%2: Not a directory").arg(blocker, ProductName()));
    CGenericTableData table;
    table.SetValue(0, S("Keyword"), CVariant::Text(u"x"));
    CCollectingSink sink;
    EXPECT_FALSE(LoadTableFromDataFolder(kResultsFileName, table, &sink));
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_FALSE(SaveTable(table, kResultsFileName, &sink));
    EXPECT_FALSE(SaveKeywordList(kMyKeywordsFileName, {S("x")}, &sink));
    // Each save names its own file and repeats the reason that GetDataFolder gave. With no folder
    // known, the message has the bare file name and no path.
    EXPECT_EQ(sink.messages,
              QStringList({S("Could not write kwsuggestions.bin: ") + problem,
                           S("Could not write mykeywords.bin: ") + problem}));
    EXPECT_EQ(table.GetRowCount(), 1);
}

TEST_F(ListFilesOnDiskTest, UnwritableFileSaysSo)
{
    CGenericTableData table;
    table.SetValue(0, S("Keyword"), CVariant::Text(u"x"));
    QTemporaryDir dir;
    const QString blocker = dir.filePath(S("file"));
    QFile(blocker).open(QIODevice::WriteOnly);
    const QString path = blocker + S("/kwsuggestions.bin");
    CCollectingSink sink;
    EXPECT_FALSE(SaveTableFile(path, table, &sink));
    ASSERT_EQ(sink.messages.size(), 1);
    // Here the path is known, so the message has it in full. Only the start is compared, which
    // leaves the wording of the reason open.
    EXPECT_TRUE(sink.messages[0].startsWith(S("Could not write ") + path)) << sink.messages[0].toStdString();
}
