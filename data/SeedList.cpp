/*
 * Turns the bytes of a file or of standard input into a checked list of seeds without duplicates.
 * ReadSeedList gathers the bytes up to a limit and hands them to ParseSeedList, which decodes
 * them, cuts them into numbered records and then filters, checks and compares these in order. The
 * first bad record stops the work with a message in error, and the seeds found before it stay in
 * the list, so callers have to look at IsValid() before they use seeds.
 */
#include "data/SeedList.h"

#include "text/ControlCharacters.h"
#include "text/SeedKey.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <cstdio>

namespace {
// One record of the list: the seed field as written and the line it starts on.
struct SRecord {
    QString field;
    int line = 0;
};

QString LineError(int line, const QString& what)
{
    return QStringLiteral("Line %1 of the seed list %2").arg(line).arg(what);
}

// Plain lists: each line is one seed.
QList<SRecord> PlainRecords(const QString& text)
{
    QList<SRecord> records;
    int line = 0;
    for (QStringView l : QStringView(text).split(u'\n')) {
        ++line;
        if (l.endsWith(u'\r'))
            l.chop(1);
        records.append({l.toString(), line});
    }
    return records;
}

// CSV as RFC 4180 writes it: the first field of each record, quotes undone; a
// quoted field may run over line ends (which then show as control characters).
QList<SRecord> CsvRecords(const QString& text)
{
    QList<SRecord> records;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        SRecord record{QString(), line};
        bool quoted = false;
        bool firstField = true;
        bool atFieldStart = true;
        for (; i < n; ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"') {
                    // Two quotes in a row inside a quoted field stand for one: "5"" pipe" gives 5"
                    // pipe. The extra step over the second keeps it from closing the field.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        if (firstField)
                            record.field += c;
                        ++i;
                    } else {
                        quoted = false;
                    }
                    continue;
                }
                // Counted here as well, so that the records after a field that spans lines still
                // get their right numbers; this record keeps the line it began on.
                if (c == u'\n')
                    ++line;
                if (firstField)
                    record.field += c;
                continue;
            }
            if (c == u'\n') {
                ++line;
                // break leaves out the loop's own ++i; without this step the next record would
                // start on the same line end and the outer loop would never finish.
                ++i;
                break;
            }
            if (c == u'"' && atFieldStart) {
                quoted = true;
                atFieldStart = false;
                continue;
            }
            atFieldStart = false;
            if (c == u',') {
                firstField = false;
                continue;
            }
            if (firstField)
                record.field += c;
        }
        if (record.field.endsWith(u'\r'))
            record.field.chop(1);
        records.append(record);
    }
    return records;
}

bool IsHeader(const QString& field)
{
    const QString name = field.trimmed();
    return name.compare(QLatin1String("seed"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("keyword"), Qt::CaseInsensitive) == 0;
}

// A surrogate that is not half of a pair is no character; toUtf8 would send it as "?".
bool HasBrokenSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// UTF-16 with its byte order mark (the CSV exports), else UTF-8 (a mark of its own skipped).
bool DecodeText(const QByteArray& bytes, QString& text)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    // The conversion runs in this assignment, so hasError() has to be asked after it.
    text = decoder.decode(bytes);
    // The UTF-32 decoder passes code points of the surrogate range through as halves of a pair.
    return !decoder.hasError() && !HasBrokenSurrogate(text);
}
}

QString SeedCharacterProblem(QStringView seed)
{
    const auto code = [](char32_t c) { return QString::number(c, 16).toUpper().rightJustified(4, u'0'); };
    if (HasBrokenSurrogate(seed))
        return QStringLiteral("holds a broken character (half of a UTF-16 pair)");
    // Broken pairs are ruled out by now, so each entry is one whole character and i - 1 and i + 1
    // are its real neighbours.
    const QList<uint> points = seed.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        // The range test comes first because the cast keeps 16 bits only: U+10009 would pass for
        // U+0009.
        if (c < 0x10000 && IsControlCharacter(char16_t(c)))
            return QStringLiteral("holds a control character (U+%1)").arg(code(c));
        if (QChar::category(c) != QChar::Other_Format)
            continue;
        const bool joiner = c == 0x200C || c == 0x200D;
        // The character before needs no format test: it would have been refused already, or it is
        // a joiner that was accepted because no format character follows it. Two joiners in a row
        // thus fail at the first.
        const bool inside = i > 0 && i + 1 < points.size() && !QChar::isSpace(points[i - 1])
            && !QChar::isSpace(points[i + 1]) && QChar::category(points[i + 1]) != QChar::Other_Format;
        if (!(joiner && inside))
            return QStringLiteral("holds an invisible format character (U+%1)").arg(code(c));
    }
    return QString();
}

bool IsCsvSeedListPath(const QString& path)
{
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

SSeedList ParseSeedList(const QByteArray& bytes, bool csv)
{
    SSeedList list;
    QString text;
    if (!DecodeText(bytes, text)) {
        list.error = QStringLiteral("The seed list is not UTF-8 or UTF-16 text");
        return list;
    }
    const QList<SRecord> records = csv ? CsvRecords(text) : PlainRecords(text);
    QSet<QString> seen;
    bool headerChecked = !csv;
    for (const SRecord& record : records) {
        const QString trimmed = record.field.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (!headerChecked) {
            // Set before the test, so only the first record that is neither blank nor a comment
            // can be a header; a later "keyword" is a seed like the others.
            headerChecked = true;
            if (IsHeader(trimmed))
                continue;
        }
        // Counts UTF-16 units, before inner white space is collapsed; exactly kLongestSeed still
        // passes.
        if (trimmed.size() > kLongestSeed) {
            list.error = LineError(record.line, QStringLiteral("is longer than %1 characters").arg(kLongestSeed));
            return list;
        }
        // Has to come before simplified(), which would turn an inner tab or line end into a plain
        // space and hide it from the check.
        if (const QString problem = SeedCharacterProblem(trimmed); !problem.isEmpty()) {
            list.error = LineError(record.line, problem);
            return list;
        }
        const QString seed = trimmed.simplified();
        const QString key = SeedComparisonKey(seed);
        if (seen.contains(key)) {
            ++list.duplicatesDropped;
            continue;
        }
        seen.insert(key);
        list.seeds.append(seed);
    }
    if (list.seeds.isEmpty())
        list.error = QStringLiteral("The seed list holds no seeds");
    else if (list.seeds.size() == 1 && list.duplicatesDropped > 0)
        list.error = QStringLiteral("The seed list holds only \"%1\", %2 times: harvest it as one seed")
                         .arg(list.seeds.first())
                         .arg(list.duplicatesDropped + 1);
    return list;
}

SSeedList ReadSeedList(const QString& path)
{
    SSeedList list;
    QFile file;
    const bool standardInput = path == QLatin1String("-");
    if (!standardInput)
        file.setFileName(path);
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    const QString name = standardInput ? QStringLiteral("standard input") : QStringLiteral("\"%1\"").arg(path);
    if (!opened) {
        list.error = QStringLiteral("The seed list %1 cannot be read: %2").arg(name, file.errorString());
        return list;
    }
    // A pipe hands its bytes over in pieces, as the writer makes them: read to the end,
    // or one byte past the limit, which tells a list that is too large from one that just fits.
    QByteArray bytes;
    char piece[65536];
    while (bytes.size() <= kLargestSeedListBytes) {
        // The loop condition keeps this size at 1 or more. With exactly kLargestSeedListBytes
        // read, one more byte is asked for: getting it means too large, getting 0 means the list
        // just fits.
        const qint64 got = file.read(piece, qMin<qint64>(sizeof piece, kLargestSeedListBytes + 1 - bytes.size()));
        if (got < 0) {
            list.error = QStringLiteral("The seed list %1 cannot be read: %2").arg(name, file.errorString());
            return list;
        }
        if (got == 0)
            break;
        bytes.append(piece, got);
    }
    if (bytes.size() > kLargestSeedListBytes) {
        list.error = QStringLiteral("The seed list %1 is larger than %2 MB")
                         .arg(name)
                         .arg(kLargestSeedListBytes / (1024 * 1024));
        return list;
    }
    // Standard input has no name to judge by, so it is read as plain lines, and a comma there
    // stays in the seed.
    return ParseSeedList(bytes, !standardInput && IsCsvSeedListPath(path));
}
