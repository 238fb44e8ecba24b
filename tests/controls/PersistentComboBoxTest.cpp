/*
 * Checks a combo box that keeps its history in a settings section: loading, adding, the length
 * limit, the clear word and saving on destruction. Each test writes a history with StoreHistory,
 * then builds a box with MakeBox, which loads it, so the order of these two calls matters. Results
 * are read from the box or, where storage is the point, from the settings once the box is cleared
 * or destroyed.
 */
#include "controls/PersistentComboBox.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "tests/support/SettingsFixture.h"

#include <memory>

namespace {
const QString kSection = QStringLiteral("Base keywords");

class PersistentComboBoxTest : public SettingsTest {
protected:
    void StoreHistory(const QStringList& entries, const QString& selection = QString())
    {
        // The stored form is a count and then entries named "1", "2" and so on, with "1" at the
        // top of the list.
        WriteProfileInt(kSection, Settings::kHistoryCount.Entry(), int(entries.size()));
        for (int i = 0; i < entries.size(); ++i)
            WriteProfileString(kSection, QString::number(i + 1), entries[i]);
        // A null string, the default, means that no selection is written; an empty string that is
        // not null would be.
        if (!selection.isNull())
            WriteProfileString(kSection, Settings::kHistorySelection.Entry(), selection);
    }
    std::unique_ptr<CPersistentComboBox> MakeBox(int limit = 100)
    {
        auto box = std::make_unique<CPersistentComboBox>();
        box->InitHistory(kSection, limit, true);
        return box;
    }
    static QStringList Numbered(int n)
    {
        QStringList list;
        for (int i = 1; i <= n; ++i)
            list << QStringLiteral("kw %1").arg(i);
        return list;
    }
};

TEST_F(PersistentComboBoxTest, LoadsTrimmedEntriesInOrderWithDuplicatesAndTheLastText)
{
    // Five entries are counted but the two blank ones are dropped on loading, which leaves three.
    // Duplicates are not merged here, and the remembered text is shown although it is not in the
    // list.
    StoreHistory({QStringLiteral("  red shoes "), QString(), QStringLiteral("blue"), QStringLiteral("   "),
                  QStringLiteral("blue")},
                 QStringLiteral("green hat"));
    auto box = MakeBox();
    EXPECT_EQ(box->Entries(),
              (QStringList{QStringLiteral("red shoes"), QStringLiteral("blue"), QStringLiteral("blue")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("green hat"));
}

TEST_F(PersistentComboBoxTest, TextDifferingOnlyInLetterCaseReplacesTheOldEntryAtTheTop)
{
    StoreHistory({QStringLiteral("alpha"), QStringLiteral("Red Shoes"), QStringLiteral("beta")});
    auto box = MakeBox();
    // The match ignores letter case and outer blanks. The old entry leaves index 1 and the new
    // spelling goes to index 0, so the count stays 3.
    EXPECT_TRUE(box->AddToHistory(QStringLiteral(" red shoes ")));
    EXPECT_EQ(box->Entries(),
              (QStringList{QStringLiteral("red shoes"), QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("red shoes"));
}

TEST_F(PersistentComboBoxTest, LimitLetsTheListHoldOneEntryMore)
{
    struct SCase {
        int stored;
        int expectedCount;
        bool oldestKept;
    };
    // With a limit of 100, 99 + 1 = 100 and 100 + 1 = 101 both fit. From 101 stored the new text
    // would make 102, so the last one, "kw 101", is dropped.
    for (const SCase c : {SCase{99, 100, true}, SCase{100, 101, true}, SCase{101, 101, false}}) {
        // The previous pass's box saved its history when it was destroyed at the end of the loop
        // body, so the settings are cleared at the start of each pass.
        ClearSettings();
        StoreHistory(Numbered(c.stored));
        auto box = MakeBox(100);
        box->AddToHistory(QStringLiteral("new"));
        EXPECT_EQ(box->count(), c.expectedCount) << c.stored;
        EXPECT_EQ(box->itemText(0), QStringLiteral("new"));
        EXPECT_EQ(box->Entries().contains(QStringLiteral("kw %1").arg(c.stored)), c.oldestKept) << c.stored;
    }
}

TEST_F(PersistentComboBoxTest, CheckAndRememberTrimsRejectsBlankAndClearsOnTheClearWord)
{
    StoreHistory({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a"));
    auto box = MakeBox();

    QString blank = QStringLiteral("    ");
    EXPECT_FALSE(box->CheckAndRemember(blank));
    EXPECT_EQ(box->count(), 2);

    QString seed = QStringLiteral("  red shoes\t");
    // The argument is taken by reference and trimmed in place, so the caller goes on with the
    // clean text.
    EXPECT_TRUE(box->CheckAndRemember(seed));
    EXPECT_EQ(seed, QStringLiteral("red shoes"));
    EXPECT_EQ(box->itemText(0), QStringLiteral("red shoes"));

    // The clear word is recognised with blanks around it. The result is false, as for a blank
    // text, because there is no keyword to work with.
    QString clear = QStringLiteral(" <CLEAR> ");
    EXPECT_FALSE(box->CheckAndRemember(clear));
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(GetProfileInt(kSection, Settings::kHistoryCount.Entry(), -1), 0);
    // Getting the fallback back shows that the numbered entries themselves are gone, not just the
    // count set to 0.
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("1"), QStringLiteral("gone")), QStringLiteral("gone"));
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("2"), QStringLiteral("gone")), QStringLiteral("gone"));
}

TEST_F(PersistentComboBoxTest, ClosingKeepsAnUnanalyzedTextForTheNextStart)
{
    {
        StoreHistory({QStringLiteral("old one")});
        auto box = MakeBox();
        // This changes only the edit field. The text enters the list when the box is destroyed, so
        // the inner scope has to end before the settings are read.
        box->setEditText(QStringLiteral("never analyzed"));
    }   // destroyed: the history is saved
    EXPECT_EQ(GetProfileInt(kSection, Settings::kHistoryCount.Entry(), 0), 2);
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("1")), QStringLiteral("never analyzed"));
    EXPECT_EQ(GetProfileString(kSection, Settings::kHistorySelection.Entry()), QStringLiteral("never analyzed"));

    auto next = MakeBox();
    EXPECT_EQ(next->currentText(), QStringLiteral("never analyzed"));
    EXPECT_EQ(next->Entries(), (QStringList{QStringLiteral("never analyzed"), QStringLiteral("old one")}));
}

TEST_F(PersistentComboBoxTest, WithoutSectionNothingIsRememberedOrStored)
{
    {
        CPersistentComboBox box;
        box.InitHistory(QString(), 100, true);
        QString seed = QStringLiteral("red");
        EXPECT_TRUE(box.CheckAndRemember(seed));   // the text may still be used
        EXPECT_FALSE(box.AddToHistory(QStringLiteral("red")));
        EXPECT_EQ(box.count(), 0);
        // Typed text gives the destructor something it would save if there were a section, which
        // makes the check after the scope meaningful.
        box.setEditText(QStringLiteral("typed"));
    }
    EXPECT_EQ(GetProfileInt(kSection, Settings::kHistoryCount.Entry(), -1), -1);
}
}
