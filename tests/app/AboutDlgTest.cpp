/*
 * Checks how the about dialog fills its notice, shows its texts and opens its links. The tests
 * build the dialog from fixed texts and pass it a callback that records addresses, so no browser
 * is started. Controls are looked up by their numeric ids, which the dialog must therefore keep.
 */
#include "app/AboutDlg.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {
// Each text differs from the others, so a text shown in the wrong control makes a check fail.
SAboutTexts Texts()
{
    SAboutTexts t;
    t.productName = QStringLiteral("Quenbrook");
    t.coBrand = QStringLiteral("Brook & Sons");
    t.noticeFormat = QStringLiteral("Licensed to %s");
    t.noticeArgument = QStringLiteral("you");
    t.label = QStringLiteral("Keyword Edition");
    t.updateTooltip = QStringLiteral("updates");
    t.homeTooltip = QStringLiteral("home");
    t.updateLink = QStringLiteral("https://example.test/?page=update");
    t.homeLink = QStringLiteral("https://example.test/?page=chome");
    t.homeText = QStringLiteral("example.test");
    return t;
}
}

TEST(AboutDlgTest, NoticeIsFilledOnlyWhenTheFormatAsksForIt)
{
    EXPECT_EQ(CAboutDlg::NoticeText(QStringLiteral("Licensed to %s."), QStringLiteral("you")),
              QStringLiteral("Licensed to you."));
    EXPECT_EQ(CAboutDlg::NoticeText(QStringLiteral("All rights reserved"), QStringLiteral("you")),
              QStringLiteral("All rights reserved"));
    // Only the first %s is replaced; a second one stays as it is.
    EXPECT_EQ(CAboutDlg::NoticeText(QStringLiteral("%s and %s"), QStringLiteral("a")), QStringLiteral("a and %s"));
}

TEST(AboutDlgTest, ShowsItsTextsAndOpensTheLinksThroughTheOpener)
{
    QStringList opened;
    // The lambda holds opened by reference, so the list is declared before the dialog and outlives
    // it. Returning true reports that the link was opened.
    CAboutDlg dlg(nullptr, Texts(), [&](const QString& url) {
        opened << url;
        return true;
    });
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(dlg.Control(1413)->text(), QStringLiteral("Quenbrook"));
    EXPECT_EQ(dlg.Control(1408)->text(), QStringLiteral("Licensed to you"));
    EXPECT_EQ(dlg.Control(1401)->text(), QStringLiteral("Brook & Sons"));
    EXPECT_EQ(dlg.Control(1401)->textFormat(), Qt::PlainText);   // the ampersand shows as itself
    EXPECT_EQ(dlg.Control(1415)->text(), QStringLiteral("Keyword Edition"));
    // The label's markup may write the leading space as an entity or as a plain character; either
    // is accepted.
    EXPECT_TRUE(dlg.Control(1409)->text().contains(QStringLiteral(">&nbsp;Build Date: 08.22.2018<"))
                || dlg.Control(1409)->text().contains(QStringLiteral("> Build Date: 08.22.2018<")));
    EXPECT_EQ(CAboutDlg::BuildDateText(), QStringLiteral(" Build Date: 08.22.2018"));
    EXPECT_EQ(dlg.Control(1409)->toolTip(), QStringLiteral("updates"));
    EXPECT_EQ(dlg.Control(1411)->toolTip(), QStringLiteral("home"));

    // Emitting the signal with the address kept in the label's property takes the place of a mouse
    // click on the link.
    emit dlg.Control(1409)->linkActivated(dlg.Control(1409)->property("linkAddress").toString());
    emit dlg.Control(1411)->linkActivated(dlg.Control(1411)->property("linkAddress").toString());
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("https://example.test/?page=update"),
                           QStringLiteral("https://example.test/?page=chome")}));
}
