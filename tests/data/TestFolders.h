#pragma once
#include <QString>

// The test program's own settings and data folders ($XDG_CONFIG_HOME and
// $XDG_DATA_HOME), set before the first test runs and removed after the last.
QString TestConfigFolder();
QString TestDataHome();
