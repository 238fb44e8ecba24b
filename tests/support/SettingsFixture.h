#pragma once
#include "data/SettingsStore.h"

#include <QDir>
#include <QFile>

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
        FlushSettings();
        QFile::remove(SettingsFilePath());
    }
};
