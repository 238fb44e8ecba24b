#pragma once
#include <QString>
#include <QStringView>

// The control characters: U+0000 to U+001F, U+007F and U+0080 to U+009F.
constexpr bool IsControlCharacter(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// A suggestion as a keyword may hold it: each control character becomes a space,
// each run of spaces that this makes becomes one, and the ends are trimmed. Text
// without control characters comes back unchanged. Answers carrying ESC, TAB or LF
// would otherwise reach terminals and forge the columns and lines of TSV output.
QString ControlsToSpaces(const QString& text);

bool HoldsControlCharacter(QStringView text);

// Text for a terminal: each control character written as "\t", "\n", "\r" or "\xHH". With
// lineEnds false, TAB, CR and LF stay as they are, for a format whose quoting carries them.
QString EscapeControls(const QString& text, bool lineEnds = true);

// UTF-8 text that XML 1.0 allows: the C0 controls other than tab and line ends, and the
// non-characters U+FFFE and U+FFFF, are dropped (a document holding them is not well-formed,
// and no escape can carry them). Everything else comes back unchanged.
QByteArray WithoutXmlForbiddenCharacters(QByteArray utf8);
