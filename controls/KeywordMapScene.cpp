#include "controls/KeywordMapScene.h"

#include "controls/GroupingSnapshot.h"
#include "data/SafeWrite.h"
#include "text/ControlCharacters.h"

#include <utility>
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
    font.setPixelSize(11);
    return font;
}

LabelMeasure CKeywordMapScene::Measure()
{
    return [metrics = std::make_shared<QFontMetricsF>(LabelFont())](const QString& text) {
        return metrics->size(Qt::TextSingleLine, text);
    };
}

QColor CKeywordMapScene::SourcesColor(int sources, int maxSources)
{
    // Light for a keyword one source lists, deep blue for one that every source lists.
    const double t = maxSources <= 1 ? 1.0 : double(std::max(1, sources) - 1) / double(maxSources - 1);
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
    for (const SMapLayout::SNode& node : layout.nodes)
        addLine(QLineF(layout.branches[std::size_t(node.branch)].centre, node.centre), edge);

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
        auto* dot = addEllipse(node.centre.x() - node.radius, node.centre.y() - node.radius, 2 * node.radius,
                               2 * node.radius, QPen(Qt::NoPen), SourcesColor(node.sources, layout.maxSources));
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

QByteArray MapPngBytes(QGraphicsScene& scene, int scale, bool transparent)
{
    const QRectF source = scene.sceneRect();
    QImage image(source.size().toSize() * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QByteArray();
    image.fill(transparent ? Qt::transparent : Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), image.size()), source);
    }
    // PNG holds colours unmultiplied by alpha; an opaque picture is the same either way.
    if (transparent)
        image.convertTo(QImage::Format_ARGB32);
    else
        image.reinterpretAsFormat(QImage::Format_ARGB32);

    // libpng without filters at a light compression: a 4x map is tens of millions of
    // pixels, mostly background, and choosing a filter per row (what QImage's writer
    // does) takes three times as long as all the rest.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width());
    png.height = png_uint_32(image.height());
    // QImage keeps a pixel as one 32-bit 0xAARRGGBB word.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    png.flags = PNG_IMAGE_FLAG_FAST;
    // Room for the worst case; only the pages written are ever touched.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (bytes.isNull()
        || !png_image_write_to_memory(&png, bytes.data(), &size, 0, image.constBits(), png_int_32(image.bytesPerLine()),
                                      nullptr)) {
        png_image_free(&png);
        return QByteArray();
    }
    bytes.resize(qsizetype(size));
    bytes.squeeze();
    return bytes;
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

QString ExportMapPng(QGraphicsScene& scene, const QString& path, int scale, bool transparent)
{
    const QByteArray bytes = MapPngBytes(scene, scale, transparent);
    if (bytes.isEmpty())
        return QStringLiteral("The map could not be drawn at %1 times its size.").arg(scale);
    SWriteFailure failure;
    return WriteFileSafely(path, bytes, &failure) ? QString() : failure.Message();
}

QString ExportMapSvg(QGraphicsScene& scene, const QString& path)
{
    SWriteFailure failure;
    return WriteFileSafely(path, MapSvgBytes(scene), &failure) ? QString() : failure.Message();
}
