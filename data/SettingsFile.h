#pragma once
#include <QIODevice>
#include <QSettings>

// The settings file: sections of typed entries in the manner of a registry
// export, so an integer and a text that look alike stay apart:
//
//   [Analyse]
//   "Font lfHeight"=dword:fffffff4
//   "Font lfFaceName"="Arial"
//   "WindowPlacement"=hex:2c,00,00,00
//
// Texts are quoted with \" \\ \n \r \t escapes (section names escape "]" the
// same way); the file is UTF-8. A key "Section/Entry" of the map is entry
// Entry of section Section. Lines that cannot be read are skipped, so one bad
// line costs one entry, not the file.
bool ReadSettingsFile(QIODevice& device, QSettings::SettingsMap& map);
bool WriteSettingsFile(QIODevice& device, const QSettings::SettingsMap& map);
