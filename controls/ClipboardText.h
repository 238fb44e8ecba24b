#pragma once
#include <QString>

// Puts text on the clipboard as Unicode text, replacing what it held.
// False when there is no clipboard to put it on.
bool CopyTextToClipboard(const QString& text);
