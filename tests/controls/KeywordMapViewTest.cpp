#include "ListTestSupport.h"
#include "controls/BackgroundExport.h"
#include "controls/KeywordMapScene.h"
#include "controls/KeywordMapView.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "tests/support/SpinUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {
// "tea" with questions and comparisons, the sources listing some keywords twice.
struct SMapTab {
    explicit SMapTab(std::initializer_list<const char*> keywords = {"how to brew tea", "what is tea", "tea vs coffee",
                                                                     "tea for sleep", "how much tea", "green tea",
                                                                     "tea vs tisane", "iced tea"},
                     const QString& seed = QStringLiteral("tea"))
    {
        FillKeywords(table, keywords);
        for (int r = 0; r < table.GetRowCount(); ++r) {
            table.SetValue(r, QStringLiteral("Google"), CVariant::UI1(std::uint8_t(r + 1)));
            if (r % 2 == 0)
                table.SetValue(r, QStringLiteral("Bing"), CVariant::UI1(3));
            table.SetValue(r, QStringLiteral("Count"), CVariant::I4(r + 1));
            table.SetValue(r, QStringLiteral("Strength"), CVariant::R4(float(10 - r)));
        }
        list.AttachTable(&table, QStringLiteral("#:w50f,Keyword"));
        tabs.AddTab(QStringLiteral("Analyzer"), &list, 0, -1);
        view = CKeywordMapView::AddToTabs(&tabs, &list, &table, [seed] {
            return GroupingOptionsFor(QStringLiteral("en:English"), seed, {"how", "what", "for", "vs"});
        });
        tabs.resize(900, 700);
        tabs.show();
    }
    ~SMapTab() { tabs.removeTab(0); }

    // The handler writes to a local variable, so it is connected before the redraw is asked for
    // and disconnected before the function returns.
    bool Redrawn()
    {
        bool done = false;
        const auto connection = QObject::connect(view, &CKeywordMapView::Redrawn, [&] { done = true; });
        view->Redraw();
        const bool came = SpinUntil([&] { return done; });
        QObject::disconnect(connection);
        return came;
    }
    // An item without this role gives an invalid value that converts to 0, so the validity check
    // keeps it from passing for row or group 0. Only circles count, not other items with the same
    // number. Gives null if none fits.
    QGraphicsItem* ItemWith(int role, int value) const
    {
        for (QGraphicsItem* item : view->Scene()->items())
            if (item->data(role).isValid() && item->data(role).toInt() == value
                && qgraphicsitem_cast<QGraphicsEllipseItem*>(item))
                return item;
        return nullptr;
    }
    // Scrolls first, because scrolling changes where the item lies in the viewport and a click
    // outside the visible part would miss it. The item must not be null.
    void Click(QGraphicsItem* item)
    {
        view->Canvas()->ensureVisible(item);
        const QPoint at = view->Canvas()->mapFromScene(item->sceneBoundingRect().center());
        QTest::mouseClick(view->Canvas()->viewport(), Qt::LeftButton, {}, at);
    }

    CGenericTableData table;
    CXTTabCtrlEx tabs;
    CXTKwListCtrl list;
    CKeywordMapView* view = nullptr;
};
}

TEST(KeywordMapViewTest, ClicksSelectTheKeywordAndFilterToTheBranch)
{
    SMapTab tab;
    tab.tabs.setCurrentWidget(tab.view);
    ASSERT_TRUE(tab.Redrawn());

    // "tea for sleep" is row 3 of the table and of the grouping's input.
    QGraphicsItem* keyword = tab.ItemWith(CKeywordMapScene::kRowData, 3);
    ASSERT_NE(keyword, nullptr);
    EXPECT_TRUE(keyword->toolTip().contains("Google: 4")) << keyword->toolTip().toStdString();
    tab.Click(keyword);
    QList<int> selected;
    ASSERT_EQ(tab.list.GetSelectedRows(selected), 1);
    EXPECT_EQ(tab.list.GetItemText(selected[0], 1), "tea for sleep");
    EXPECT_EQ(tab.tabs.currentWidget(), &tab.list);
    tab.tabs.setCurrentWidget(tab.view);
    ASSERT_TRUE(tab.Redrawn());

    // The "vs" branch: the modifier sets' order puts it after how, what and for.
    const SGroupingResult* groups = tab.view->Scene()->Groups();
    ASSERT_NE(groups, nullptr);
    int vs = -1;
    for (std::size_t g = 0; g < groups->groups.size(); ++g)
        if (groups->groups[g].name == "vs")
            vs = int(g);
    ASSERT_GE(vs, 0);
    tab.Click(tab.ItemWith(CKeywordMapScene::kGroupData, vs));
    ASSERT_TRUE(SpinUntil([&] { return !tab.view->IsChoosing() && !tab.list.IsWorking(); }));
    EXPECT_EQ(tab.list.GetItemCount(), 2);
    EXPECT_EQ(tab.list.GetItemText(0, 1), "tea vs coffee");
}

// The exports draw the map on a thread of their own, from the layout on show: the files
// hold the bytes of the scene on screen.
TEST(KeywordMapViewTest, ExportsWrittenAsideHoldTheMapOnShow)
{
    SMapTab tab;
    tab.tabs.setCurrentWidget(tab.view);
    ASSERT_TRUE(tab.Redrawn());
    EXPECT_EQ(tab.view->LimitBox()->maximum(), kMapMaxKeywords);
    QTemporaryDir dir;
    const auto exported = [&](int scale, bool transparent) {
        const QString path = dir.filePath(scale == 0 ? "map.svg" : "map.png");
        std::optional<QString> problem;
        const auto connection = QObject::connect(tab.view->Exports(), &CBackgroundExport::Ended,
                                                 [&](const QString&, const QString& said) { problem = said; });
        tab.view->StartExport(path, scale, transparent);
        EXPECT_TRUE(SpinUntil([&] { return problem.has_value(); }));
        QObject::disconnect(connection);
        EXPECT_EQ(problem.value_or("no end"), "");
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(exported(0, false), MapSvgBytes(*tab.view->Scene()));
    for (const auto& [scale, transparent] : {std::pair{1, true}, std::pair{4, false}}) {
        const QImage written = QImage::fromData(exported(scale, transparent), "PNG");
        const QImage shown = QImage::fromData(MapPngBytes(*tab.view->Scene(), scale, transparent), "PNG");
        ASSERT_FALSE(written.isNull());
        EXPECT_TRUE(written == shown) << scale << transparent;
    }
}

TEST(KeywordMapViewTest, ExportsProposeTheSeedsNameInTheFolderLastUsedForTheirKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = CKeywordMapView::MapSavePath(QStringLiteral("red/shoes"), QStringLiteral("png"));
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("red_shoes map.png"));
    CKeywordMapView::RememberMapFolder(dir.filePath(QStringLiteral("chosen.png")), QStringLiteral("png"));
    EXPECT_EQ(CKeywordMapView::MapSavePath(QStringLiteral("red shoes"), QStringLiteral("png")),
              QDir(dir.path()).filePath(QStringLiteral("red shoes map.png")));
    // Each kind keeps its own folder; a folder gone since is not offered.
    EXPECT_EQ(QFileInfo(CKeywordMapView::MapSavePath(QString(), QStringLiteral("svg"))).fileName(),
              QStringLiteral("map.svg"));
    EXPECT_NE(QFileInfo(CKeywordMapView::MapSavePath(QString(), QStringLiteral("svg"))).path(), dir.path());
    const QString gone = dir.path();
    dir.remove();
    EXPECT_NE(QFileInfo(CKeywordMapView::MapSavePath(QString(), QStringLiteral("png"))).path(), gone);
}

TEST(KeywordMapViewTest, SvgHoldsTheLabelsAsTextAndPngFollowsScaleAndBackground)
{
    SMapTab tab;
    tab.tabs.setCurrentWidget(tab.view);
    ASSERT_TRUE(tab.Redrawn());

    const QString svg = QString::fromUtf8(MapSvgBytes(*tab.view->Scene()));
    for (const char* label : {"tea", "how", "what", "for", "vs", "other"})
        EXPECT_TRUE(svg.contains(QRegularExpression(QStringLiteral("<text[^>]*>\\s*%1\\s*</text>").arg(label))))
            << label;

    const QSize base = tab.view->Scene()->sceneRect().size().toSize();
    for (const int scale : {1, 2, 4}) {
        for (const bool transparent : {false, true}) {
            const QImage image = QImage::fromData(MapPngBytes(*tab.view->Scene(), scale, transparent), "PNG");
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), base * scale);
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), transparent ? 0 : 255);
        }
    }
    // The file holds the very picture drawn: each pixel's colours in their order, and its alpha.
    for (const bool transparent : {false, true}) {
        QImage drawn(base, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(transparent ? Qt::transparent : Qt::white);
        {
            QPainter painter(&drawn);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            tab.view->Scene()->render(&painter, QRectF(QPointF(0, 0), base), tab.view->Scene()->sceneRect());
        }
        // Summed per channel: the text's antialiasing may differ by a shade between two drawings.
        const auto sums = [](const QImage& image) {
            std::array<double, 4> sum{};
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    sum[0] += qRed(pixel), sum[1] += qGreen(pixel), sum[2] += qBlue(pixel), sum[3] += qAlpha(pixel);
                }
            return sum;
        };
        const auto written = sums(QImage::fromData(MapPngBytes(*tab.view->Scene(), 1, transparent), "PNG"));
        const auto expected = sums(drawn.convertToFormat(QImage::Format_ARGB32));
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(written[c], expected[c], expected[c] * 0.002 + 1) << transparent << " channel " << c;
    }

    // At 4 times the size the picture is drawn a band of rows at a time: the bands make the
    // picture drawn whole, across their seams, but for a few shades where a band's offset
    // rounds another way (more where a faint pixel's colour goes through unpremultiplied
    // form; compared premultiplied, since a colour under alpha 0 is no colour). A band out of
    // place or drawn without its neighbour's spill differs by far more.
    for (const bool transparent : {false, true}) {
        QImage whole(base * 4, QImage::Format_ARGB32_Premultiplied);
        ASSERT_GT(whole.height(), 1000);
        whole.fill(transparent ? Qt::transparent : Qt::white);
        {
            QPainter painter(&whole);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            tab.view->Scene()->render(&painter, QRectF(QPointF(0, 0), whole.size()), tab.view->Scene()->sceneRect());
        }
        const QImage banded = QImage::fromData(MapPngBytes(*tab.view->Scene(), 4, transparent), "PNG")
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(banded.size(), whole.size());
        // The same way through unpremultiplied colours as the file's.
        whole = whole.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int largest = 0;
        for (int y = 0; y < whole.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(banded.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x)
                largest = std::max({largest, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
        }
        EXPECT_LE(largest, 8) << transparent;
    }

    // Fewer keywords than the table holds: the strongest stay and the map says so.
    tab.view->LimitBox()->setValue(3);
    ASSERT_TRUE(tab.Redrawn());
    const QString limited = QString::fromUtf8(MapSvgBytes(*tab.view->Scene()));
    EXPECT_TRUE(limited.contains("5 weaker keywords left out")) << limited.left(300).toStdString();
}

// Characters that XML forbids, as a service's answer or a seed may carry them, are dropped
// from the SVG's text, which stays a well-formed document; the rest of each label is kept.
TEST(KeywordMapViewTest, SvgDropsWhatXmlForbidsAndStaysWellFormed)
{
    SMapTab tab({"how to brew tea\xef\xbf\xbe", "what is tea\xef\xbf\xbf", "tea vs caf\xc3\xa9\x01", "tea for \x1b[31msleep",
                 "tea \x07\x0bvs \xef\xbf\xbdtisane", "green tea"},
                QStringLiteral("te\x1b" "a"));
    tab.tabs.setCurrentWidget(tab.view);
    ASSERT_TRUE(tab.Redrawn());
    const QByteArray svg = MapSvgBytes(*tab.view->Scene());
    for (const char* forbidden : {"\xef\xbf\xbe", "\xef\xbf\xbf", "\x1b", "\x01", "\x07", "\x0b"})
        EXPECT_FALSE(svg.contains(forbidden)) << int(static_cast<unsigned char>(forbidden[0]));
    for (const char* kept : {"how to brew tea<", "tea vs caf\xc3\xa9<", "tea for [31msleep<", "vs \xef\xbf\xbdtisane<"})
        EXPECT_TRUE(svg.contains(kept)) << kept;

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("map.svg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(svg), svg.size());
    file.close();
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), file.fileName()});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

// A scene whose size is no whole number of pixels: the picture rounds it, and its last
// rows (below the scaled scene) are drawn like the others.
TEST(KeywordMapViewTest, PngOfASceneOfFractionalSizeHasEveryRow)
{
    QGraphicsScene scene;
    scene.addRect(QRectF(10, 10, 50, 250), QPen(Qt::NoPen), Qt::black);
    scene.setSceneRect(0, 0, 100.4, 300.4);
    for (const int scale : {1, 4}) {
        const QImage image = QImage::fromData(MapPngBytes(scene, scale, false), "PNG");
        ASSERT_FALSE(image.isNull()) << scale;
        EXPECT_EQ(image.size(), QSize(100, 300) * scale);
        EXPECT_EQ(image.pixel(20 * scale, 20 * scale), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(0, image.height() - 1), qRgb(255, 255, 255));
    }
}
