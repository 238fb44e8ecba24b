#include "tools/ResultsFile.h"

#include "data/GenericTableData.h"

// Interim: the list files are not in the data layer yet; the table starts
// empty and is not kept.
void LoadResults(CGenericTableData&, const std::function<void(const QString&)>&) {}

bool SaveResults(CGenericTableData&) { return true; }
