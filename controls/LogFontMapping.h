#pragma once
#include "data/LogFont.h"

#include <QFont>

// A list's font between its stored description and the font the view draws with.
// A negative height is the character height in pixels, a positive one the cell
// height (taken as the character height here), 0 the default size. Width,
// escapement, orientation, character set and precisions have no part in a QFont.
QFont QFontFromLogFont(const SLogFont& logFont);

// The description of font; fields that a QFont does not carry come from base.
// A size in points becomes pixels at the primary screen's resolution.
SLogFont LogFontFromQFont(const QFont& font, const SLogFont& base = SLogFont());

// The font the font chooser opens with for a list's font: the face the list
// really draws with, its size in points and the nearest style the face has,
// so that the chooser shows the list's face, size, weight and italic.
QFont FontChooserFont(const SLogFont& logFont);

// The description after the chooser ended with OK: only what the user changed
// there (face, size, weight, italic, effects) replaces the fields of current;
// shown is the chooser's font as it opened, chosen the font it ended with.
SLogFont LogFontAfterChooser(const SLogFont& current, const QFont& shown, const QFont& chosen);

// The list's font before the settings are read: Arial, height 15, weight 551, a serif family.
SLogFont InitialListLogFont();
