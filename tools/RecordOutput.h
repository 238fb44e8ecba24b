#pragma once
#include "tools/ResultsOutput.h"

#include <QStringList>
#include <QVariant>

#include <cstdio>

// Records of named fields (runs, changes) on standard output in the forms of
// show: TSV and CSV under a header line of the columns, JSON as an array of
// objects keyed by jsonKeys (null for a field that holds nothing). False when a write failed.
bool WriteRecords(std::FILE* out, const QStringList& columns, const QStringList& jsonKeys,
                  const QList<QVariantList>& records, EOutputFormat format);
