#include "app/MainWindowPlaceholder.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window(CreateMainWindow());
    window->show();
    return app.exec();
}
