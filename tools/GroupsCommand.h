#pragma once
#include <QStringList>

// quenbrook-cli groups: the stored results table sorted into keyword groups.
extern const char* const kGroupsSynopsis;
extern const char* const kGroupsHelp;
// The exit status: 0 done, 1 the output could not be written, 2 a usage error.
int RunGroupsCommand(QStringList args);
