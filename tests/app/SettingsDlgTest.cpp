/*
 * Fills in the pages of the settings dialog, ends it with accept() or reject(), and then reads the
 * settings store. What the pages show reaches the store through accept(), and then only if at
 * least one source is ticked. The Check button is tried against a loopback service that answers
 * and a server that drips; it asks the hosts as shown, stored or not. It stays disabled while its
 * lookups run, so the tests wait for it to be enabled again before they read the answers.
 */
#include "app/HarvestOptionsDlg.h"
#include "app/SettingsDlg.h"
#include "controls/ListCtrlVisualSetupDlg.h"
#include "controls/XTListCtrlEx.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/AnswerFormats.h"
#include "tests/app/CommandTestSupport.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/SpinUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

class SettingsDlgTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The Appearance page takes its section from this list, so the name is set before a test
        // builds its dialog.
        list.SetSectionName(QStringLiteral("Analyse"));
    }
    CXTListCtrlEx list;
};

TEST_F(SettingsDlgTest, OkWritesTheServicesEntriesResetRestoresTheDefaultAndCancelWritesNothing)
{
    // Differs from the default, so that the reset below has something to undo and the value first
    // shown can only have come from the store.
    WriteSetting(Settings::kGoogleSuggestHost, QStringLiteral("old.example:1"));
    {
        CSettingsDlg dialog(QStringLiteral("en:English"), list);
        // Every source of the sources table has its row, named by its host entry.
        for (const EHarvestService service : kAllServices) {
            ASSERT_NE(dialog.HostBox(service), nullptr) << ServiceName(service).toStdString();
            // The label is found through its buddy, the host box, and not by its place, so the
            // rows may be moved without breaking this check.
            const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
                return label->buddy() == dialog.HostBox(service)
                    && label->text() == SuggestHostSetting(service).Entry() + QLatin1Char(':');
            })) << ServiceName(service).toStdString();
            // A format box is there exactly when the service has a format setting; the others must
            // return null.
            EXPECT_EQ(dialog.FormatBox(service) != nullptr, SuggestFormatSetting(service) != nullptr);
        }
        EXPECT_EQ(dialog.HostBox(EHarvestService::kGoogle)->text(), QStringLiteral("old.example:1"));
        dialog.ResetButton(EHarvestService::kGoogle)->click();
        EXPECT_EQ(dialog.HostBox(EHarvestService::kGoogle)->text(), Settings::kGoogleSuggestHost.Default());
        dialog.HostBox(EHarvestService::kAmazon)->setText(QStringLiteral(" 127.0.0.1:9 "));
        QComboBox* format = dialog.FormatBox(EHarvestService::kBing);
        // With a single entry the last one would be "auto" itself, and the choice made below would
        // change nothing.
        ASSERT_GT(format->count(), 1);
        EXPECT_EQ(format->currentText(), QStringLiteral("auto"));
        format->setCurrentIndex(format->count() - 1);
        const QString chosen = format->currentText();
        dialog.HarvestPage()->DigitsBox()->setChecked(true);
        EXPECT_EQ(dialog.AppearancePage()->GetSectionName(), QStringLiteral("Analyse"));
        dialog.accept();

        EXPECT_EQ(ReadSetting(Settings::kGoogleSuggestHost), Settings::kGoogleSuggestHost.Default());
        EXPECT_EQ(ReadSetting(Settings::kAmazonSuggestHost), QStringLiteral("127.0.0.1:9"));
        EXPECT_EQ(ReadSetting(Settings::kBingSuggestFormat), chosen);
        EXPECT_EQ(ReadSetting(Settings::kDigits), 1);
        // The Appearance page wrote the list's section.
        EXPECT_NE(GetProfileInt(QStringLiteral("Analyse"), Settings::kRowTextOdd.Entry(), -1), -1);
    }
    {
        // A second dialog shows that the first one's values are read back, and that an edit ended
        // by reject() leaves them alone.
        CSettingsDlg dialog(QStringLiteral("en:English"), list);
        EXPECT_EQ(dialog.HostBox(EHarvestService::kAmazon)->text(), QStringLiteral("127.0.0.1:9"));
        dialog.HostBox(EHarvestService::kAmazon)->setText(QStringLiteral("elsewhere"));
        dialog.reject();
        EXPECT_EQ(ReadSetting(Settings::kAmazonSuggestHost), QStringLiteral("127.0.0.1:9"));
    }
    // Further entries of the services appear when the program knows them.
    CSettingsDlg dialog(QStringLiteral("en:English"), list);
    for (const QString& entry : CSettingsDlg::ServiceEntries()) {
        // The same dialog is accepted once for each entry; accept() hides it but does not destroy
        // it, so its boxes remain usable.
        ASSERT_NE(dialog.ExtraBox(entry), nullptr);
        dialog.ExtraBox(entry)->setText(QStringLiteral("tester/1.0"));
        dialog.accept();
        EXPECT_EQ(GetProfileString(QString::fromLatin1(Settings::kSection), entry), QStringLiteral("tester/1.0"));
    }
}

TEST_F(SettingsDlgTest, TheAppearancePreviewShowsItsRowTextsWhole)
{
    CSettingsDlg dialog(QStringLiteral("en:English"), list);
    dialog.ShowPage(CSettingsDlg::kAppearancePage);
    dialog.show();
    // The column widths are measured once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QTableWidget& preview = *dialog.AppearancePage()->Preview();
    // Asks for the width of "Even Row" in the preview's own font and 8 pixels more, so the check
    // holds whatever font is in use.
    EXPECT_GE(preview.columnWidth(1), preview.fontMetrics().horizontalAdvance(QStringLiteral("Even Row")) + 8)
        << preview.columnWidth(1);
}

TEST_F(SettingsDlgTest, NoSourceKeepsTheDialogOpenOnTheHarvestPageAndWritesNothing)
{
    CSettingsDlg dialog(QStringLiteral("en:English"), list);
    dialog.show();
    // Starts on another page, so that ending on the Harvest page shows the dialog went there by
    // itself.
    dialog.ShowPage(CSettingsDlg::kServicesPage);
    // An edit on a different page is the witness: had accept() written any page before finding
    // that no source is ticked, this host would be in the store.
    dialog.HostBox(EHarvestService::kGoogle)->setText(QStringLiteral("changed"));
    for (const EHarvestService service : kAllServices)
        dialog.HarvestPage()->SourceBox(service)->setChecked(false);
    // Has to exist before accept(), which reports the problem in a message box that would
    // otherwise wait for a user.
    CMessageBoxCatcher boxes;
    dialog.accept();
    EXPECT_EQ(boxes.shown, QStringList{CHarvestOptionsDlg::NoSourceMessage()});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.CurrentPage(), CSettingsDlg::kHarvestPage);
    EXPECT_EQ(ReadSetting(Settings::kGoogleSuggestHost), Settings::kGoogleSuggestHost.Default());
}

TEST_F(SettingsDlgTest, CheckAsksEverySourceAtTheHostsShownWithoutStoringThem)
{
    CSuggestService service({});
    ASSERT_NE(service.Port(), 0);
    CSettingsDlg dialog(QStringLiteral("en:English"), list);
    const QString host = QStringLiteral("http://127.0.0.1:%1").arg(service.Port());
    for (const EHarvestService s : kAllServices)
        dialog.HostBox(s)->setText(host);
    dialog.CheckButton()->click();
    // The answers come while the window's thread keeps running.
    EXPECT_FALSE(dialog.CheckButton()->isEnabled());
    ASSERT_TRUE(SpinUntil([&] { return dialog.CheckButton()->isEnabled(); }));

    const QStringList lines = dialog.CheckAnswers()->toPlainText().split(QLatin1Char('\n'));
    qsizetype formats = 0;
    for (const EHarvestService s : kAllServices) {
        // The check writes a line for each answer format, not for each source, so the expected
        // total is the sum over the sources.
        formats += AnswerFormats(s).size();
        // The space after the name keeps one source from matching a line of another whose name
        // merely begins the same way.
        const QString name = ServiceName(s) + QLatin1Char(' ');
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            // The phrase asked is one the offline service knows: each answer shows what it held.
            return line.startsWith(name) && line.contains(host) && line.contains(QStringLiteral("format recognised"))
                && line.contains(QStringLiteral(" suggestions (\"garden tools"));
        })) << name.toStdString() << "\n" << dialog.CheckAnswers()->toPlainText().toStdString();
    }
    // The loop above is content with one good line for a source; the total makes sure that no
    // format is left out and no other line is added.
    EXPECT_EQ(lines.size(), formats);
    EXPECT_EQ(ReadSetting(Settings::kGoogleSuggestHost), Settings::kGoogleSuggestHost.Default());
}

// A server that says "200" and then drips its answer: the check ends at "HTTP Timeout" with each
// line saying "timed out", and the button comes back.
TEST_F(SettingsDlgTest, CheckEndsAtTheTimeoutAgainstADrippingServer)
{
    // The status, the headers and an opening bracket come at once, then nothing but spaces, so the
    // JSON array is never closed. Since data keeps arriving, the limit has to cover the whole
    // answer and not just the silence between two pieces.
    CLoopbackHttpServer dripping([](const CLoopbackHttpServer::SRequest&) {
        CLoopbackHttpServer::CReply reply;
        return reply.Send("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n[").Drip(" ", 200, 150);
    });
    // Stored before the click, so that the timeout and not the end of the dripping finishes the
    // check.
    WriteSetting(Settings::kHttpTimeout, 1);
    CSettingsDlg dialog(QStringLiteral("en:English"), list);
    for (const EHarvestService s : kAllServices)
        dialog.HostBox(s)->setText(QStringLiteral("127.0.0.1:%1").arg(dripping.Port()));
    dialog.CheckButton()->click();
    ASSERT_TRUE(SpinUntil([&] { return dialog.CheckButton()->isEnabled(); }, 10000));
    const QStringList lines = dialog.CheckAnswers()->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text yields one empty line, so a check that reported nothing fails here
    // too.
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral(": timed out ("))) << line.toStdString();
}
