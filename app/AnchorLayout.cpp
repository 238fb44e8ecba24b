/*
 * Places controls from their stored base rectangles and the total growth, never from their last
 * geometry, so rounding errors do not build up over many resizes.
 */
#include "app/AnchorLayout.h"

#include <cmath>

void CAnchorLayout::SetAnchors(QWidget* control, QPointF topLeft, QPointF bottomRight)
{
    if (!control)
        return;
    for (SEntry& e : m_entries)
        if (e.control == control) {
            // The first base rectangle stays, so a control can be anchored anew after the window
            // was resized.
            e.topLeft = topLeft;
            e.bottomRight = bottomRight;
            return;
        }
    m_entries.append({control, control->geometry(), topLeft, bottomRight});
}

QRect CAnchorLayout::Place(const QRect& r, QPointF tl, QPointF br, QSize delta)
{
    const int left = r.left() + int(std::lround(tl.x() * delta.width()));
    const int top = r.top() + int(std::lround(tl.y() * delta.height()));
    // With left 10, width 100, anchor 1 and growth 50, this edge lands at 160.
    const int right = r.left() + r.width() + int(std::lround(br.x() * delta.width()));
    const int bottom = r.top() + r.height() + int(std::lround(br.y() * delta.height()));
    return QRect(left, top, qMax(0, right - left), qMax(0, bottom - top));
}

void CAnchorLayout::Apply(const QSize& size) const
{
    const QSize delta = size - QSize(0, m_topBand) - m_base;
    for (const SEntry& e : m_entries)
        if (e.control)
            e.control->setGeometry(Place(e.base, e.topLeft, e.bottomRight, delta).translated(0, m_topBand));
}
