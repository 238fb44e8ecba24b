#pragma once
#include <QString>

// The test program's own settings, data and runtime folders ($XDG_CONFIG_HOME,
// $XDG_DATA_HOME, $XDG_RUNTIME_DIR): set before main runs, so before anything
// reads a setting or Qt starts, and removed after the last test.
QString TestConfigFolder();
QString TestDataHome();
