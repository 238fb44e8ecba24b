/*
 * Keeps a user's column order, widths and shown or hidden columns as text settings, and works out
 * from them how a list lays out its columns. Read and Write turn the three settings into lists and
 * back, with columns known by heading rather than by index, so a choice outlives a change in the
 * list's columns. ChosenColumnOrder merges the saved order with the headings present now. The menu
 * part offers the columns as entries to tick and passes each tick to the list.
 */
#include "controls/ColumnChooser.h"

#include "controls/XTListCtrlEx.h"
#include "data/ExportTexts.h"
#include "data/SettingsEntries.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

SColumnChoice SColumnChoice::Read(const QString& section)
{
    SColumnChoice choice;
    for (const QString& entry : SplitColumnList(ReadSetting(Settings::kColumnOrder, section))) {
        SColumnSpecEntry column = ParseColumnSpec(entry).value(0);
        // Without ":w" the parser gives its default of 100, which would pass for a dragged width.
        // "Keyword:w120,Volume" thus reads as 120 and 0.
        if (!entry.contains(QStringLiteral(":w")))
            column.width = 0;   // the user dragged no width
        choice.order.append(column);
    }
    choice.shown = SplitColumnList(ReadSetting(Settings::kShownColumns, section));
    choice.hidden = SplitColumnList(ReadSetting(Settings::kHiddenColumns, section));
    return choice;
}

void SColumnChoice::Write(const QString& section) const
{
    if (section.isEmpty())
        return;
    // Entries become empty rather than go, as "Columns" does.
    auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("") : value; };
    WriteSetting(Settings::kColumnOrder, section, text(ColumnLayoutText(order)));
    WriteSetting(Settings::kShownColumns, section, text(shown.join(QLatin1Char(','))));
    WriteSetting(Settings::kHiddenColumns, section, text(hidden.join(QLatin1Char(','))));
}

bool SColumnChoice::IsShown(const QString& heading, bool byDefault) const
{
    // A heading found in both lists counts as hidden.
    if (hidden.contains(heading))
        return false;
    return shown.contains(heading) || byDefault;
}

void SColumnChoice::SetShown(const QString& heading, bool show)
{
    // Taken out of both lists first, so a heading stands in one of them, once.
    shown.removeAll(heading);
    hidden.removeAll(heading);
    (show ? shown : hidden).append(heading);
}

int SColumnChoice::Width(const QString& heading) const
{
    for (const SColumnSpecEntry& entry : order)
        if (entry.heading == heading)
            return entry.width;
    return 0;
}

void SColumnChoice::SetWidth(const QString& heading, int width)
{
    for (SColumnSpecEntry& entry : order)
        if (entry.heading == heading) {
            entry.width = width;
            return;
        }
    order.append({heading, width, false});
}

// Example: with A, B, C, D kept and the headings C, A given, B goes after A and D after C, which
// makes C, D, A, B.
void SColumnChoice::SetOrder(const QStringList& headings)
{
    QList<SColumnSpecEntry> ordered;
    for (const QString& heading : headings)
        ordered.append({heading, Width(heading), false});
    // A column the list lacks now (a source not asked this time) keeps its place beside the
    // column it followed, for when it comes back.
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (headings.contains(order[i].heading))
            continue;
        qsizetype at = 0;
        // A found column gives at least 1, so 0 means that nothing before it is placed yet and the
        // entry goes to the front. Entries put back earlier in this loop serve as neighbours too,
        // which keeps a run of absent columns together.
        for (qsizetype before = i - 1; before >= 0 && at == 0; --before) {
            for (qsizetype j = 0; j < ordered.size(); ++j)
                if (ordered[j].heading == order[before].heading) {
                    at = j + 1;
                    break;
                }
        }
        ordered.insert(at, order[i]);
    }
    order = ordered;
}

// The result holds each index of headings once. Example: for A, B, C, D and an order of C, A it
// starts as 2, 0; B goes after A and D after C, giving 2, 3, 0, 1.
QList<int> ChosenColumnOrder(const QStringList& headings, const QList<SColumnSpecEntry>& order)
{
    QList<int> result;
    for (const SColumnSpecEntry& entry : order) {
        const int index = int(headings.indexOf(entry.heading));
        // Skips a saved column the list lacks now and one named twice.
        if (index >= 0 && !result.contains(index))
            result.append(index);
    }
    for (int index = 0; index < headings.size(); ++index) {
        if (result.contains(index))
            continue;
        qsizetype at = 0;
        for (int before = index - 1; before >= 0; --before) {
            const qsizetype placed = result.indexOf(before);
            if (placed >= 0) {
                at = placed + 1;
                break;
            }
        }
        result.insert(at, index);
    }
    return result;
}

int FillColumnWidth(int listWidth, int othersWidth, int rowsNeed, int userWidth, int minWidth)
{
    // Example: in a list 1000 wide with 700 taken by the others, 300 is left; rows that need 800
    // are capped at 600, so the column gets 600 and the columns together are wider than the list.
    // A negative leftover loses to the other values.
    const int leftover = listWidth - othersWidth;
    const int readable = std::min(rowsNeed, listWidth * 6 / 10);
    return std::max({leftover, readable, userWidth, minWidth});
}

void AddColumnChoices(QMenu* menu, CXTListCtrlEx& list)
{
    for (const int column : list.ColumnsInShownOrder()) {
        QString heading;
        list.GetColumnHeading(column, heading);
        QAction* action = menu->addAction(heading);
        action->setCheckable(true);
        action->setChecked(list.IsColumnShown(column));
        action->setEnabled(CXTListCtrlEx::CanHideColumn(heading));
        // Connected after setChecked, so filling the menu changes no column. The heading is looked
        // up at the moment of the tick, as an index kept from now could name another column by
        // then.
        QObject::connect(action, &QAction::toggled, &list,
                         [&list, heading](bool on) { list.SetColumnShown(list.FindColumn(heading), on); });
    }
}

bool CColumnsMenu::TickActive()
{
    QAction* action = activeAction();
    if (!action || !action->isCheckable() || !action->isEnabled())
        return false;
    // Triggering the action here, without passing the event on to QMenu, is what keeps the menu
    // open. For other entries the callers let QMenu act as usual.
    action->trigger();
    return true;
}

void CColumnsMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && TickActive())
        return;
    QMenu::mouseReleaseEvent(event);
}

void CColumnsMenu::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && TickActive())
        return;
    QMenu::keyPressEvent(event);
}
