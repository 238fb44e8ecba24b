#include "controls/KeywordMapScene.h"

#include "controls/GroupingSnapshot.h"
#include "data/SafeWrite.h"
#include "text/ControlCharacters.h"

#include <QBuffer>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSvgGenerator>
#include <QSysInfo>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <vector>

namespace {
constexpr double kMargin = 24;

// Below this scale a label is a few pixels high: unreadable.
constexpr double kReadableScale = 0.5;

// A label that shows as a faint bar where the view is zoomed out too far to read it:
// drawing thousands of texts a few pixels high was most of a big map's repaint and
// showed nothing. Pictures are drawn at full size or larger, so they always hold the text.
class CMapLabel : public QGraphicsSimpleTextItem {
public:
    using QGraphicsSimpleTextItem::QGraphicsSimpleTextItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        if (QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()) >= kReadableScale) {
            QGraphicsSimpleTextItem::paint(painter, option, widget);
            return;
        }
        const QRectF box = boundingRect();
        painter->fillRect(QRectF(box.left(), box.center().y() - box.height() / 6, box.width(), box.height() / 3),
                          QColor(0x60, 0x60, 0x60, 0x60));
    }
};

// The thin lines from each branch to its keywords as one item: thousands of line items
// cost the view more to go through than to draw.
class CMapEdges : public QGraphicsItem {
public:
    CMapEdges(std::vector<QLineF> lines, const QPen& pen) : m_lines(std::move(lines)), m_pen(pen)
    {
        for (const QLineF& line : m_lines)
            m_bounds |= QRectF(line.p1(), line.p2()).normalized();
        m_bounds.adjust(-pen.widthF(), -pen.widthF(), pen.widthF(), pen.widthF());
    }
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setPen(m_pen);
        // Zoomed out, the lines are a haze either way; smoothing thousands of them is not.
        const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
        if (smooth && QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()) < kReadableScale)
            painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawLines(m_lines.data(), int(m_lines.size()));
        painter->setRenderHint(QPainter::Antialiasing, smooth);
    }

private:
    std::vector<QLineF> m_lines;
    QPen m_pen;
    QRectF m_bounds;
};

// A keyword's dot, a plain square where the view shows it a few pixels wide: a smooth
// circle of two pixels looks the same and costs many times as much.
class CMapDot : public QGraphicsEllipseItem {
public:
    using QGraphicsEllipseItem::QGraphicsEllipseItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        if (QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()) * rect().width() >= 3) {
            QGraphicsEllipseItem::paint(painter, option, widget);
            return;
        }
        const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(rect(), brush());
        painter->setRenderHint(QPainter::Antialiasing, smooth);
    }
};

QGraphicsSimpleTextItem* AddText(QGraphicsScene& scene, const QString& text, const QPointF& at)
{
    auto* item = new CMapLabel(text);
    item->setFont(CKeywordMapScene::LabelFont());
    item->setPos(at);
    scene.addItem(item);
    return item;
}

QString PositionsTip(const SGroupingInput& input, int row)
{
    QString tip = input.rows[std::size_t(row)].keyword.TextValue();
    const std::size_t sources = std::size_t(input.sources.size());
    for (std::size_t s = 0; s < sources; ++s) {
        // One run of values per keyword: with 2 sources, row 3 reads elements 6 and 7. A position
        // of 0 or less is shown as "-".
        const int position = input.positions[std::size_t(row) * sources + s];
        tip += QLatin1Char('\n') + input.sources[qsizetype(s)] + QStringLiteral(": ")
            + (position > 0 ? QString::number(position) : QStringLiteral("-"));
    }
    return tip;
}
}

CKeywordMapScene::CKeywordMapScene(QObject* parent) : QGraphicsScene(parent) {}

QFont CKeywordMapScene::LabelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels does not depend on the screen's resolution, as one in points would.
    font.setPixelSize(11);
    return font;
}

LabelMeasure CKeywordMapScene::Measure()
{
    // The metrics are built once and shared by copies of the returned function, instead of being
    // made anew for each label.
    return [metrics = std::make_shared<QFontMetricsF>(LabelFont())](const QString& text) {
        return metrics->size(Qt::TextSingleLine, text);
    };
}

QColor CKeywordMapScene::SourcesColor(int sources, int maxSources)
{
    // Light for a keyword one source lists, deep blue for one that every source lists.
    const double t = maxSources <= 1 ? 1.0 : double(std::max(1, sources) - 1) / double(maxSources - 1);
    // With maxSources 3, a keyword from 2 sources gets t = 0.5, so saturation 0.6 and value 0.725.
    // A maxSources of 1 or less gives the deep colour and avoids dividing by zero.
    return QColor::fromHsvF(0.58, 0.25 + 0.7 * t, 0.95 - 0.45 * t);
}

void CKeywordMapScene::SetMap(std::shared_ptr<const SGroupingInput> input, std::shared_ptr<const SGroupingResult> groups,
                              const SMapLayout& layout, const SMapOptions& options)
{
    clear();
    ReleaseOnWorker(std::exchange(m_input, std::move(input)));
    ReleaseOnWorker(std::exchange(m_groups, std::move(groups)));
    const QPen spoke(QColor(0xB0, 0xB0, 0xB0), 1);
    const QPen edge(QColor(0xD8, 0xD8, 0xD8), 0.6);

    for (const SMapLayout::SBranch& branch : layout.branches)
        addLine(QLineF(layout.centre, branch.centre), spoke);
    std::vector<QLineF> edges;
    edges.reserve(layout.nodes.size());
    for (const SMapLayout::SNode& node : layout.nodes)
        edges.emplace_back(layout.branches[std::size_t(node.branch)].centre, node.centre);
    if (!edges.empty())
        addItem(new CMapEdges(std::move(edges), edge));

    auto* seed = addEllipse(-layout.seedRadius, -layout.seedRadius, 2 * layout.seedRadius, 2 * layout.seedRadius,
                            QPen(QColor(0x80, 0x50, 0x10), 2), QColor(0xFF, 0xE0, 0xA0));
    seed->setToolTip(options.seed);
    QGraphicsSimpleTextItem* seedText = AddText(*this, options.seed, layout.seedLabel.topLeft());
    QFont bold = LabelFont();
    bold.setBold(true);
    seedText->setFont(bold);
    seedText->setPos(layout.seedLabel.center() - seedText->boundingRect().center());

    for (const SMapLayout::SBranch& branch : layout.branches) {
        auto* dot = addEllipse(branch.centre.x() - branch.radius, branch.centre.y() - branch.radius, 2 * branch.radius,
                               2 * branch.radius, QPen(QColor(0x40, 0x40, 0x40), 1.5), QColor(0xF4, 0xF4, 0xF4));
        dot->setData(kGroupData, branch.group);
        const SKeywordGroup& group = m_groups->groups[std::size_t(branch.group)];
        dot->setToolTip(QStringLiteral("%1: %2 keywords").arg(branch.name).arg(group.rows.size()));
        dot->setCursor(QCursor(Qt::PointingHandCursor));
        QGraphicsSimpleTextItem* label = AddText(*this, branch.name, branch.label.topLeft());
        label->setData(kGroupData, branch.group);
    }
    for (const SMapLayout::SNode& node : layout.nodes) {
        auto* dot = new CMapDot(node.centre.x() - node.radius, node.centre.y() - node.radius, 2 * node.radius,
                                2 * node.radius);
        dot->setPen(QPen(Qt::NoPen));
        dot->setBrush(SourcesColor(node.sources, layout.maxSources));
        addItem(dot);
        dot->setData(kRowData, node.row);
        dot->setToolTip(PositionsTip(*m_input, node.row));
        dot->setAcceptHoverEvents(true);
        if (node.labelled) {
            QGraphicsSimpleTextItem* label
                = AddText(*this, m_input->rows[std::size_t(node.row)].keyword.TextValue(), node.label.topLeft());
            label->setData(kRowData, node.row);
            label->setToolTip(dot->toolTip());
        }
    }

    // The legend above the map, what was left out below it.
    QRectF bounds = layout.bounds;
    const QFontMetricsF metrics(LabelFont());
    const double line = metrics.height() + 4;
    QPointF at(bounds.left(), bounds.top() - line * (layout.maxSources + 2));
    AddText(*this, options.size == EMapNodeSize::kCount ? QStringLiteral("Size: Count") : QStringLiteral("Size: Strength"),
            at);
    for (int s = 1; s <= std::max(1, layout.maxSources); ++s) {
        at.ry() += line;
        addEllipse(at.x(), at.y() + 2, line - 6, line - 6, QPen(Qt::NoPen), SourcesColor(s, layout.maxSources));
        AddText(*this, s == 1 ? QStringLiteral("listed by 1 source") : QStringLiteral("listed by %1 sources").arg(s),
                at + QPointF(line, 0));
    }
    if (layout.leftOut > 0) {
        AddText(*this,
                QStringLiteral("%1 weaker keywords left out (the strongest %2 shown)")
                    .arg(layout.leftOut)
                    .arg(layout.nodes.size()),
                QPointF(bounds.left(), bounds.bottom() + 8));
    }
    setSceneRect(itemsBoundingRect().adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

namespace {
// The picture is drawn and written this many rows at a time: a 4x map of 5,000 keywords
// is half a gigabyte of pixels, and a band of it a few megabytes.
constexpr int kBandRows = 128;

// Where the rows of the picture come from, and where its bytes go.
struct SPngRows {
    const unsigned char* (*row)(void* context, int y);
    void* context;
    QIODevice* out;
    bool failed;
};

void WritePngData(png_structp png, png_bytep data, png_size_t size)
{
    auto* rows = static_cast<SPngRows*>(png_get_io_ptr(png));
    if (!rows->failed && rows->out->write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        rows->failed = true;
}

void FlushPngData(png_structp) {}

// Only plain data in here: libpng reports an error by a long jump back to its start.
// The settings are those of libpng's own simple writer with its "fast" flag (no filters,
// a light compression: a big map is mostly background, and choosing a filter per row
// took three times as long as all the rest), and the colours are sRGB.
bool WritePngRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, SPngRows* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, rows, WritePngData, FlushPngData);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // QImage keeps a pixel as one 32-bit 0xAARRGGBB word.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_NO_FILTERS);
    png_set_compression_level(png, 3);
    for (png_uint_32 y = 0; y < height && !rows->failed; ++y) {
        const unsigned char* row = rows->row(rows->context, int(y));
        if (!row)
            return false;   // the band could not be drawn: no memory for it
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return !rows->failed;
}

// The scene drawn band after band at scale, each band as the whole picture would have it.
struct SMapBands {
    QGraphicsScene& scene;
    QRectF source;
    double ratio;
    int height;   // of the picture, the scene's rounded to whole pixels
    bool transparent;
    QImage band;
    int bandTop = -1;
    bool failed = false;   // a band could not be made

    const unsigned char* Row(int y)
    {
        if (bandTop < 0 || y >= bandTop + band.height()) {
            bandTop = y;
            const int rows = std::min(kBandRows, height - y);
            if (band.height() != rows)
                band = QImage(band.width(), rows, QImage::Format_ARGB32_Premultiplied);
            if (band.isNull()) {
                failed = true;
                return nullptr;
            }
            else
                band.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);   // filled anew below
            band.fill(transparent ? Qt::transparent : Qt::white);
            {
                QPainter painter(&band);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::TextAntialiasing);
                // A margin above and below, so that what spills into the band from beside it
                // (a smoothed edge) is drawn as in the whole picture; the transform stays the
                // whole picture's, moved up by the band's top.
                constexpr double kMargin = 4;
                const QRectF part(source.left(), source.top() + (y - kMargin) / ratio, source.width(),
                                  (rows + 2 * kMargin) / ratio);
                scene.render(&painter, QRectF(0, -kMargin, source.width() * ratio, rows + 2 * kMargin), part,
                             Qt::IgnoreAspectRatio);
            }
            // PNG holds colours unmultiplied by alpha; an opaque picture is the same either way.
            if (transparent)
                band.convertTo(QImage::Format_ARGB32);
            else
                band.reinterpretAsFormat(QImage::Format_ARGB32);
        }
        return band.constScanLine(y - bandTop);
    }
};
}

bool WriteMapPng(QGraphicsScene& scene, int scale, bool transparent, QIODevice& out, bool* drawn)
{
    if (drawn)
        *drawn = false;
    const QRectF source = scene.sceneRect();
    const QSize size = source.size().toSize() * scale;
    if (size.isEmpty() || source.isEmpty())
        return false;
    // As a drawing of the whole scene into the picture would scale it.
    const double ratio = std::min(double(size.width()) / source.width(), double(size.height()) / source.height());
    SMapBands bands{scene, source, ratio, size.height(), transparent,
                    QImage(size.width(), 1, QImage::Format_ARGB32_Premultiplied)};
    if (bands.band.isNull())
        return false;
    SPngRows rows{[](void* context, int y) { return static_cast<SMapBands*>(context)->Row(y); }, &bands, &out, false};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && WritePngRows(png, info, png_uint_32(size.width()), png_uint_32(size.height()), &rows);
    if (drawn)
        *drawn = info && !bands.failed;
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written;
}

QByteArray MapPngBytes(QGraphicsScene& scene, int scale, bool transparent)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return WriteMapPng(scene, scale, transparent, buffer) ? bytes : QByteArray();
}

QByteArray MapSvgBytes(QGraphicsScene& scene)
{
    const QRectF source = scene.sceneRect();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(source.size().toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), source.size()));
    svg.setTitle(QStringLiteral("Keyword map"));
    {
        QPainter painter(&svg);
        scene.render(&painter, QRectF(QPointF(0, 0), source.size()), source);
    }
    // A label may hold what an answer carried (U+FFFE, ESC), which would leave the file no XML.
    return WithoutXmlForbiddenCharacters(std::move(bytes));
}

QString MapPngProblem(int scale)
{
    return QStringLiteral("The map could not be drawn at %1 times its size.").arg(scale);
}

QString ExportMapPng(QGraphicsScene& scene, const QString& path, int scale, bool transparent)
{
    bool drawn = true;
    SWriteFailure failure;
    const bool written = WriteFileSafely(
        path, [&](QIODevice& out) { return WriteMapPng(scene, scale, transparent, out, &drawn); }, &failure);
    if (written)
        return QString();
    return drawn ? failure.Message() : MapPngProblem(scale);
}

QString ExportMapSvg(QGraphicsScene& scene, const QString& path)
{
    SWriteFailure failure;
    return WriteFileSafely(path, MapSvgBytes(scene), &failure) ? QString() : failure.Message();
}
