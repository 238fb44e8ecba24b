#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The flat heading look of the keyword lists: a light row with a thin line
// along its bottom, separators between the headings, grey captions, and the
// caption aliases that the user may keep in the settings.
class CXTPHeaderCtrlThemeContent {
public:
    static constexpr int kSideMargin = 6;
    static constexpr int kArrowRoom = 16;

    CXTPHeaderCtrlThemeContent();
    virtual ~CXTPHeaderCtrlThemeContent() = default;

    QColor TextColor() const { return m_text; }
    QColor BackgroundColor() const { return m_background; }
    QColor SeparatorColor() const { return m_separator; }
    QColor LineColor() const { return m_line; }
    QColor HighlightColor() const { return m_highlight; }

    // The caption shown for a heading: the "Settings" text "AKA-" + heading,
    // trimmed; the heading itself when that is missing or blank. Only what is
    // drawn changes: lists still find and sort columns by their real headings.
    static QString CaptionAlias(const QString& heading);

    // The whole heading row: filled, with a line along its bottom edge.
    virtual void DrawBackground(QPainter& painter, const QRect& rowRect) const;
    // One heading's frame: pressed, it is filled and underlined; always a separator at its right.
    virtual void DrawItemFrame(QPainter& painter, const QRect& itemRect, bool pressed) const;
    // One caption on one line, vertically centred, elided at the end, leaving
    // room at the right for the sort arrow when the heading shows it.
    virtual void DrawItemText(QPainter& painter, const QRect& itemRect, const QString& caption, Qt::Alignment alignment,
                              const QFont& font, bool sortArrow) const;
    virtual void DrawSortArrow(QPainter& painter, const QRect& itemRect, bool ascending) const;

private:
    QColor m_text;
    QColor m_background;
    QColor m_separator;
    QColor m_line;
    QColor m_highlight;
};
