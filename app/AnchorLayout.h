#pragma once
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

// Anchored resizing of a dialog's controls: each anchored control keeps its distance to the
// edges its anchors name. An anchor is a fraction (0 to 1) of the dialog's growth since the
// layout took its base size: (0,0) stays at the top left, (1,0) follows the right edge,
// (1,1) the bottom-right corner.
class CAnchorLayout {
public:
    static constexpr QPointF TopLeft{0, 0};
    static constexpr QPointF TopRight{1, 0};
    static constexpr QPointF BottomLeft{0, 1};
    static constexpr QPointF BottomRight{1, 1};

    // Takes the dialog's present client size as the base the anchors refer to.
    void SetBaseSize(const QSize& size) { m_base = size; }
    // Anchors the control's top-left and bottom-right corners; its present geometry is its base.
    void SetAnchors(QWidget* control, QPointF topLeft, QPointF bottomRight);
    // A band of this height along the top (the menu bar's) that every control keeps below it:
    // the controls move down by it and have that much less height to grow into.
    void SetTopBand(int height) { m_topBand = height; }
    int TopBand() const { return m_topBand; }
    // Places every anchored control for the new client size.
    void Apply(const QSize& size) const;

    // The rectangle a control with base rectangle r gets for the growth delta.
    static QRect Place(const QRect& r, QPointF topLeft, QPointF bottomRight, QSize delta);

private:
    struct SEntry {
        QPointer<QWidget> control;
        QRect base;
        QPointF topLeft, bottomRight;
    };
    QSize m_base;
    int m_topBand = 0;
    QList<SEntry> m_entries;
};
