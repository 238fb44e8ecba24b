#pragma once
#include "controls/ColumnSpec.h"

#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

class CXTListCtrlEx;
class QKeyEvent;
class QMouseEvent;

// What the user made of a list's columns, kept in the list's section: the order he put them
// in, the widths he dragged, and the columns he showed or hid by hand. A column he never
// chose follows the list's defaults, so a column new to the list (a source asked for the
// first time) takes its own place and state instead of one guessed from an old choice.
struct SColumnChoice {
    QList<SColumnSpecEntry> order;   // width 0: the user gave none
    QStringList shown;
    QStringList hidden;

    static SColumnChoice Read(const QString& section);
    void Write(const QString& section) const;

    // Shown by the user's choice, or by the list's default when he made none.
    bool IsShown(const QString& heading, bool byDefault) const;
    void SetShown(const QString& heading, bool shown);
    // The width the user dragged the column to; 0 when he gave none.
    int Width(const QString& heading) const;
    void SetWidth(const QString& heading, int width);
    // The order becomes headings (the columns shown and hidden, in the order shown), each
    // keeping the width it had.
    void SetOrder(const QStringList& headings);
};

// The order in which to show headings, as indexes into headings: those that order names come
// first, in its order; every other one right after the heading before it in headings (at the
// front when none is placed), so a new column lands beside its neighbours.
QList<int> ChosenColumnOrder(const QStringList& headings, const QList<SColumnSpecEntry>& order);

// The width of the column that fills the list: what the other columns leave, but never less
// than its longest rows need (capped at 60% of the list), the width the user dragged it to, or
// minWidth.
int FillColumnWidth(int listWidth, int othersWidth, int rowsNeed, int userWidth, int minWidth);

// The menu of columns to tick: ticking an entry leaves it open, so that hiding nine sources
// is one trip; a click outside or Escape closes it.
class CColumnsMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Ticks the entry under the mouse or the keys; false when that is no entry to tick.
    bool TickActive();
};

// A checkable entry per column of list, in the order shown, that shows or hides the column;
// "Keyword" always shows, so its entry is disabled.
void AddColumnChoices(QMenu* menu, CXTListCtrlEx& list);
