/*
 * Turns downloaded bytes into readable text and text into parts of an address. CodePageFromText
 * looks for a declared character set, and the number it returns is of the kind MultiByteToText
 * takes to decode; ReplaceEntities then suits the decoded text, as its rows match characters and
 * not bytes. UrlEncode and QueryEncode share PercentByte but differ in what they let through.
 * Nothing is kept between calls: the tables are constant and each decoding makes its own decoder.
 */
#include "text/TextServices.h"

#include "text/CodePageDecoder.h"

#include <QByteArray>

namespace {
struct SCharsetMarker {
    const char* marker;
    int codePage;
};

// Tested top to bottom; the first marker found anywhere in the text wins.
constexpr SCharsetMarker kCharsetMarkers[] = {
    {"charset=UTF-8", 65001},       {"encoding=\"UTF-8\"", 65001},  {"charset=us-ascii", 20127},
    {"charset=usascii", 20127},     {"charset=gb2312", 20936},      {"charset=ISO-8859-13", 28603},
    {"charset=ISO-8859-15", 28605}, {"charset=ISO-8859-1", 28591},  {"charset=ISO-8859-2", 28592},
    {"charset=ISO-8859-3", 28593},  {"charset=ISO-8859-4", 28594},  {"charset=ISO-8859-5", 28595},
    {"charset=ISO-8859-6", 28596},  {"charset=ISO-8859-7", 28597},  {"charset=ISO-8859-8", 28598},
    {"charset=ISO-8859-9", 28599},  {"charset=EUC-CN", 51936},      {"charset=hz-gb-2312", 52936},
    {"charset=x-cp50227", 50227},   {"charset=iso-2022-kr", 50225}, {"charset=x-iscii-de", 57002},
    {"charset=x-iscii-be", 57003},  {"charset=x-iscii-ta", 57004},  {"charset=x-iscii-te", 57005},
    {"charset=x-iscii-as", 57006},  {"charset=x-iscii-or", 57007},  {"charset=x-iscii-ka", 57008},
    {"charset=x-iscii-ma", 57009},  {"charset=x-iscii-gu", 57010},  {"charset=x-iscii-pa", 57011},
    {"charset=windows-1250", 1250}, {"charset=windows-1251", 1251}, {"charset=windows-1252", 1252},
    {"charset=windows-1253", 1253}, {"charset=windows-1254", 1254}, {"charset=windows-1255", 1255},
    {"charset=windows-1256", 1256}, {"charset=windows-1257", 1257}, {"charset=windows-1258", 1258},
};

struct SEntity {
    const char16_t* text;
    const char16_t* replacement;
};

// Applied in this order over the whole text: later rows see what earlier rows produced. The "Â"
// row drops only a stray "Â" (DropStrayCircumflexA).
constexpr SEntity kEntities[] = {
    {u"\t", u" "},           {u"\r", u" "},           {u"\n", u" "},           {u"&nbsp;", u" "},
    {u"&reg;", u"\u00AE"},   {u"&gt;", u">"},         {u"&lt;", u"<"},         {u"&amp;", u"&"},
    {u"&#39;", u"'"},        {u"&#146;", u"'"},       {u"&apos;", u"'"},       {u"&quot;", u"\""},
    {u"\u00C2", u""},        {u"&#149;", u" "},       {u"&#169;", u"\u00A9"},  {u"&raquo;", u" "},
    {u"&#187;", u"\u00BB"},  {u"&#171;", u"\u00AB"},  {u"&copy;", u"\u00A9"},  {u"&#0160;", u" "},
    {u"&#8226;", u" "},      {u"&Uuml;", u"\u00DC"},  {u"&uuml;", u"\u00FC"},  {u"&euro;", u"\u20AC"},
    {u"&szlig;", u"\u00DF"}, {u"&ouml;", u"\u00F6"},  {u"&Ouml;", u"\u00D6"},  {u"&auml;", u"\u00E4"},
    {u"&Auml;", u"\u00C4"},  {u"&#8220;", u"\u201C"}, {u"&#8221;", u"\u201D"}, {u"&#8212;", u"\u2014"},
    {u"&#183;", u"\u00B7"},  {u"&#9679;", u" "},      {u"&#233;", u"\u00E9"},  {u"&#234;", u"\u00EA"},
    {u"&#232;", u"\u00E8"},  {u"&#0183;", u"\u00B7"}, {u"&#224;", u"\u00E0"},  {u"&#214;", u"\u00D6"},
    {u"&#226;", u"\u00E2"},  {u"&#231;", u"\u00E7"},  {u"&#244;", u"\u00F4"},  {u"&#32;", u" "},
    {u"&#032;", u" "},       {u"&#252;", u"\u00FC"},  {u"&#xFC;", u"\u00FC"},  {u"&#xF6;", u"\u00F6"},
    {u"&mdash;", u"\u2014"}, {u"&#8216;", u"'"},      {u"&#8217;", u"'"},
};

bool IsUrlSafe(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    // "%" is among the kept characters, so an escape already in the text, such as "%20", passes as
    // it is and does not become "%2520".
    static constexpr char16_t kKept[] = u"$&+,./:;=?@-_!*()'%";
    // The array ends with the literal's own zero; testing k first keeps U+0000 from matching it
    // and passing as safe.
    for (char16_t k : kKept)
        if (k && k == c)
            return true;
    return false;
}
// UTF-8 read as Latin-1 turns U+00A0..U+00BF into "Â" and the character: that "Â" goes, a
// "Â" that is part of the text ("CHÂTEAU") stays.
void DropStrayCircumflexA(QString& text)
{
    // After a removal i stays, because the next character has moved into its place. After an "Â"
    // that is kept it must step on, or indexOf would find the same one forever.
    for (qsizetype i = text.indexOf(QChar(0xC2)); i >= 0; i = text.indexOf(QChar(0xC2), i)) {
        if (i + 1 < text.size() && text[i + 1].unicode() >= 0xA0 && text[i + 1].unicode() <= 0xBF)
            text.remove(i, 1);
        else
            ++i;
    }
}
}   // namespace

int CodePageFromText(const QString& text)
{
    // ISO-8859-13 and ISO-8859-15 stand before ISO-8859-1 in the table because the shorter marker
    // is contained in both: the other way round "charset=ISO-8859-15" would give 28591 and not
    // 28605.
    for (const SCharsetMarker& m : kCharsetMarkers)
        if (text.contains(QLatin1String(m.marker), Qt::CaseInsensitive))
            return m.codePage;
    return 0;
}

bool MultiByteToText(int codePage, QByteArrayView bytes, QString& text)
{
    // first() only shortens the view; no bytes are copied.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes = bytes.first(zero);
    CCodePageDecoder decoder(codePage);
    text = decoder.Decode(bytes, true);
    return true;
}

bool MultiByteToText(int codePage, const char* bytes, QString& text)
{
    // A null pointer is the one input refused, and text is then left as it was; the overload for a
    // view returns true for whatever it gets.
    if (!bytes)
        return false;
    return MultiByteToText(codePage, QByteArrayView(bytes, qstrlen(bytes)), text);
}

void ReplaceEntities(QString& text)
{
    // The order of rows shows in the result: "&amp;#39;" becomes "&#39;" and, by a later row, "'",
    // while "&amp;lt;" ends as "&lt;" because the row for "&lt;" has already passed.
    for (const SEntity& e : kEntities) {
        const QString from = QString::fromUtf16(e.text);
        if (from == QStringLiteral(u"\u00C2")) {
            DropStrayCircumflexA(text);
            continue;
        }
        if (text.contains(from))
            text.replace(from, QString::fromUtf16(e.replacement));
    }
}

QString PercentByte(unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The high half of the byte picks the first digit, the low half the second: 0xC3 gives 12 and
    // 3, so "%C3".
    const char16_t chars[3] = {u'%', char16_t(kHex[byte >> 4]), char16_t(kHex[byte & 0xF])};
    return QString::fromUtf16(chars, 3);
}

QString UrlEncode(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (IsUrlSafe(c)) {
            result += qc;
            continue;
        }
        // Each unit alone: a lone surrogate becomes U+FFFD, as the platform converts it.
        const QByteArray utf8 = qc.isSurrogate() ? QByteArray("\xEF\xBF\xBD") : QString(qc).toUtf8();
        for (char b : utf8)
            result += PercentByte(static_cast<unsigned char>(b));
    }
    // Each character adds at least one to result, so it is empty only for an empty text.
    return result.isEmpty() ? text : result;
}

QString QueryEncode(const QString& text)
{
    QString result;
    const QByteArray utf8 = text.toUtf8();
    result.reserve(utf8.size());
    for (const char b : utf8) {
        const auto c = static_cast<unsigned char>(b);
        // Bytes from 0x80 on fall in none of these ranges, so each byte of a non-ASCII character
        // is escaped: "é" gives "%C3%A9".
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        if (unreserved)
            result += QLatin1Char(char(c));
        else
            result += PercentByte(c);
    }
    return result;
}
