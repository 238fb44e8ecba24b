// Writes the settings entries "Race/NAME 0" to "Race/NAME COUNT-1", each written
// to the file at once, as a second program working with the same settings would.
//   settings_writer NAME COUNT
#include "data/SettingsStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString name = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    for (int i = 0; i < count; ++i) {
        WriteProfileInt(QStringLiteral("Race"), QStringLiteral("%1 %2").arg(name).arg(i), i);
        QString problem;
        if (!FlushSettings(&problem)) {
            std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
