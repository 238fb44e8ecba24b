// Damaged list files: every cut and thousands of random corruptions of a
// small valid file must load without a fault (the sanitizer build runs these
// too), report only the archive messages, and leave a table that works and
// saves as a clean file.
#include "data/Archive.h"
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <random>

namespace {
const QString kPath = QStringLiteral("/data/kwsuggestions.bin");

// The archive is still open when the bytes are taken from the buffer, so it has to be flushed
// first; otherwise the tail of the file could be absent from the result.
QByteArray Store(CGenericTableData& table)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(buffer, CArchive::kStore);
    table.Serialize(ar);
    ar.Flush();
    return buffer.data();
}

// Messages that Serialize reports itself and an exception that escapes it end up in the same sink.
// After an escaped exception the table is emptied, so callers see either the rows that reading
// kept or no rows.
QStringList Load(const QByteArray& bytes, CGenericTableData& table)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CCollectingSink sink;
    CArchive ar(buffer, CArchive::kLoad, kPath, &sink);
    try {
        table.Serialize(ar);
    } catch (const CArchiveException& e) {
        ar.ReportException(e);
        table.RemoveAllRows(true);
    }
    return sink.messages;
}

// Gives odd rows an empty Google cell (row 0 holds 1, row 2 holds 3), and fills Date, Money and
// Wide in the last row only, so cuts and corruptions also hit empty cells and wider payloads.
QByteArray ValidFile()
{
    CGenericTableData table;
    const char16_t* keywords[] = {u"red shoes", u"red shoes for women", u"Red Shoes", u"red shoes \u00e9t\u00e9"};
    for (int r = 0; r < 4; ++r) {
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(keywords[r]));
        table.SetValue(r, QStringLiteral("Google"), r % 2 ? CVariant() : CVariant::UI1(std::uint8_t(r + 1)));
        table.SetValue(r, QStringLiteral("Bing"), CVariant::UI1(std::uint8_t(r + 2)));
        table.SetValue(r, QStringLiteral("Count"), CVariant::I4(r * 3));
        table.SetValue(r, QStringLiteral("SID"), CVariant::I4(r));
        table.SetValue(r, QStringLiteral("Strength"), CVariant::R4(1.6f / float(r + 1)));
    }
    table.SetValue(4, QStringLiteral("Date"), CVariant::Date(43334.25));
    table.SetValue(4, QStringLiteral("Money"), CVariant::Currency(12345));
    table.SetValue(4, QStringLiteral("Wide"), CVariant::I8(-1));
    return Store(table);
}

// Built with the same path that Load hands to its archive, since the texts are compared whole.
QStringList AllMessages()
{
    QStringList all;
    for (auto cause : {CArchiveException::kGeneric, CArchiveException::kEndOfFile, CArchiveException::kBadIndex,
                       CArchiveException::kBadClass, CArchiveException::kBadSchema})
        all.append(ArchiveMessage(cause, kPath));
    return all;
}

// Whatever came out of a damaged file must be usable like any table.
void ExerciseAndResave(CGenericTableData& table)
{
    for (int r = 0; r < table.GetRowCount(); ++r) {
        // Goes one column past the row's last cell, so reading a cell the row does not have is
        // exercised too.
        for (int c = 0; c < table.GetRow(r).GetSize() + 1; ++c)
            (void)table.GetText(r, table.GetHeading(c));
    }
    // Sorts by each column in turn, in alternating direction, and looks for a text and a number
    // whatever type the cells have, because damage can leave any type in any column.
    for (int c = 0; c < table.GetColumnCount(); ++c) {
        table.SortByColumn(table.GetHeading(c), c % 2 == 0);
        (void)table.FindRow(table.GetHeading(c), CVariant::Text(u"red shoes"));
        (void)table.FindRow(table.GetHeading(c), CVariant::I4(3));
    }
    // Taken after the sorts, so the saved order is the one the last sort left. Loading these bytes
    // without a message and storing them again to identical bytes stands in for a cell by cell
    // comparison.
    const QByteArray saved = Store(table);
    CGenericTableData again;
    EXPECT_TRUE(Load(saved, again).isEmpty());
    ASSERT_EQ(again.GetRowCount(), table.GetRowCount());
    EXPECT_EQ(Store(again), saved);
}
}

// The cut runs from no bytes at all to one byte short of the file, so each length must give at
// least one message. One cut can give more, because an unfinished row and table may still try to
// read on.
TEST(ListFilesDamageTest, EveryCutLoadsWithPastTheEndMessages)
{
    const QByteArray good = ValidFile();
    CGenericTableData original;
    ASSERT_TRUE(Load(good, original).isEmpty());
    const QString pastEnd = ArchiveMessage(CArchiveException::kEndOfFile, kPath);

    for (qsizetype length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        CGenericTableData table;
        const QStringList messages = Load(good.left(length), table);
        ASSERT_FALSE(messages.isEmpty());
        ASSERT_LE(messages.size(), 3);
        for (const QString& m : messages)
            ASSERT_EQ(m, pastEnd);
        // What was read is a prefix of the original; a cut cell reads as empty.
        ASSERT_LE(table.GetRowCount(), original.GetRowCount());
        for (int r = 0; r < table.GetRowCount(); ++r) {
            for (int c = 0; c < table.GetRow(r).GetSize(); ++c) {
                const CVariant& cell = table.GetRow(r).CellAt(c)->Value();
                if (!cell.IsEmpty()) {
                    ASSERT_TRUE(cell.Matches(original.GetRow(r).CellAt(c)->Value())) << r << "/" << c;
                }
            }
        }
        ExerciseAndResave(table);
    }
}

TEST(ListFilesDamageTest, RandomCorruptionsLoadWithArchiveMessagesOnly)
{
    const QByteArray good = ValidFile();
    const QStringList known = AllMessages();
    // The fixed seed repeats the same rounds from run to run, so the traced round number leads
    // back to the damage that failed.
    std::mt19937 random(20180822);
    // Needs n above zero, as it takes a remainder by n. That is why a file emptied by deletions is
    // replaced by the good one before the next edit picks a position.
    auto pick = [&](qsizetype n) { return qsizetype(random() % std::uint32_t(n)); };
    // Bytes that mean something in these files turn up more often than chance would have them.
    const char interesting[] = {'\x00', '\x01', '\x03', '\x08', '\x09', '\x11', '\x7f', '\x80', '\xfe', '\xff'};

    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(round);
        QByteArray bytes = good;
        const int edits = 1 + int(pick(6));
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = pick(bytes.size());
            // The four kinds of edit are a random byte, a byte from the list, a deletion of up to
            // 8 bytes and an insertion of 1 to 4 equal bytes. The last two shift everything behind
            // them, so counts and tags are read from the wrong places.
            switch (pick(4)) {
            case 0: bytes[at] = char(random()); break;
            case 1: bytes[at] = interesting[pick(sizeof interesting)]; break;
            case 2: bytes.remove(at, 1 + pick(8)); break;
            case 3: bytes.insert(at, QByteArray(1 + int(pick(4)), interesting[pick(sizeof interesting)])); break;
            }
            if (bytes.isEmpty())
                bytes = good;
        }
        CGenericTableData table;
        const QStringList messages = Load(bytes, table);
        // An empty list passes as well: a changed byte inside a number or a text still makes a
        // valid file.
        for (const QString& m : messages)
            ASSERT_TRUE(known.contains(m)) << m.toStdString();
        ExerciseAndResave(table);
        // A failed ASSERT inside ExerciseAndResave leaves only that function, so the loop has to
        // stop by itself.
        if (HasFatalFailure())
            return;
    }
}

TEST(ListFilesDamageTest, DamagedKeywordListsStopQuietly)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The keyword of 300 characters needs the longer length prefix, so some cuts fall inside that
    // prefix too.
    QStringList keywords{QStringLiteral("red shoes"), QString(300, u'x'), QStringLiteral("shoes")};
    {
        CArchive ar(out, CArchive::kStore);
        SerializeKeywordList(keywords, ar);
        ar.Flush();
    }
    const QByteArray good = out.data();
    std::mt19937 random(7);
    // Lengths up to the file's size are cuts, the last being the whole file. The 200 rounds after
    // that use the full length with three random bytes overwritten, and only have to return
    // without an exception.
    for (qsizetype length = 0; length <= good.size() + 200; ++length) {
        QByteArray bytes = good.left(length);
        if (length > good.size()) {
            bytes = good;
            for (int e = 0; e < 3; ++e)
                bytes[qsizetype(random() % std::uint32_t(bytes.size()))] = char(random());
        }
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(buffer, CArchive::kLoad);
        // This entry is not in the file, so the comparison below fails if it survives, even for a
        // cut of 0 bytes where no count can be read.
        QStringList read{QStringLiteral("old")};
        const bool ok = SerializeKeywordList(read, ar);
        if (length <= good.size()) {
            EXPECT_EQ(ok, length == good.size()) << length;
        }
        if (length < good.size()) {
            for (qsizetype i = 0; i < read.size(); ++i)
                EXPECT_EQ(read[i], keywords[i]) << length;
        }
    }
}
