/*
 * Checks that CXTTabCtrlEx cuts its tab pictures from an image strip and shows the window of the
 * current tab alone.
 */
#include "controls/XTTabCtrlEx.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(XTTabCtrlExTest, TabImagesComeFromTheStripWithGreenTransparent)
{
    CXTTabCtrlEx tabs;
    // 0 means success here; the failing calls below give -1.
    ASSERT_EQ(tabs.InitTabImages(), 0);
    ASSERT_EQ(tabs.TabImages().size(), 6);
    const QImage first = tabs.TabImages()[0].pixmap(16, 16).toImage();
    EXPECT_EQ(qAlpha(first.pixel(15, 0)), 0);   // the strip's green corner

    EXPECT_EQ(tabs.InitTabImagesFrom(QStringLiteral(":/no/such/picture"), 6), -1);
    EXPECT_EQ(tabs.InitTabImagesFrom(QStringLiteral(":/icon/1502"), 7), -1);   // strip too short
    // Both failed calls leave the six pictures loaded first in place.
    EXPECT_EQ(tabs.TabImages().size(), 6);
}

TEST(XTTabCtrlExTest, ChangingTheTabShowsItsWindowAndHidesTheOther)
{
    CXTTabCtrlEx tabs;
    tabs.resize(300, 200);
    tabs.InitTabImages();
    auto* results = new QLabel(QStringLiteral("results"));
    auto* mine = new QLabel(QStringLiteral("mine"));
    EXPECT_EQ(tabs.AddTab(QStringLiteral("Analyzer"), results, 0, -1), 0);
    EXPECT_EQ(tabs.AddTab(QStringLiteral("My Keywords"), mine, 1, -1), 0);
    // A tab without a window is refused with -1.
    EXPECT_EQ(tabs.AddTab(QStringLiteral("none"), nullptr, 0, -1), -1);
    // isVisible() is false while a parent is hidden, so the checks below need the control shown.
    tabs.show();
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("My Keywords"));
    EXPECT_FALSE(tabs.tabIcon(1).isNull());

    tabs.setCurrentIndex(1);
    EXPECT_TRUE(mine->isVisible());
    EXPECT_FALSE(results->isVisible());
    tabs.setCurrentIndex(0);
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(mine->isVisible());
}
