#include "tools/RecordOutput.h"

#include "text/ControlCharacters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Control characters that the quoting does not carry (all but TAB and the line ends) as
// "\xHH", as show writes them: a text from a history file must not move the terminal.
QByteArray CsvField(const QString& stored)
{
    const QString text = EscapeControls(stored, false);
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

// A TAB or line end inside a field would break the TSV line: every control character
// is written as "\t", "\n", "\r" or "\xHH", as show writes them.
QByteArray TsvField(const QString& text)
{
    return EscapeControls(text).toUtf8();
}
}

bool WriteRecords(std::FILE* out, const QStringList& columns, const QStringList& jsonKeys,
                  const QList<QVariantList>& records, EOutputFormat format)
{
    QByteArray text;
    if (format == EOutputFormat::kJson) {
        QJsonArray array;
        for (const QVariantList& record : records) {
            QJsonObject object;
            for (qsizetype c = 0; c < jsonKeys.size(); ++c) {
                // A record shorter than jsonKeys yields an invalid QVariant here, which becomes
                // null. Values beyond the keys are dropped. QJsonObject sorts its keys, so the
                // output does not follow the order of jsonKeys.
                const QVariant value = record.value(c);
                object.insert(jsonKeys[c], value.isNull() ? QJsonValue() : QJsonValue::fromVariant(value));
            }
            array.append(object);
        }
        text = QJsonDocument(array).toJson(QJsonDocument::Indented);
    } else {
        const bool csv = format == EOutputFormat::kCsv;
        const QByteArray separator = csv ? "," : "\t";
        const QByteArray end = csv ? "\r\n" : "\n";
        auto line = [&](const QStringList& fields) {
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (i)
                    text += separator;
                text += csv ? CsvField(fields[i]) : TsvField(fields[i]);
            }
            text += end;
        };
        line(columns);
        // Each line has as many fields as its record, with no padding to the header. A null value
        // leaves an empty field.
        for (const QVariantList& record : records) {
            QStringList fields;
            for (const QVariant& value : record)
                fields.append(value.isNull() ? QString() : value.toString());
            line(fields);
        }
    }
    // The flush makes an error in stdio's buffered output show up in the result.
    return std::fwrite(text.constData(), 1, std::size_t(text.size()), out) == std::size_t(text.size())
        && std::fflush(out) == 0;
}
