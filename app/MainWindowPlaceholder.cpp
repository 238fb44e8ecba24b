/*
 * Builds a bare titled window that holds one label.
 */
#include "app/MainWindowPlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget* CreateMainWindow()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Quenbrook"));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QStringLiteral("Quenbrook: the main window is on its way.")));
    window->resize(480, 160);
    // Still hidden and without a parent: the caller shows and deletes it.
    return window;
}
