#pragma once
#include <QByteArray>
#include <QString>

// The per-user settings store: sections of named integer and text entries,
// read on demand with a default. Lives under $XDG_CONFIG_HOME/<vendor>/Quenbrook.conf.
int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = QString());
bool WriteProfileInt(const QString& section, const QString& entry, int value);
// An empty (null) text deletes the entry.
bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
// Empty when the entry is missing.
QByteArray GetProfileBinary(const QString& section, const QString& entry);
bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes);
