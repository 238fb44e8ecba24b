#pragma once
#include "web/VendorTexts.h"

#include <QSettings>

#include <gtest/gtest.h>

// Every test starts with an empty settings store.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    static void ClearSettings()
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, VendorName(), QStringLiteral("Quenbrook"));
        store.clear();
        store.sync();
    }
};
