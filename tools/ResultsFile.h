#pragma once
#include <QString>

#include <functional>

class CGenericTableData;

// "kwsuggestions.bin" in the data folder, as the window loads and saves it.
// Messages about a damaged file go to report, one each; reading goes on.
void LoadResults(CGenericTableData& table, const std::function<void(const QString&)>& report);
bool SaveResults(CGenericTableData& table);
