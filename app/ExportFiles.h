#pragma once
#include "data/ExportTexts.h"   // FileNameOfSeed

#include <QString>
#include <QStringList>

class CUserPrompts;
class CXTListCtrlEx;
class QWidget;

// Saving exported texts: the save-file dialog that remembers the last folder per
// file extension (settings section "File Path", entries "txt" and "csv").

// The folder of the program's own executable with a trailing "/"; "/" when unknown.
QString GetModuleFolder();
// The user's documents folder with a trailing "/" (the home folder, or the program's, when unknown).
QString GetDocumentsFolder();

// Asks for the name of a file to save with extension (no dot), filter and title. The
// dialog opens in the folder remembered for the extension (at first the user's documents
// folder), proposing "<proposedName>.<extension>" when proposedName (the seed) is given;
// a chosen name becomes the new remembered folder. Empty when cancelled.
QString AskSaveFileName(CUserPrompts& prompts, QWidget* parent, const QString& extension, const QString& filter,
                        const QString& title, const QString& proposedName = QString());
QString AskTextFileName(CUserPrompts& prompts, QWidget* parent, const QString& proposedName = QString());
QString AskCsvFileName(CUserPrompts& prompts, QWidget* parent, const QString& proposedName = QString());

// The texts that list shows in the column headed column (letter case of A to Z ignored)
// for every selected row, in row order; empty texts when no column bears the name.
// Returns their number.
int GetSelectedColumnTexts(const CXTListCtrlEx& list, const QString& column, QStringList& texts);
