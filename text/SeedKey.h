#pragma once
#include <QString>

// The form in which two seeds are compared: trimmed, each run of white space one
// space, composed (Unicode NFC) and case folded, so that "Red  Shoes", "red shoes"
// and a decomposed "café" against a composed one count as the same seed.
QString SeedComparisonKey(const QString& seed);
