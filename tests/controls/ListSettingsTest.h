#pragma once
#include "data/SettingsStore.h"

#include <QStringList>

#include <gtest/gtest.h>

// Tests of the lists start without the entries they read: the colours, the
// font, the column layouts and the caption aliases of the sections they use.
class ListSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const QStringList sections{QStringLiteral("List Ctrls"), QStringLiteral("Analyse"),
                                          QStringLiteral("My Keywords"), QStringLiteral("Test List")};
        static const QStringList entries{QStringLiteral("Row Text Odd"),
                                         QStringLiteral("Row Text Even"),
                                         QStringLiteral("Row Text Special"),
                                         QStringLiteral("Row Back Odd"),
                                         QStringLiteral("Row Back Even"),
                                         QStringLiteral("Row Back Special"),
                                         QStringLiteral("Columns"),
                                         QStringLiteral("Font lfHeight"),
                                         QStringLiteral("Font lfWidth"),
                                         QStringLiteral("Font lfEscapement"),
                                         QStringLiteral("Font lfOrientation"),
                                         QStringLiteral("Font lfWeight"),
                                         QStringLiteral("Font lfItalic"),
                                         QStringLiteral("Font lfUnderline"),
                                         QStringLiteral("Font lfStrikeOut"),
                                         QStringLiteral("Font lfCharSet"),
                                         QStringLiteral("Font lfOutPrecision"),
                                         QStringLiteral("Font lfClipPrecision"),
                                         QStringLiteral("Font lfQuality"),
                                         QStringLiteral("Font lfPitchAndFamily"),
                                         QStringLiteral("Font lfFaceName"),
                                         QStringLiteral("Font Color")};
        for (const QString& section : sections) {
            for (const QString& entry : entries)
                WriteProfileString(section, entry, QString());
        }
        for (const QString& heading : {QStringLiteral("Keyword"), QStringLiteral("Google")})
            WriteProfileString(QStringLiteral("Settings"), QStringLiteral("AKA-") + heading, QString());
    }
};
