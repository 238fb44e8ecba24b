#include "web/VendorTexts.h"

// Provisional plain texts until the enciphered-text store lands.
QString VendorName() { return QStringLiteral("Quenbrook Labs"); }
QString ProductName() { return QStringLiteral("Quenbrook"); }
