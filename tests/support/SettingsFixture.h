#pragma once
#include "data/SettingsFile.h"
#include "text/VendorTexts.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

// Every test starts with an empty settings store and no list files.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettings();
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    }
    static void ClearSettings()
    {
        QSettings store(SettingsFileFormat(), QSettings::UserScope, VendorName(), QStringLiteral("Quenbrook"));
        store.clear();
        store.sync();
    }
};
