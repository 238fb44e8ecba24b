// Draws the program's pictures (icons, logo, about picture, tab images) into PNG files,
// and the program's icon for the desktop's icon theme (hicolor/, PNG in the theme's
// sizes and, where Qt's SVG module is there, one scalable SVG).
// The files are committed; run this again only to change a picture:
//   cmake --build build --target quenbrook_draw_pictures && build/app/resources/quenbrook_draw_pictures app/resources
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#ifdef QB_HAVE_SVG
#include <QSvgGenerator>
#endif

#include <cstdio>
#include <functional>

namespace {
// Shared by the helpers and the pictures below, so changing one colour alters several images.
const QColor kTeal(0x1f, 0x6f, 0x8b);
const QColor kTealDark(0x13, 0x4b, 0x5f);
const QColor kOrange(0xf2, 0x9f, 0x05);
const QColor kRed(0xc8, 0x32, 0x2b);
const QColor kGreen(0x2e, 0x9d, 0x4f);
const QColor kPaper(0xfa, 0xfa, 0xf7);
const QColor kInk(0x33, 0x3a, 0x40);

using Draw = std::function<void(QPainter&)>;

QImage Paint(int w, int h, const Draw& draw, QColor background = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; the fill makes the untouched pixels transparent, or
    // the given background.
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

// All 16 x 16 icons are drawn on a 16-unit grid; a bigger canvas scales them.
QImage Icon(int size, const Draw& draw)
{
    return Paint(size, size, [&](QPainter& p) {
        // Pen widths scale too: at size 64 the factor is 4, so a pen of 1 unit becomes 4 pixels
        // wide.
        p.scale(size / 16.0, size / 16.0);
        draw(p);
    });
}

// The handle starts at 0.7 r on both axes, about 0.99 r from the centre and so right at the ring,
// and runs down to the right. It is drawn first so that the lens covers its inner round end.
void Magnifier(QPainter& p, QColor ring, QColor handle, QPointF c, double r)
{
    p.setPen(QPen(handle, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.75, r * 1.75));
    p.setPen(QPen(ring, 1.8));
    // Slightly transparent, so the background shows faintly through the glass.
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(c, r, r);
}

// Draws a page whose top right corner is cut off by 3 units, with grey text lines whose number
// follows from the height.
void Document(QPainter& p, QRectF r, QColor edge)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.setPen(QPen(QColor(0x9a, 0xa5, 0xad), 0.9));
    // Starts below the cut corner and stops short of the bottom edge: a page from 1.5 to 12.5 gets
    // lines at 5.5, 7.7 and 9.9.
    for (double y = r.top() + 4; y < r.bottom() - 1.5; y += 2.2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void Arrow(QPainter& p, QPointF from, QPointF to, QColor color)
{
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // Runs from the tip back to the tail, so its angle is the direction in which the wings fold
    // back.
    const QLineF line(to, from);
    const double a = qDegreesToRadians(line.angle());
    // QLineF counts angles counter-clockwise while y grows downwards, hence the minus before the
    // sine. For an arrow from (6, 9) to (14.5, 9) the angle is 180 degrees, and the wings end near
    // (11.7, 10.9) and (11.7, 7.1).
    auto wing = [&](double turn) { return to + QPointF(std::cos(a + turn) * 3.4, -std::sin(a + turn) * 3.4); };
    p.drawLine(to, wing(0.6));
    p.drawLine(to, wing(-0.6));
}

void Star(QPainter& p, QPointF c, double outer, double inner, QColor fill, QColor edge)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        // Minus a quarter turn points up, so corner 0 is a tip straight above the centre; the
        // corners follow every 36 degrees, alternating between the outer and the inner radius.
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << c + QPointF(std::cos(a) * r, std::sin(a) * r);
    }
    p.setPen(QPen(edge, 0.9));
    p.setBrush(fill);
    p.drawPolygon(star);
}

// Fills the 16-unit grid from 1 to 15, which leaves room for half the outline. Its pen and
// gradient brush stay set on the painter, so callers choose their own before drawing a sign on
// top.
void Disc(QPainter& p, QColor fill)
{
    // The centre lies up and to the left of the disc's middle, which places the highlight there.
    QRadialGradient g(QPointF(6, 5), 9);
    g.setColorAt(0, fill.lighter(135));
    g.setColorAt(1, fill);
    p.setPen(QPen(fill.darker(130), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, 14, 14));
}

// Joins two equal curves at the centre of r, each rising and then dipping. The control points on
// either side of the joint lie on one straight line, so the joint shows no kink. The crests reach
// only about 0.14 of the height from the middle line: roughly 1.2 units when r is 8 high.
void Wave(QPainter& p, QRectF r, QColor color, double width)
{
    QPainterPath wave;
    wave.moveTo(r.left(), r.center().y());
    wave.cubicTo(r.left() + r.width() * 0.25, r.top(), r.left() + r.width() * 0.25, r.bottom(), r.center().x(),
                 r.center().y());
    wave.cubicTo(r.right() - r.width() * 0.25, r.top(), r.right() - r.width() * 0.25, r.bottom(), r.right(),
                 r.center().y());
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    // Without this the open path would be filled with whatever brush the previous drawing left
    // behind.
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
}

void AppMark(QPainter& p)
{
    // A rounded teal tile, a brook wave and a magnifier: 16 units.
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, kTeal.lighter(120));
    g.setColorAt(1, kTealDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
    Wave(p, QRectF(1.8, 10.2, 12.4, 3.2), QColor(0x8f, 0xd3, 0xe8), 1.3);
    // Drawn last because the handle ends at (12.2, 11.8), on top of the wave.
    Magnifier(p, kOrange, kOrange, QPointF(6.6, 6.2), 3.2);
}

// Builds the outline from eight bars, one every 45 degrees from the centre to the outer radius,
// plus a disc of the inner radius, and then cuts out the hub.
void Gear(QPainter& p, QPointF c, double outer, double inner, QColor fill)
{
    QPainterPath gear;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        QPainterPath tooth;
        tooth.addRect(QRectF(-1.3, -outer, 2.6, outer));
        // The transform applied last in the chain acts first: the tooth turns about the origin and
        // then moves to c.
        gear.addPath(QTransform().translate(c.x(), c.y()).rotateRadians(a).map(tooth));
    }
    gear.addEllipse(c, inner, inner);
    // Merges the overlapping bars and disc, so that the pen does not trace their crossing edges.
    gear = gear.simplified();
    QPainterPath hole;
    hole.addEllipse(c, inner * 0.42, inner * 0.42);
    p.setPen(QPen(fill.darker(140), 0.8));
    p.setBrush(fill);
    // The hub is cut from the path rather than painted over, so the background shows through it.
    p.drawPath(gear.subtracted(hole));
}

// The file name is relative to the output folder, and its extension decides the format in which
// main saves the image.
struct SPicture {
    QString file;
    QImage image;
};

// Draws everything in memory before main writes the first file. Entries made through icon are 16
// pixels square; the others give their own size.
QList<SPicture> AllPictures()
{
    QList<SPicture> list;
    auto icon = [&](const QString& name, const Draw& draw) {
        list.append({name + QStringLiteral(".png"), Icon(16, draw)});
    };

    list.append({QStringLiteral("app-icon.png"), Icon(64, AppMark)});
    icon(QStringLiteral("analyze"), [](QPainter& p) { Magnifier(p, kTeal, kOrange, QPointF(6.5, 6.5), 4.3); });
    icon(QStringLiteral("stop"), [](QPainter& p) {
        QPolygonF oct;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5 degrees gives flat sides at the top, bottom, left and right instead
            // of corners there.
            const double a = M_PI / 8 + i * M_PI / 4;
            oct << QPointF(8 + std::cos(a) * 7, 8 + std::sin(a) * 7);
        }
        p.setPen(QPen(kRed.darker(140), 1));
        p.setBrush(kRed);
        p.drawPolygon(oct);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.2, 7, 7.6, 2));
    });
    icon(QStringLiteral("wipe"), [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0xd9, 0xdf, 0xe3));
        p.drawRoundedRect(QRectF(3.5, 4.5, 9, 10), 1.2, 1.2);
        p.drawRect(QRectF(2, 2.5, 12, 2));
        p.drawRect(QRectF(6, 1, 4, 1.5));
        p.setPen(QPen(kInk, 0.9));
        for (double x : {6.0, 8.0, 10.0})
            p.drawLine(QPointF(x, 6.5), QPointF(x, 12.5));
    });
    icon(QStringLiteral("config"), [](QPainter& p) { Gear(p, QPointF(8, 8), 7.2, 5.2, QColor(0x6b, 0x78, 0x84)); });
    icon(QStringLiteral("copy"), [](QPainter& p) {
        // The back page comes first, so the teal one overlaps it.
        Document(p, QRectF(1.5, 1.5, 9, 11), kInk);
        Document(p, QRectF(5.5, 4.5, 9, 11), kTeal);
    });
    icon(QStringLiteral("export"), [](QPainter& p) {
        Document(p, QRectF(1.5, 1.5, 10, 13), kInk);
        Arrow(p, QPointF(6, 9), QPointF(14.5, 9), kGreen);
    });
    icon(QStringLiteral("sort"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        const double widths[] = {12, 9, 6, 3.5};
        for (int i = 0; i < 4; ++i) {
            // The bars begin at 1.5, 5.1, 8.7 and 12.3, and the last ends at 14.9. They shrink
            // downwards, which frees the right side for the arrow beginning below the top bar.
            p.setBrush(i == 0 ? kOrange : kTeal);
            p.drawRoundedRect(QRectF(1, 1.5 + i * 3.6, widths[i], 2.6), 0.8, 0.8);
        }
        Arrow(p, QPointF(13.5, 6), QPointF(13.5, 14.5), kInk);
    });
    icon(QStringLiteral("more"), [](QPainter& p) {
        Disc(p, kTeal);
        // Turns off the outline pen left by Disc, which would otherwise ring the dots.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (double x : {4.8, 8.0, 11.2})
            p.drawEllipse(QPointF(x, 8), 1.2, 1.2);
    });
    icon(QStringLiteral("about"), [](QPainter& p) {
        Disc(p, QColor(0x2d, 0x6c, 0xc0));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
        p.drawRoundedRect(QRectF(7, 6.8, 2, 5.8), 0.6, 0.6);
    });
    icon(QStringLiteral("tray"), [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0xd9, 0xdf, 0xe3));
        p.drawRoundedRect(QRectF(1.5, 10.5, 13, 4), 1, 1);
        Arrow(p, QPointF(8, 1.5), QPointF(8, 9.5), kTeal);
    });
    icon(QStringLiteral("close"), [](QPainter& p) {
        Disc(p, kRed);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
        p.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
    });
    icon(QStringLiteral("ok"), [](QPainter& p) {
        Disc(p, kGreen);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{QPointF(4.5, 8.3), QPointF(7, 10.8), QPointF(11.5, 5.5)});
    });

    // The logo of the banner: the mark and the name.
    list.append({QStringLiteral("logo.png"), Paint(190, 44, [](QPainter& p) {
                     p.save();
                     p.translate(4, 4);
                     // The factor 2.25 makes the mark 36 pixels wide, with 4 pixels of margin
                     // above and below in the height of 44.
                     p.scale(36 / 16.0, 36 / 16.0);
                     AppMark(p);
                     // Back to plain pixels for the text, whose rectangle starts 8 pixels after
                     // the mark, at 48, and ends at the right edge, 190.
                     p.restore();
                     // Where this font is not installed Qt substitutes another, so the lettering
                     // depends on the machine that draws it.
                     QFont font(QStringLiteral("DejaVu Sans"));
                     font.setPixelSize(22);
                     font.setBold(true);
                     p.setFont(font);
                     p.setPen(kTealDark);
                     p.drawText(QRectF(48, 0, 142, 44), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Quenbrook"));
                 })});

    // The about picture: a tall tile with the mark over a brook.
    list.append({QStringLiteral("about-picture.png"), Paint(96, 150, [](QPainter& p) {
                     QLinearGradient sky(0, 0, 0, 150);
                     sky.setColorAt(0, kTeal.lighter(150));
                     sky.setColorAt(1, kTealDark);
                     p.setPen(Qt::NoPen);
                     p.setBrush(sky);
                     p.drawRoundedRect(QRectF(0, 0, 96, 150), 8, 8);
                     // The waves start at 96, 108, 120 and 132 and fade downwards, their alpha
                     // falling from 230 to 110.
                     for (int i = 0; i < 4; ++i)
                         Wave(p, QRectF(8, 96 + i * 12, 80, 8), QColor(0x8f, 0xd3, 0xe8, 230 - i * 40), 2.4);
                     p.save();
                     // With 20 pixels on each side the 56-pixel mark is centred in the width of
                     // 96, and it ends at 76, above the waves.
                     p.translate(20, 20);
                     p.scale(56 / 16.0, 56 / 16.0);
                     AppMark(p);
                     p.restore();
                 })});

    // Tab pictures: six 16 x 16 images on pure green, which the tab control makes transparent.
    list.append({QStringLiteral("tabs.png"),
                 Paint(
                     96, 16,
                     [](QPainter& p) {
                         // Moves the origin to cell i, so each picture is drawn from 0 to 16.
                         // Nothing clips it there: a drawing that goes beyond its cell lands in
                         // the next one.
                         auto at = [&](int i, const Draw& draw) {
                             p.save();
                             p.translate(i * 16, 0);
                             // Smoothed edges would blend with the green background, and those
                             // mixed pixels would not count as pure green and stay visible as a
                             // fringe.
                             p.setRenderHint(QPainter::Antialiasing, false);
                             draw(p);
                             p.restore();
                         };
                         at(0, [](QPainter& q) {
                             q.setPen(QPen(kInk, 1));
                             q.setBrush(kPaper);
                             q.drawRect(1, 2, 10, 11);
                             q.setPen(kTeal);
                             for (int y = 5; y <= 11; y += 2)
                                 q.drawLine(3, y, 9, y);
                             q.setPen(QPen(kOrange, 2));
                             q.drawLine(11, 11, 14, 14);
                             q.setPen(QPen(kTealDark, 1));
                             q.setBrush(Qt::white);
                             q.drawEllipse(7, 6, 5, 5);
                         });
                         at(1, [](QPainter& q) { Star(q, QPointF(8, 8.5), 7, 3, kOrange, kOrange.darker(150)); });
                         at(2, [](QPainter& q) { Document(q, QRectF(3, 1, 10, 14), kInk); });
                         at(3, [](QPainter& q) { Gear(q, QPointF(8, 8), 7, 5, QColor(0x6b, 0x78, 0x84)); });
                         at(4, [](QPainter& q) {
                             q.setPen(QPen(kTealDark, 1));
                             q.setBrush(kTeal);
                             // All three bars stand on the same base line at 15: 9 + 6, 5 + 10 and
                             // 1 + 14.
                             q.drawRect(1, 9, 3, 6);
                             q.drawRect(6, 5, 3, 10);
                             q.drawRect(11, 1, 3, 14);
                         });
                         at(5, [](QPainter& q) { Wave(q, QRectF(1, 4, 14, 8), kTeal, 2); });
                     },
                     QColor(0, 255, 0))});
    return list;
}

// The desktop's icon theme: hicolor/<size>x<size>/apps/<id>.png and hicolor/scalable/apps/<id>.svg.
bool DrawThemeIcons(const QDir& out)
{
    // QB_APP_ID has to be defined as a string literal by the build.
    const QString name = QStringLiteral(QB_APP_ID);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        // mkpath creates the missing parent folders too and succeeds when the folder is already
        // there. The first failure ends the run, leaving the icons already written.
        if (!out.mkpath(folder)
            || !Icon(size, AppMark).save(out.filePath(folder + u'/' + name + QStringLiteral(".png"))))
            return false;
    }
#ifdef QB_HAVE_SVG
    const QString folder = QStringLiteral("hicolor/scalable/apps");
    if (!out.mkpath(folder))
        return false;
    QSvgGenerator svg;
    // The generator's settings must be complete before begin() starts the document.
    svg.setFileName(out.filePath(folder + u'/' + name + QStringLiteral(".svg")));
    svg.setSize(QSize(128, 128));
    svg.setViewBox(QRect(0, 0, 128, 128));
    svg.setTitle(QStringLiteral("Quenbrook"));
    QPainter p;
    // Started by hand instead of in the constructor, so that a file that cannot be opened is
    // reported as a failure.
    if (!p.begin(&svg))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit mark onto the view box of 128.
    p.scale(8, 8);
    AppMark(p);
    // Ending the painter completes the SVG, so its result counts as the function's.
    return p.end();
#else
    // Only a notice: the run still succeeds with the PNG icons alone.
    std::fputs("Qt's SVG module is missing (qt6-svg-dev): the scalable icon is not drawn\n", stderr);
    return true;
#endif
}
}

int main(int argc, char** argv)
{
    // Must exist before AllPictures, because drawing the logo's text needs Qt's font system.
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go into the current folder. The folder has to exist, as
    // saving an image does not create it.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    for (const SPicture& picture : AllPictures())
        if (!picture.image.save(out.filePath(picture.file)))
            return 1;
    return DrawThemeIcons(out) ? 0 : 1;
}
