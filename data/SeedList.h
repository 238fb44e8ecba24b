#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// A list of seeds for one harvest: one seed a line, blank lines and lines that
// start with "#" skipped; a CSV file gives the first field of each line and
// skips a header whose first field is "seed" or "keyword". Seeds are compared
// by SeedComparisonKey, and each is kept once, where it first appears.
struct SSeedList {
    QStringList seeds;           // trimmed, inner white space one space, letter case as written
    int duplicatesDropped = 0;   // lines whose seed came earlier in the list
    QString error;               // why the list cannot be harvested; empty when it can

    bool IsValid() const { return error.isEmpty(); }
};

// Longer lines are no seed (a pasted document, a binary file), and a seed list's
// file is read whole, so both are bounded.
inline constexpr int kLongestSeed = 1000;
inline constexpr qint64 kLargestSeedListBytes = 64 * 1024 * 1024;

// Why a seed's characters make it no seed ("holds a control character (U+0009)", "holds an
// invisible format character (U+202E)"); empty when they do not. Format characters show nothing
// yet make a seed another text than the one the user reads, or reorder what follows them on screen;
// only the zero-width non-joiner and joiner are kept between two letters, where some scripts and
// emoji need them.
QString SeedCharacterProblem(QStringView seed);

// The text of a list (a file's bytes: UTF-8, or UTF-16 with its byte order
// mark, as the CSV exports write it). csv: take each line's first field.
SSeedList ParseSeedList(const QByteArray& bytes, bool csv);
// The list in a file; "-" reads standard input. A name ending in ".csv" (any
// letter case) is read as CSV.
SSeedList ReadSeedList(const QString& path);
// True for names that ReadSeedList reads as CSV.
bool IsCsvSeedListPath(const QString& path);
