#pragma once
#include "engine/HarvestOptions.h"

#include <QString>

// quenbrook-cli check: asks each suggestion service of sources once in each of its answer
// formats and prints one line per service and format (address, status, whether
// the answer has the format's shape, how many suggestions, whether it is a
// refusal). True when each service has at least one format that answers.
bool CheckServices(const QString& seed, const SHarvestOptions& sources);
