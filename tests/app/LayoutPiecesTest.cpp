// Dialog units, anchors and the stored window placement.
#include "app/AnchorLayout.h"
#include "app/DialogTemplate.h"
#include "app/WindowPlacement.h"

#include <QtEndian>

#include <gtest/gtest.h>

TEST(DialogUnitsTest, ConvertThroughTheBaseUnitsOfTheFont)
{
    const QSize base(6, 13);   // the classic 8-point dialog font
    // Across, a unit is a quarter of the base width, down an eighth of its height, fractions
    // dropped: 379 * 6 / 4 = 568.5 gives 568, 313 * 13 / 8 = 508.6 gives 508.
    EXPECT_EQ(MapDialogRect(QRect(0, 0, 379, 313), base), QRect(0, 0, 568, 508));
    // The far edge is converted and the size taken from it: (293 + 75) * 6 / 4 = 552, less 439, is
    // 113, whereas 75 * 6 / 4 on its own would give 112.
    EXPECT_EQ(MapDialogRect(QRect(293, 277, 75, 17), base), QRect(439, 450, 113, 27));
    // The measured units depend on the fonts installed, so they get lower bounds and no exact
    // values.
    const QSize measured = DialogBaseUnits(QFont(QStringLiteral("DejaVu Sans"), 8));
    EXPECT_GT(measured.width(), 2);
    EXPECT_GT(measured.height(), 8);
}

TEST(AnchorLayoutTest, ControlsFollowTheEdgesTheirAnchorsName)
{
    using A = CAnchorLayout;
    const QRect r(10, 20, 30, 40);
    const QSize grow(100, 50);
    struct SCase {
        QPointF tl, br;
        QRect expected;
    };
    // tl moves the top left corner and br the bottom right one. With a growth of 100 by 50,
    // TopLeft with BottomRight keeps the corner and makes 30 by 40 into 130 by 90, while
    // BottomRight twice moves the control to 110, 70 at its old size.
    for (const SCase& c : {SCase{A::TopLeft, A::TopLeft, r}, SCase{A::TopLeft, A::TopRight, QRect(10, 20, 130, 40)},
                           SCase{A::TopRight, A::TopRight, QRect(110, 20, 30, 40)},
                           SCase{A::TopLeft, A::BottomRight, QRect(10, 20, 130, 90)},
                           SCase{A::BottomRight, A::BottomRight, QRect(110, 70, 30, 40)},
                           SCase{A::TopRight, A::BottomRight, QRect(110, 20, 30, 90)}})
        EXPECT_EQ(A::Place(r, c.tl, c.br, grow), c.expected);
}

TEST(AnchorLayoutTest, ATopBandMovesEveryControlDownAndTakesItsHeightFromTheGrowth)
{
    using A = CAnchorLayout;
    QWidget window;
    auto* fixed = new QWidget(&window);
    auto* stretched = new QWidget(&window);
    fixed->setGeometry(10, 20, 30, 40);
    stretched->setGeometry(10, 20, 30, 40);
    A layout;
    layout.SetBaseSize(QSize(200, 100));
    layout.SetAnchors(fixed, A::TopLeft, A::TopLeft);
    layout.SetAnchors(stretched, A::TopLeft, A::BottomRight);
    layout.SetTopBand(25);
    // The height is the base 100 and the band's 25, so nothing has grown and both controls just
    // move down from 20 to 45.
    layout.Apply(QSize(200, 125));
    EXPECT_EQ(fixed->geometry(), QRect(10, 45, 30, 40));
    EXPECT_EQ(stretched->geometry(), QRect(10, 45, 30, 40));
    // The growth is 300 - 200 = 100 across and 175 - 25 - 100 = 50 down, so the stretched control
    // becomes 130 by 90.
    layout.Apply(QSize(300, 175));
    EXPECT_EQ(stretched->geometry(), QRect(10, 45, 130, 90));
}

TEST(WindowPlacementTest, RecordHasThePlatformLayoutAndRoundTrips)
{
    SWindowPlacement p;
    p.flags = SWindowPlacement::kRestoreToMaximized;
    p.showCmd = SWindowPlacement::kShowMaximized;
    p.normal = QRect(100, 50, 640, 480);
    const QByteArray bytes = p.ToBytes();
    ASSERT_EQ(bytes.size(), 44);
    // Reads one 32-bit little-endian number at a byte offset, whatever the byte order of the
    // machine.
    auto at = [&](int offset) { return qFromLittleEndian<qint32>(bytes.constData() + offset); };
    EXPECT_EQ(at(0), 44);
    EXPECT_EQ(at(4), 2);
    EXPECT_EQ(at(8), 3);
    EXPECT_EQ(at(12), -1);
    EXPECT_EQ(at(28), 100);
    EXPECT_EQ(at(32), 50);
    // The record holds the edges as left plus width and top plus height, 100 + 640 and 50 + 480,
    // one more than QRect::right() and bottom() give.
    EXPECT_EQ(at(36), 740);
    EXPECT_EQ(at(40), 530);

    const auto back = SWindowPlacement::FromBytes(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->normal, p.normal);
    EXPECT_EQ(back->showCmd, p.showCmd);
    EXPECT_EQ(back->flags, p.flags);
}

TEST(WindowPlacementTest, RecordsOfAnotherSizeOrWithNonsenseAreIgnored)
{
    const QByteArray good = SWindowPlacement{0, 1, {-1, -1}, {-1, -1}, QRect(0, 0, 10, 10)}.ToBytes();
    EXPECT_FALSE(SWindowPlacement::FromBytes(good.left(40)).has_value());
    EXPECT_FALSE(SWindowPlacement::FromBytes(good + QByteArray(4, '\0')).has_value());
    EXPECT_FALSE(SWindowPlacement::FromBytes(QByteArray()).has_value());
    // The number of bytes is right here, but the length the record states for itself is 40 and not
    // 44.
    QByteArray badLength = good;
    badLength[0] = 40;
    EXPECT_FALSE(SWindowPlacement::FromBytes(badLength).has_value());
    QByteArray inverted = good;
    qToLittleEndian<qint32>(-500, inverted.data() + 36);   // right edge left of the left edge
    EXPECT_FALSE(SWindowPlacement::FromBytes(inverted).has_value());
}
