#include "app/QuenbrookApp.h"
#include "data/FreedMemory.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) then fails the write, which is reported, instead of killing
    // the window with its results unsaved and its data folder still locked.
    std::signal(SIGXFSZ, SIG_IGN);
    KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    CQuenbrookApp quenbrook;
    return quenbrook.InitInstance();
}
