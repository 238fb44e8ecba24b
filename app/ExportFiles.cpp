/*
 * Asks where an exported text goes and remembers the answer per file extension. The txt and csv
 * variants share one routine, which fills a request from the settings store, shows the prompt and,
 * after a choice, stores the folder again in the form it reads: folder, slash, wildcard. The
 * folder lookups end their result in a slash so that a name can be appended directly. The last
 * function collects cell texts of selected list rows.
 */
#include "app/ExportFiles.h"

#include "app/UserPrompts.h"
#include "controls/XTListCtrlEx.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
const QString kFilePathSection = QString::fromLatin1(Settings::kFilePathSection);
}

QString GetDocumentsFolder()
{
    // The program's own folder is not writable after an install; the user's documents are.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // This fallback ends in a slash already, so it is returned as it is.
    if (folder.isEmpty())
        return GetModuleFolder();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString GetModuleFolder()
{
    // applicationDirPath needs an application object; without one the folder counts as unknown.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty())
        return QStringLiteral("/");
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString AskSaveFileName(CUserPrompts& prompts, QWidget* parent, const QString& extension, const QString& filter,
                        const QString& title, const QString& proposedName)
{
    const QString wildcard = QStringLiteral("*.") + extension;
    SSaveFileRequest request;
    request.initialPath = GetProfileString(kFilePathSection, extension, GetDocumentsFolder() + wildcard);
    const QString name = FileNameOfSeed(proposedName);
    if (!name.isEmpty() && request.initialPath.endsWith(wildcard))
        request.initialPath.replace(request.initialPath.size() - wildcard.size(), 1, name);
    request.defaultExtension = extension;
    request.filter = filter;
    request.title = title;
    const QString path = prompts.AskSaveFileName(parent, request);
    // A cancel leaves the remembered folder as it was.
    if (path.isEmpty())
        return QString();
    const QString chosen = QDir::fromNativeSeparators(path);
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        WriteProfileString(kFilePathSection, extension, chosen.left(slash + 1) + wildcard);
    return path;
}

QString AskTextFileName(CUserPrompts& prompts, QWidget* parent, const QString& proposedName)
{
    return AskSaveFileName(prompts, parent, QStringLiteral("txt"),
                           QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"),
                           QStringLiteral("Save File Name"), proposedName);
}

QString AskCsvFileName(CUserPrompts& prompts, QWidget* parent, const QString& proposedName)
{
    return AskSaveFileName(prompts, parent, QStringLiteral("csv"),
                           QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||"),
                           QStringLiteral("Save File Name"), proposedName);
}

int GetSelectedColumnTexts(const CXTListCtrlEx& list, const QString& column, QStringList& texts)
{
    texts.clear();
    const int index = list.FindColumn(column);
    QList<int> rows;
    list.GetSelectedRows(rows);
    texts.reserve(rows.size());
    // A missing column still gives one empty text per row, so the count matches the selection.
    for (const int row : rows)
        texts.append(index >= 0 ? list.GetItemText(row, index) : QString());
    return int(texts.size());
}
