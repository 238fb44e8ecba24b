/*
 * Prepares memory reuse before Qt starts; InitInstance's result becomes the exit code.
 */
#include "app/QuenbrookApp.h"
#include "data/FreedMemory.h"

#include <QApplication>

int main(int argc, char** argv)
{
    KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    CQuenbrookApp quenbrook;
    return quenbrook.InitInstance();
}
