#pragma once
#include <QString>

// The vendor's name: the settings store's organisation name.
QString VendorName();
// The product's name: the data folder's name.
QString ProductName();
