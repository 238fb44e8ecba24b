#pragma once
#include <QCoreApplication>
#include <QStringList>

#include <memory>

// quenbrook-cli map: the map of the stored results table as a PNG or SVG file.
extern const char* const kMapSynopsis;
extern const char* const kMapHelp;
// The exit status: 0 done, 1 the table had no keywords or the file could not be written, 2 a usage error.
int RunMapCommand(QStringList args);

// The application for a run of the tool: drawing the map needs Qt's widgets, which
// then draw offscreen when there is no display; every other command stays headless.
std::unique_ptr<QCoreApplication> MakeToolApplication(int& argc, char** argv);
