/*
 * Turns a grouping result and the input it was made from into text, as CSV, as JSON or as plain
 * keyword-and-group lines. The CSV and JSON writers walk the groups and their row indexes and hand
 * the text to a sink in pieces, together with the number of keywords written so far; a sink that
 * returns false ends the writing. The whole-text versions run the same writers with a sink that
 * joins the pieces. The line writer goes through the input rows instead, so its lines keep the
 * table's order. Group rows index into the input, so both must come from the same grouping.
 */
#include "insight/KeywordGroupsText.h"

#include "data/ExportTexts.h"
#include "insight/KeywordGroups.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Whole numbers without a point, others with up to 15 significant digits and a point, whatever the locale.
QString NumberText(double value)
{
    // Whole numbers print in full up to 15 digits; from 1e15 on, the 'g' format switches to an
    // exponent ("1e+15").
    return QString::number(value, 'g', 15);
}

QString JsonString(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// The cells after Group and Keyword, in the order of the CSV header: the two must change together.
// One cell per entry of bestPositions keeps Modifier under its own heading.
QStringList FigureFields(const SKeywordGroup& group)
{
    QStringList fields{QString::number(group.rows.size()), NumberText(group.count), NumberText(group.strength),
                       QString::number(group.sources)};
    for (const int best : group.bestPositions)
        fields.append(best > 0 ? QString::number(best) : QString());
    fields.append(group.modifier);
    return fields;
}
}

namespace {
// A piece goes to the sink once it holds this many keywords.
constexpr qsizetype kPieceKeywords = 4096;

QString WholeText(const std::function<bool(const GroupsTextSink&)>& pieces)
{
    QString text;
    // Returning true each time keeps the writer going to its end, so its result needs no check
    // here.
    pieces([&](const QString& piece, qsizetype) {
        text += piece;
        return true;
    });
    return text;
}
}

bool GroupsCsvPieces(const SGroupingInput& input, const SGroupingResult& groups, const GroupsTextSink& sink)
{
    QStringList header{QStringLiteral("Group"), QStringLiteral("Keyword"), QStringLiteral("Size"),
                       QStringLiteral("Count"), QStringLiteral("Strength"), QStringLiteral("Sources")};
    header += groups.sources;
    header.append(QStringLiteral("Modifier"));
    QString text = CsvLine(header) + kCrLf;
    qsizetype done = 0;
    qsizetype inPiece = 0;
    for (const SKeywordGroup& group : groups.groups) {
        // Every row of a group repeats the same figures, so they are made once per group.
        const QStringList figures = FigureFields(group);
        for (const int r : group.rows) {
            QStringList fields{group.name, input.rows[std::size_t(r)].keyword.TextValue()};
            fields += figures;
            text += CsvLine(fields) + kCrLf;
            ++done;
            if (++inPiece == kPieceKeywords) {
                if (!sink(text, done))
                    return false;
                text.clear();
                inPiece = 0;
            }
        }
    }
    // The rest goes out even when it is empty: 5000 keywords give calls at 4096 and 5000, exactly
    // 4096 give a second call with no text, and no groups give the header alone.
    return sink(text, done);
}

bool GroupsJsonPieces(const SGroupingInput& input, const SGroupingResult& groups, const GroupsTextSink& sink)
{
    QString text = QStringLiteral("[");
    qsizetype done = 0;
    for (std::size_t g = 0; g < groups.groups.size(); ++g) {
        const SKeywordGroup& group = groups.groups[g];
        // The comma goes before each group but the first, so none trails; without groups the text
        // is an empty array.
        text += g ? QStringLiteral(",\n ") : QStringLiteral("\n ");
        text += QStringLiteral("{\"Group\": ") + JsonString(group.name);
        text += QStringLiteral(", \"Size\": ") + QString::number(group.rows.size());
        text += QStringLiteral(", \"Count\": ") + NumberText(group.count);
        text += QStringLiteral(", \"Strength\": ") + NumberText(group.strength);
        text += QStringLiteral(", \"Sources\": ") + QString::number(group.sources);
        text += QStringLiteral(", \"Best\": {");
        for (qsizetype s = 0; s < groups.sources.size(); ++s) {
            // bestPositions needs an entry for each of the result's sources, in the same order.
            const int best = group.bestPositions[std::size_t(s)];
            text += (s ? QStringLiteral(", ") : QString()) + JsonString(groups.sources[s]) + QStringLiteral(": ")
                + (best > 0 ? QString::number(best) : QStringLiteral("null"));
        }
        text += QStringLiteral("}, \"Modifier\": ")
            + (group.modifier.isEmpty() ? QStringLiteral("null") : JsonString(group.modifier));
        text += QStringLiteral(", \"Keywords\": [");
        for (std::size_t i = 0; i < group.rows.size(); ++i) {
            text += (i ? QStringLiteral(", ") : QString()) + JsonString(input.rows[std::size_t(group.rows[i])].keyword.TextView());
            // A big group ("other") goes out in pieces too.
            if (++done % kPieceKeywords == 0) {
                if (!sink(text, done))
                    return false;
                text.clear();
            }
        }
        text += QStringLiteral("]}");
    }
    text += QStringLiteral("\n]\n");
    return sink(text, done);
}

QString GroupsCsvText(const SGroupingInput& input, const SGroupingResult& groups)
{
    return WholeText([&](const GroupsTextSink& sink) { return GroupsCsvPieces(input, groups, sink); });
}

QString GroupsJsonText(const SGroupingInput& input, const SGroupingResult& groups)
{
    return WholeText([&](const GroupsTextSink& sink) { return GroupsJsonPieces(input, groups, sink); });
}

QString KeywordGroupLines(const SGroupingInput& input, const SGroupingResult& groups, bool csv)
{
    const QString end = csv ? kCrLf : QStringLiteral("\n");
    QString text;
    // Appended in place: a million lines make no text of their own each.
    const auto line = [&](QStringView keyword, const QString& group) {
        if (csv) {
            text += CsvLine({keyword.toString(), group});
        } else {
            text += keyword;
            text += QLatin1Char('\t');
            text += group;
        }
        text += end;
    };
    const QString other = OtherGroupName();
    if (!csv) {
        // The size of the whole text first: a million lines then never move it.
        qsizetype size = 14;
        for (std::size_t r = 0; r < input.rows.size(); ++r) {
            const int g = r < groups.groupOfRow.size() ? groups.groupOfRow[r] : -1;
            size += input.rows[r].keyword.TextView().size() + 2
                + (g >= 0 ? groups.groups[std::size_t(g)].name.size() : other.size());
        }
        text.reserve(size);
    }
    line(u"Keyword", QStringLiteral("Group"));
    for (std::size_t r = 0; r < input.rows.size(); ++r) {
        // A row the result has no group for, because groupOfRow is shorter or holds a negative
        // index, is named as "other". The size loop above makes the same choice, so the reserved
        // length fits.
        const int g = r < groups.groupOfRow.size() ? groups.groupOfRow[r] : -1;
        line(input.rows[r].keyword.TextView(), g >= 0 ? groups.groups[std::size_t(g)].name : other);
    }
    return text;
}
