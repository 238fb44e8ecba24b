#pragma once
#include "data/LogFont.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class CMessageSink;

// The per-user settings store: sections of named integer, text and binary
// entries, read on demand with a default; a read sees what other processes wrote.
// Lives in $XDG_CONFIG_HOME/<vendor>/Quenbrook.conf. An entry stored with another
// type than the one asked for reads as the default. Writes return false when the
// store could not be written the last time it was tried.

// Writes what this process changed to the file now, merged under the file's lock
// with what other processes wrote; false, with the path and the reason in problem,
// when it could not (the changes stay and are tried again). It happens by itself
// at the next turn of the event loop and when the program ends.
bool FlushSettings(QString* problem = nullptr);
// Where a write that happens by itself reports a failure (standard error when none).
void SetSettingsMessageSink(CMessageSink* sink);
// The file of the store.
QString SettingsFilePath();

int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = QString());
bool WriteProfileInt(const QString& section, const QString& entry, int value);
// An empty (null) text deletes the entry.
bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
// Empty when the entry is missing.
QByteArray GetProfileBinary(const QString& section, const QString& entry);
bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes);

// A list's font and text colour (0x00BBGGRR) as fifteen entries "Font lf..."
// and "Font Color" of the list's section. Missing entries give Arial, height
// -12, weight 800, black; other fields 0. 8-bit fields keep the low 8 bits.
void LoadFontSetting(SLogFont& font, const QString& section, std::uint32_t& color);
void SaveFontSetting(const SLogFont& font, const QString& section, std::uint32_t color);
