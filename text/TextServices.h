#pragma once
#include <QByteArrayView>
#include <QString>

// Code page (Windows numbering) of the first known character-set declaration
// found in text, or 0 when it declares none.
int CodePageFromText(const QString& text);

// Decodes bytes (up to the first zero byte) with a code page; an unknown code
// page decodes as UTF-8. Returns false and leaves text unchanged on failure.
bool MultiByteToText(int codePage, const char* bytes, QString& text);
bool MultiByteToText(int codePage, QByteArrayView bytes, QString& text);

// Replaces the fixed list of entities and control characters of an answer.
void ReplaceEntities(QString& text);

// Percent-encodes a text for an address; the characters of a URL pass unchanged.
QString UrlEncode(const QString& text);

// A query text as a value of an address's query string: its UTF-8 bytes, each percent-encoded
// except the unreserved characters A-Z a-z 0-9 - . _ ~, so that "&", "#", "%", "+" and "/" arrive
// as the text they are and not as parts of the address.
QString QueryEncode(const QString& text);

// "%XX" with upper-case hexadecimal digits.
QString PercentByte(unsigned char byte);
