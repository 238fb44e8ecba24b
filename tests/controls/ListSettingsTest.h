/*
 * Blanks the settings that the list classes read before each test, so that nothing left by an
 * earlier test or run reaches an expectation. A test that uses a section or entry outside these
 * lists has to clear it itself.
 */
#pragma once
#include "data/ResultColumns.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QStringList>

#include <gtest/gtest.h>

// Tests of the lists start without the entries they read: the colours, the
// font, the column layouts and the caption aliases of the sections they use.
class ListSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace Settings;
        static const QStringList sections{QString::fromLatin1(kListSection), QString::fromLatin1(kResultsListSection),
                                          QString::fromLatin1(kMyKeywordsListSection), QStringLiteral("Test List")};
        static const QStringList entries{
            kRowTextOdd.Entry(),     kRowTextEven.Entry(),        kRowTextSpecial.Entry(),
            kRowBackOdd.Entry(),     kRowBackEven.Entry(),        kRowBackSpecial.Entry(),
            kColumns.Entry(),        kFontHeight.Entry(),         kFontWidth.Entry(),
            kFontEscapement.Entry(), kFontOrientation.Entry(),    kFontWeight.Entry(),
            kFontItalic.Entry(),     kFontUnderline.Entry(),      kFontStrikeOut.Entry(),
            kFontCharSet.Entry(),    kFontOutPrecision.Entry(),   kFontClipPrecision.Entry(),
            kFontQuality.Entry(),    kFontPitchAndFamily.Entry(), kFontFaceName.Entry(),
            kFontColor.Entry()};
        // Each section is paired with each entry, 4 times 22 writes. Afterwards a read gives the
        // caller's fallback, which tests use to see whether anything was stored since.
        for (const QString& section : sections) {
            for (const QString& entry : entries)
                WriteProfileString(section, entry, QString());
        }
        // Alias entries are named by a prefix joined to the heading, so they need their own loop;
        // a test that sets an alias for another heading must add it here.
        for (const char* heading : {ResultColumns::kKeyword, ResultColumns::kGoogle})
            WriteProfileString(kHeadingAlias.Section(), kHeadingAlias.Entry() + QString::fromLatin1(heading),
                               QString());
    }
};
