#pragma once
#include <QString>
#include <QStringList>

#include <cstdio>

// What the commands of quenbrook-cli in files of their own share.

// text and a line end, UTF-8.
void PrintLine(std::FILE* to, const QString& text);

// Prints "quenbrook-cli: PROBLEM", the command's usage lines and where to read more on
// standard error; returns the exit status of a usage error, 2.
int CommandUsageError(const char* command, const char* synopsis, const QString& problem);

// Takes the next option and its value off args ("--name VALUE" or "--name=VALUE"; a
// name in flags takes none). False with a problem for an unknown option, a missing
// value or an argument that is not an option.
bool TakeOption(QStringList& args, const QStringList& names, const QStringList& flags, QString& name, QString& value,
                QString& problem);
