/*
 * Runs one service check to its end in a local event loop, so the caller blocks until Finished,
 * then prints the collected lines.
 */
#include "tools/ServiceCheck.h"

#include "engine/ServiceCheck.h"

#include <QEventLoop>

#include <cstdio>

bool CheckServices(const QString& seed, const SHarvestOptions& sources)
{
    CServiceCheck check;
    QEventLoop loop;
    QObject::connect(&check, &CServiceCheck::Finished, &loop, &QEventLoop::quit);
    check.Start(seed, sources);
    loop.exec();
    for (const QString& line : check.Lines())
        std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    return check.AllWorking();
}
