/*
 * Gives the command-line tests a home for the tool, a suggestion service that answers from a
 * corpus, and readers for its output and request log. StartService writes the corpus into the
 * home, starts the service with its log there too, and points the home at the service's port, so
 * it comes before a run that sends lookups. Afterwards QueriesOf reads the log back.
 */
#pragma once
#include "tests/e2e/E2eSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Helpers of the quenbrook-cli end-to-end tests.
inline QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline QStringList Lines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "", and only that last empty piece goes; empty input gives
    // an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The decoded queries that one service received, in order.
inline QStringList QueriesOf(const QString& logPath, const char* service)
{
    QStringList queries;
    for (const QString& line : Lines(ReadFileBytes(logPath))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // The whole first field must match, so "GOOGLE" leaves out "GOOGLE-REFUSED" lines.
        if (f.size() >= 2 && f[0] == S(service))
            queries.append(f[1]);
    }
    return queries;
}

inline QStringList WithLetters(const QString& phrase)
{
    QStringList q{phrase};
    for (char c = 'a'; c <= 'z'; ++c)
        q.append(phrase + QLatin1Char(' ') + QLatin1Char(c));
    return q;
}

inline const QString kHeader = S("#\tKeyword\tGoogle\tBing\tCount\tStrength");

class CliHarvest : public ::testing::Test {
protected:
    // Starts the service on a corpus of the given phrases; extra service options after them.
    void StartService(const QStringList& phrases, const QStringList& options = {})
    {
        ASSERT_TRUE(home.IsValid());
        ASSERT_TRUE(WriteUtf8File(home.Path(S("corpus.txt")), phrases.join(QLatin1Char('\n')) + QLatin1Char('\n')));
        logPath = home.Path(S("requests.log"));
        service = std::make_unique<CSuggestService>(
            QStringList{S("--corpus"), home.Path(S("corpus.txt")), S("--log"), logPath} + options);
        ASSERT_NE(service->Port(), 0);
        ASSERT_TRUE(home.UseService(service->Port()));
    }

    // Declared before the service, so it is destroyed after it.
    CCliHome home;
    std::unique_ptr<CSuggestService> service;
    QString logPath;
};
