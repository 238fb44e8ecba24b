/*
 * Hands text to the application's clipboard through Qt and tells the caller whether there was one.
 */
#include "controls/ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>

bool CopyTextToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text, QClipboard::Clipboard);
    return true;
}
