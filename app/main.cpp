#include "app/QuenbrookApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CQuenbrookApp quenbrook;
    return quenbrook.InitInstance();
}
