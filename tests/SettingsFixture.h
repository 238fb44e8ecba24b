/*
 * Clears the persistent settings before a test body runs and syncs the store, so values written by
 * one test do not reach the next.
 */
#pragma once
#include "data/SettingsFile.h"
#include "web/VendorTexts.h"

#include <QSettings>

#include <gtest/gtest.h>

// Every test starts with an empty settings store.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    static void ClearSettings()
    {
        QSettings store(SettingsFileFormat(), QSettings::UserScope, VendorName(), QStringLiteral("Quenbrook"));
        store.clear();
        store.sync();
    }
};
