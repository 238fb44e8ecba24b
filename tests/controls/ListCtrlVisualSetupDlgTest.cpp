/*
 * Drives the colours and font dialog in two ways: built directly, to check what it loads and how
 * its preview redraws, and opened modally by a list, to check what accept and reject leave in the
 * settings and in the list. The modal tests queue their work before EditColorsAndFont blocks, so
 * that work runs inside the dialog's own event loop and has to close the dialog itself. Colours
 * are QColor on the widget side and integers with red in the low byte on the storage side, so most
 * expected values appear in both forms.
 */
#include "controls/ListCtrlVisualSetupDlg.h"
#include "ListSettingsTest.h"
#include "controls/ColorPicker.h"
#include "controls/ColorRef.h"
#include "controls/LogFontMapping.h"
#include "controls/XTKwListCtrl.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {
using Dlg = CListCtrlVisualSetupDlg;

QColor PickerColor(const Dlg& dialog, Dlg::EControlId id)
{
    return dialog.Picker(id)->GetColor();
}

// Runs work on the colours dialog once the list has opened it modally.
void WhenDialogOpens(const std::function<void(Dlg&)>& work)
{
    // A zero timer fires only when an event loop runs, which here is the dialog's modal one, so
    // this must be called before EditColorsAndFont. The lambda copies work because the caller's
    // temporary function object is gone by the time it runs.
    QTimer::singleShot(0, [work] {
        auto* dialog = qobject_cast<Dlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        work(*dialog);
    });
}
}

class ListCtrlVisualSetupDlgTest : public ListSettingsTest { };

TEST_F(ListCtrlVisualSetupDlgTest, OpensWithTheSectionsColoursOrTheirDefaults)
{
    Dlg dialog;
    dialog.SetSectionName(QStringLiteral("Analyse"));
    // The section name has to be set before this call, since the title and the stored colours are
    // both looked up by it.
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Colors & Fonts (Analyse)"));
    EXPECT_EQ(PickerColor(dialog, Dlg::kOddText), QColor(0, 0, 0));
    EXPECT_EQ(PickerColor(dialog, Dlg::kEvenText), QColor(0, 0, 0));
    EXPECT_EQ(PickerColor(dialog, Dlg::kOddBack), QColor(208, 255, 208));
    EXPECT_EQ(PickerColor(dialog, Dlg::kEvenBack), QColor(255, 255, 255));
    EXPECT_EQ(PickerColor(dialog, Dlg::kSpecialBack), QColor(255, 235, 235));
    EXPECT_EQ(PickerColor(dialog, Dlg::kSpecialText), QColor(0, 0, 0));
    EXPECT_EQ(dialog.GetPreviewFont().pixelSize(), 12);   // the store's default font
    EXPECT_EQ(dialog.GetPreviewFont().weight(), QFont::ExtraBold);

    // Red sits in the low byte: 0x102030 is blue 0x10, green 0x20 and red 0x30, hence QColor(0x30,
    // 0x20, 0x10) below.
    WriteProfileInt(QStringLiteral("Test List"), Settings::kRowBackEven.Entry(), 0x102030);
    Dlg stored;
    stored.SetSectionName(QStringLiteral("Test List"));
    stored.OnInitDialog();
    EXPECT_EQ(PickerColor(stored, Dlg::kEvenBack), QColor(0x30, 0x20, 0x10));
}

TEST_F(ListCtrlVisualSetupDlgTest, PreviewShowsFortyAlternatingRowsInTheChosenColours)
{
    Dlg dialog;
    dialog.SetSectionName(QStringLiteral("Test List"));
    dialog.show();
    const QTableWidget& preview = *dialog.Preview();
    // Row names follow the number shown, which starts at 1: index 0 is row 1 and odd, index 39 is
    // row 40 and even.
    ASSERT_EQ(preview.rowCount(), 40);
    EXPECT_EQ(preview.item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(preview.item(0, 1)->text(), QStringLiteral("Odd Row"));
    EXPECT_EQ(preview.item(1, 1)->text(), QStringLiteral("Even Row"));
    EXPECT_EQ(preview.item(8, 1)->text(), QStringLiteral("Odd Row"));
    EXPECT_EQ(preview.item(39, 1)->text(), QStringLiteral("Even Row"));
    EXPECT_FALSE(dialog.SpecialGroup()->isVisible());
    EXPECT_FALSE(dialog.Picker(Dlg::kSpecialBack)->isEnabled());

    // The preview must follow a picked colour at once, without accept. Index 1 is an even row and
    // changes; index 2 is odd and keeps its default.
    dialog.Picker(Dlg::kEvenBack)->SelectColor(QColor(1, 2, 3));
    EXPECT_EQ(preview.item(1, 1)->background().color(), QColor(1, 2, 3));
    EXPECT_EQ(preview.item(2, 0)->background().color(), QColor(208, 255, 208));
    EXPECT_EQ(dialog.GetEvenRowColors().back, 0x030201u);

    QFont chosen(QStringLiteral("Courier New"));
    chosen.setPixelSize(22);
    dialog.ApplyChosenFont(chosen);
    EXPECT_EQ(preview.font().pixelSize(), 22);
    // A negative height gives the character height in pixels, so 22 pixels are stored as -22.
    EXPECT_EQ(dialog.GetLogFont().lfHeight, -22);

    Dlg special;
    special.SetSectionName(QStringLiteral("Test List"));
    special.SetSpecialRows(true);
    // isVisible is true only while the parents are shown too, so the check of the special group
    // needs a shown dialog.
    special.show();
    // The special block is probed from both sides: indexes 7 and 10 belong to it, 6 and 11 do not.
    // The odd and even names still follow the row number after it, index 11 being row 12.
    EXPECT_EQ(special.Preview()->item(6, 1)->text(), QStringLiteral("Odd Row"));
    EXPECT_EQ(special.Preview()->item(7, 1)->text(), QStringLiteral("Special Row"));
    EXPECT_EQ(special.Preview()->item(10, 1)->text(), QStringLiteral("Special Row"));
    EXPECT_EQ(special.Preview()->item(10, 1)->background().color(), QColor(255, 235, 235));
    EXPECT_EQ(special.Preview()->item(11, 1)->text(), QStringLiteral("Even Row"));
    EXPECT_TRUE(special.SpecialGroup()->isVisible());
}

TEST_F(ListCtrlVisualSetupDlgTest, CancelWritesNothingAndTheListKeepsItsColours)
{
    CXTKwListCtrl list;
    list.SetSectionName(QStringLiteral("Test List"));
    list.AttachTable(nullptr);
    const SRowColors before = list.GetOddRowColors();
    WhenDialogOpens([](Dlg& dialog) {
        // Both a colour and the font are changed, so that reject has something of each kind to
        // discard.
        dialog.Picker(Dlg::kOddBack)->SelectColor(Qt::red);
        dialog.ApplyChosenFont(QFont(QStringLiteral("Courier New")));
        dialog.reject();
    });
    EXPECT_FALSE(list.EditColorsAndFont());
    EXPECT_EQ(list.GetOddRowColors(), before);
    // The fallback -1 is no colour, so getting it back means that the entry holds no value.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Test List"), Settings::kRowBackOdd.Entry(), -1), -1);
    EXPECT_EQ(GetProfileString(QStringLiteral("Test List"), Settings::kFontFaceName.Entry(), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST_F(ListCtrlVisualSetupDlgTest, OkWritesColoursAndFontAndTheListTakesThem)
{
    CXTKwListCtrl list;
    list.SetSectionName(QStringLiteral("Test List"));
    list.AttachTable(nullptr);
    WhenDialogOpens([](Dlg& dialog) {
        EXPECT_EQ(dialog.GetSectionName(), QStringLiteral("Test List"));
        EXPECT_FALSE(dialog.HasSpecialRows());
        dialog.Picker(Dlg::kOddText)->SelectColor(QColor(0x11, 0x22, 0x33));
        dialog.Picker(Dlg::kEvenBack)->SelectColor(QColor(0x44, 0x55, 0x66));
        QFont chosen(QStringLiteral("Courier New"));
        chosen.setPixelSize(18);
        dialog.ApplyChosenFont(chosen);
        dialog.accept();
    });
    EXPECT_TRUE(list.EditColorsAndFont());
    const QString section = QStringLiteral("Test List");
    EXPECT_EQ(GetProfileInt(section, Settings::kRowTextOdd.Entry(), -1), 0x332211);
    EXPECT_EQ(GetProfileInt(section, Settings::kRowBackEven.Entry(), -1), 0x665544);
    // Colours nobody touched are written as well: the default odd background (208, 255, 208) is
    // 0xD0FFD0, and the special one (255, 235, 235) is 0xEBEBFF although this list has no special
    // rows.
    EXPECT_EQ(GetProfileInt(section, Settings::kRowBackOdd.Entry(), -1), 0xD0FFD0);
    EXPECT_EQ(GetProfileInt(section, Settings::kRowBackSpecial.Entry(), -1), 0xEBEBFF);
    // No font colour was picked on its own; the stored one equals the odd text colour chosen
    // above.
    EXPECT_EQ(GetProfileInt(section, Settings::kFontColor.Entry(), -1), 0x332211);
    EXPECT_EQ(GetProfileInt(section, Settings::kFontHeight.Entry(), 0), -18);
    EXPECT_EQ(list.GetOddRowColors().text, 0x332211u);
    EXPECT_EQ(list.GetEvenRowColors().back, 0x665544u);
    EXPECT_EQ(list.font().pixelSize(), 18);
}

TEST_F(ListCtrlVisualSetupDlgTest, FontChooserOpensWithTheListsFontAndOkWithoutAChangeKeepsIt)
{
    CXTKwListCtrl list;
    list.SetSectionName(QStringLiteral("Test List"));
    list.AttachTable(nullptr);
    // A bold italic list font of 15 pixels.
    SLogFont stored = InitialListLogFont();
    stored.lfItalic = 1;
    SaveFontSetting(stored, QStringLiteral("Test List"), 0);
    // The list must read the saved font before its copy is taken, because the last check compares
    // against that copy.
    list.LoadColorsAndFont(false);
    const QFont before = list.font();

    QFont shown;
    WhenDialogOpens([&](Dlg& dialog) {
        // This second timer is set before the click, because the click returns only after the font
        // chooser has closed. It fires in the chooser's loop, when the chooser is the active modal
        // widget. The captured references stay valid, as the outer calls are still waiting.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            shown = chooser->currentFont();
            chooser->accept();
        });
        // The button is found by its object name, which is its control id as decimal text.
        dialog.findChild<QPushButton*>(QString::number(Dlg::kFontButton))->click();
        EXPECT_EQ(dialog.GetLogFont(), stored);
        dialog.accept();
    });
    EXPECT_TRUE(list.EditColorsAndFont());

    // QFontInfo gives the family really used, which can differ from the one asked for when that
    // face is not installed.
    const QFontInfo listFace(before);
    EXPECT_EQ(shown.family(), listFace.family());
    EXPECT_EQ(QFontInfo(shown).pixelSize(), 15);
    EXPECT_TRUE(shown.bold());
    EXPECT_TRUE(shown.italic());
    SLogFont after;
    std::uint32_t color = 0;
    LoadFontSetting(after, QStringLiteral("Test List"), color);
    // Comparing the whole record also covers fields that a QFont cannot carry, such as the
    // escapement.
    EXPECT_EQ(after, stored);
    EXPECT_EQ(list.font(), before);
}
