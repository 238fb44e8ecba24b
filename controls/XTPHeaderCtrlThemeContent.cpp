/*
 * Paints a list heading in separate steps: the row background, then for a heading its frame, its
 * caption and its sort arrow. The steps share the colours set at construction and the side margin,
 * which keeps caption and arrow clear of each other. The painter's pen and font are left changed
 * by some steps, so each step sets what it needs itself.
 */
#include "controls/XTPHeaderCtrlThemeContent.h"

#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

// The palette is read once here, so an object already made keeps its colours when the application
// palette changes.
CXTPHeaderCtrlThemeContent::CXTPHeaderCtrlThemeContent()
    : m_text(80, 80, 80), m_background(QApplication::palette().color(QPalette::Button)), m_separator(180, 180, 228),
      m_line(200, 200, 210), m_highlight(QApplication::palette().color(QPalette::Light))
{
}

QString CXTPHeaderCtrlThemeContent::CaptionAlias(const QString& heading)
{
    // The heading doubles as the default, so a missing entry gives the heading back. Trimming
    // comes before the empty test, so an entry of blanks counts as missing.
    const QString alias
        = GetProfileString(Settings::kHeadingAlias.Section(), Settings::kHeadingAlias.Entry() + heading, heading)
              .trimmed();
    return alias.isEmpty() ? heading : alias;
}

void CXTPHeaderCtrlThemeContent::DrawBackground(QPainter& painter, const QRect& rowRect) const
{
    painter.fillRect(rowRect, m_background);
    painter.setPen(m_line);
    // QRect's bottom is the last pixel row inside the rectangle, so the line stays within the row.
    painter.drawLine(rowRect.left(), rowRect.bottom(), rowRect.right(), rowRect.bottom());
}

void CXTPHeaderCtrlThemeContent::DrawItemFrame(QPainter& painter, const QRect& itemRect, bool pressed) const
{
    const QRect r = itemRect.adjusted(1, 0, 0, 0);
    painter.setPen(m_line);
    // The fill covers the row's bottom line under this heading, so that line is drawn again.
    if (pressed) {
        painter.fillRect(r, m_background);
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    // The separator stops short of both edges: in a row covering y 0 to 23 it runs from 2 to 20.
    painter.drawLine(r.right(), r.top() + 2, r.right(), r.bottom() - 3);
}

void CXTPHeaderCtrlThemeContent::DrawItemText(QPainter& painter, const QRect& itemRect, const QString& caption,
                                              Qt::Alignment alignment, const QFont& font, bool sortArrow) const
{
    // A heading 100 pixels wide leaves 88 for the caption, or 72 with a sort arrow.
    QRect textRect = itemRect.adjusted(kSideMargin, 0, -kSideMargin, 0);
    if (sortArrow)
        textRect.setRight(textRect.right() - kArrowRoom);
    if (textRect.width() <= 0)
        return;
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(caption, Qt::ElideRight, textRect.width());
    painter.setFont(font);
    painter.setPen(m_text);
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    // An alignment without horizontal bits falls back to left.
    painter.drawText(textRect, int((horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine),
                     shown);
}

void CXTPHeaderCtrlThemeContent::DrawSortArrow(QPainter& painter, const QRect& itemRect, bool ascending) const
{
    const int size = 4;
    // For a heading from x 0 to 99 the centre is 89 and the arrow spans 85 to 93, while the
    // caption ends at 77.
    const int cx = itemRect.right() - kSideMargin - size;
    const int cy = itemRect.center().y();
    if (cx - size <= itemRect.left())
        return;
    QPolygon arrow;
    if (ascending)
        arrow << QPoint(cx - size, cy + size / 2) << QPoint(cx + size, cy + size / 2) << QPoint(cx, cy - size / 2 - 1);
    else
        arrow << QPoint(cx - size, cy - size / 2) << QPoint(cx + size, cy - size / 2) << QPoint(cx, cy + size / 2 + 1);
    // Restores the painter so that antialiasing and the missing outline do not carry over into
    // later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_text);
    painter.drawPolygon(arrow);
    painter.restore();
}
