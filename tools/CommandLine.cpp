/*
 * Takes options off a command's argument list one at a time and words usage problems alike for the
 * commands; the caller repeats until the list is empty and stops at the first failure.
 */
#include "tools/CommandLine.h"

void PrintLine(std::FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toUtf8().constData());
}

int CommandUsageError(const char* command, const char* synopsis, const QString& problem)
{
    PrintLine(stderr, QStringLiteral("quenbrook-cli: ") + problem);
    const QStringList lines = QString::fromUtf8(synopsis).split(QLatin1Char('\n'));
    // The seven blanks are as wide as "usage: ", so further synopsis lines stand under the first.
    for (qsizetype i = 0; i < lines.size(); ++i)
        PrintLine(stderr, (i ? QStringLiteral("       quenbrook-cli ") : QStringLiteral("usage: quenbrook-cli ")) + lines[i]);
    std::fprintf(stderr, "Try 'quenbrook-cli %s --help' for more.\n", command);
    return 2;
}

bool TakeOption(QStringList& args, const QStringList& names, const QStringList& flags, QString& name, QString& value,
                QString& problem)
{
    name = args.takeFirst();
    value.clear();
    if (flags.contains(name))
        return true;
    // The first "=" splits: "--filter=a=b" gives "--filter" and "a=b".
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    const bool joined = name.startsWith(QLatin1String("--")) && equals > 0;
    if (joined) {
        value = name.mid(equals + 1);
        name.truncate(equals);
    }
    if (!names.contains(name)) {
        problem = name.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option ") + name
                                                    : QStringLiteral("options only, not \"%1\"").arg(name);
        return false;
    }
    if (!joined) {
        if (args.isEmpty()) {
            problem = name + QStringLiteral(" needs a value");
            return false;
        }
        // The next argument is the value whatever it looks like, even when it starts with "--".
        value = args.takeFirst();
    }
    return true;
}
