/*
 * Runs a list's heading row on top of QHeaderView, keeping its own record of the sort arrow, the
 * fixed columns and the drag state. A click or a sort command from the heading menu first settles
 * the arrow and then emits HeadingClicked; the sorting itself is left to the receiver. Width
 * changes come from dragging, fitting and the growth of fixed captions, and flags keep the first
 * two from calling themselves again. Painting goes through m_look when one is installed and
 * through the platform otherwise.
 */
#include "controls/XTHeaderCtrlEx.h"

#include "controls/ColumnSpec.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Longer headings are cut here for the saved layout, the captions and the width measurement alike,
// since they all go through GetColumnHeading.
constexpr qsizetype kMaxHeadingLength = 255;
}

CXTHeaderCtrlEx::CXTHeaderCtrlEx(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setDefaultSectionSize(SColumnSpecEntry::kDefaultWidth);
    // The platform's own minimum would also stop the list from giving a column width 0; the
    // minimum for dragging is kept in OnSectionResized instead.
    setMinimumSectionSize(0);
    setSortIndicatorShown(true);
    setSortIndicator(-1, Qt::AscendingOrder);
    // Our own menu stands in for a context menu; the list must not show its own over the headings.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Connected first, so the arrow is ours again before anyone hears of the click.
    connect(this, &QHeaderView::sectionClicked, this, &CXTHeaderCtrlEx::OnSectionClicked);
    // The platform view moves or drops its arrow when columns come and go; the arrow is ours.
    connect(this, &QHeaderView::sectionCountChanged, this, [this] {
        SyncSortIndicator();
        FitFixedCaptions();
    });
    connect(this, &QHeaderView::sectionResized, this, &CXTHeaderCtrlEx::OnSectionResized);
}

CXTHeaderCtrlEx::~CXTHeaderCtrlEx() = default;

// On failure text is left as it was.
bool CXTHeaderCtrlEx::GetColumnHeading(int column, QString& text) const
{
    if (!model() || column < 0 || column >= count())
        return false;
    text = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().left(kMaxHeadingLength);
    return true;
}

// Columns are listed by logical index, which is also their order on screen as long as sections
// cannot be moved.
QString CXTHeaderCtrlEx::GetColumnLayout() const
{
    QList<SColumnSpecEntry> columns;
    for (int c = 0; c < count(); ++c) {
        SColumnSpecEntry column;
        GetColumnHeading(c, column.heading);
        column.width = sectionSize(c);
        column.fixed = IsColumnFixed(c);
        columns.append(column);
    }
    return ColumnLayoutText(columns);
}

void CXTHeaderCtrlEx::SaveColumnLayout() const
{
    if (m_sectionName.isEmpty())
        return;
    QString layout = GetColumnLayout();
    if (layout.isNull())
        layout = QStringLiteral("");   // an empty layout is written, not removed
    WriteSetting(Settings::kColumns, m_sectionName, layout);
}

void CXTHeaderCtrlEx::ClearFixedColumns()
{
    m_fixed.clear();
    for (int c = 0; c < count(); ++c)
        setSectionResizeMode(c, QHeaderView::Interactive);
}

void CXTHeaderCtrlEx::SetColumnFixed(int column)
{
    if (column < 0)
        return;
    // An index past the last section is only remembered, because setSectionResizeMode needs a
    // section that exists. FittedWidths and FitFixedCaptions go by m_fixed, not by the resize
    // mode.
    m_fixed.insert(column);
    if (column < count())
        setSectionResizeMode(column, QHeaderView::Fixed);
    FitFixedCaptions();
}

void CXTHeaderCtrlEx::SetMinColumnWidth(int width)
{
    // Only dragging is held to the minimum (OnSectionResized): a width that
    // the list gives a column, 0 included, stands.
    m_minWidth = qMax(0, width);
}

// Pushes a column back while the user drags it: with a minimum of 30, a drag to 12 ends at 30.
// Widths set while no button is down pass untouched.
void CXTHeaderCtrlEx::OnSectionResized(int column, int, int newSize)
{
    if (!m_dragging || m_clamping || newSize >= m_minWidth)
        return;
    // resizeSection emits sectionResized and so comes back here; the flag ends that nested call at
    // once.
    m_clamping = true;
    resizeSection(column, m_minWidth);
    m_clamping = false;
}

// Only sets the flag. The widths change at the next resize, when a fixed caption grows, or when
// FitColumns is called.
void CXTHeaderCtrlEx::SetFitting(bool on)
{
    m_fitting = on;
}

// A header of 501 with one fixed column of 100 and two others leaves 401, so each of the two gets
// 200 and the odd pixel stays unused. Fixed indexes beyond widths have no effect, as the loop
// walks the widths.
std::optional<QList<int>> CXTHeaderCtrlEx::FittedWidths(int headerWidth, int scrollBarWidth, const QList<int>& widths,
                                                        const QSet<int>& fixed, int minWidth)
{
    long long available = (long long)headerWidth - scrollBarWidth;
    int free = 0;
    for (int c = 0; c < widths.size(); ++c) {
        if (fixed.contains(c))
            available -= widths[c];
        else
            ++free;
    }
    if (free == 0)
        return std::nullopt;
    const long long share = available / free;
    // This also catches fixed columns wider than the header: the share is then zero or negative,
    // and the minimum is never below 0.
    if (share <= minWidth)
        return std::nullopt;
    QList<int> fitted = widths;
    for (int c = 0; c < fitted.size(); ++c) {
        if (!fixed.contains(c))
            fitted[c] = int(share);
    }
    return fitted;
}

void CXTHeaderCtrlEx::FitColumns()
{
    if (m_fittingNow)
        return;
    QList<int> widths;
    for (int c = 0; c < count(); ++c)
        widths.append(sectionSize(c));
    // This header ends where the list's vertical scroll bar begins, so its
    // width is already what is left beside the scroll bar.
    const std::optional<QList<int>> fitted = FittedWidths(width(), 0, widths, m_fixed, m_minWidth);
    if (!fitted)
        return;
    // Resizing sends signals, and a receiver may ask for fitting again; the flag stops that while
    // the widths are only partly set.
    m_fittingNow = true;
    for (int c = 0; c < fitted->size(); ++c) {
        if ((*fitted)[c] != widths[c])
            resizeSection(c, (*fitted)[c]);
    }
    m_fittingNow = false;
}

// Sets the arrow without emitting HeadingClicked, so the list can call it freely to show a sort it
// has done.
void CXTHeaderCtrlEx::SetSortArrow(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    SyncSortIndicator();
}

void CXTHeaderCtrlEx::SyncSortIndicator()
{
    const Qt::SortOrder order = m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    // The platform's indicator is touched only when it differs, which spares its change signal.
    // The repaint below is needed regardless, since an installed look draws the arrow from
    // m_sortColumn.
    if (sortIndicatorSection() != m_sortColumn || sortIndicatorOrder() != order)
        setSortIndicator(m_sortColumn, order);
    viewport()->update();
}

void CXTHeaderCtrlEx::SetBoldFont()
{
    QFont bold = font();
    bold.setBold(true);
    // setFont leads to changeEvent, which widens the fixed columns for the bolder captions.
    setFont(bold);
}

void CXTHeaderCtrlEx::SetLook(std::unique_ptr<CXTPHeaderCtrlThemeContent> look)
{
    m_look = std::move(look);
    FitFixedCaptions();
    viewport()->update();
}

// Columns only grow here, never shrink. Room for the arrow is counted even for a column that is
// not sorted, so a later sort does not cover its caption.
void CXTHeaderCtrlEx::FitFixedCaptions()
{
    if (!m_look)
        return;
    const QFontMetrics metrics(font());
    bool grown = false;
    for (const int column : std::as_const(m_fixed)) {
        QString heading;
        // Skips fixed columns that were remembered before they exist.
        if (!GetColumnHeading(column, heading))
            continue;
        const int needed = metrics.horizontalAdvance(CXTPHeaderCtrlThemeContent::CaptionAlias(heading))
            + 2 * CXTPHeaderCtrlThemeContent::kSideMargin + CXTPHeaderCtrlThemeContent::kArrowRoom;
        if (sectionSize(column) < needed) {
            resizeSection(column, needed);
            grown = true;
        }
    }
    // The growth came out of the space of the other columns, so they have to share what is left.
    if (grown && m_fitting)
        FitColumns();
}

void CXTHeaderCtrlEx::changeEvent(QEvent* event)
{
    QHeaderView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitFixedCaptions();
        viewport()->update();
    }
}

void CXTHeaderCtrlEx::OnSectionClicked(int column)
{
    // The platform view has already flipped its own arrow on this click;
    // the list decides the direction from ours.
    SyncSortIndicator();
    emit HeadingClicked(column);
}

// Gives only the horizontal part, which the painting and the menu's check marks compare; the
// vertical bits are masked off. A model without an alignment of its own falls back to the header's
// default.
Qt::Alignment CXTHeaderCtrlEx::ColumnAlignment(int column) const
{
    if (!model())
        return Qt::AlignLeft;
    const QVariant value = model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    const Qt::Alignment alignment = value.isValid() ? Qt::Alignment(value.toInt()) : defaultAlignment();
    return alignment & Qt::AlignHorizontal_Mask;
}

void CXTHeaderCtrlEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Kept for OnHeadingMenuCommand, which finds its column from this point when a command
        // arrives. The menu is not modal, so that happens after this handler has returned.
        m_rightClickPoint = event->position().toPoint();
        if (sectionsClickable() && m_headingMenus) {
            ShowHeadingMenu(m_rightClickPoint);
            event->accept();
            return;
        }
    } else if (event->button() == Qt::LeftButton) {
        // Set for any left press on the row, not just one on a divider, because OnSectionResized
        // needs it before the first width change.
        m_dragging = true;
        if (sectionsClickable()) {
            m_pressed = logicalIndexAt(event->position().toPoint());
            viewport()->update();
        }
    }
    QHeaderView::mousePressEvent(event);
}

void CXTHeaderCtrlEx::mouseReleaseEvent(QMouseEvent* event)
{
    // Noted before the flag is cleared, so that DragEnded is sent only for a release that ends a
    // left press seen here.
    const bool dragged = event->button() == Qt::LeftButton && m_dragging;
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    if (m_pressed != -1) {
        m_pressed = -1;
        viewport()->update();
    }
    // The platform sends sectionClicked from its release handler, so HeadingClicked comes before
    // DragEnded, and IsDragging() is already false for both.
    QHeaderView::mouseReleaseEvent(event);
    if (dragged)
        emit DragEnded();
}

void CXTHeaderCtrlEx::ShowHeadingMenu(const QPoint& point)
{
    const int column = logicalIndexAt(point);
    // A click beyond the last heading hits no column and shows no menu.
    if (column < 0)
        return;
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose, false);
    // Triggering a checkable action flips its mark, but the menu is built anew at each right
    // click, so the marks set below show the present state.
    auto add = [this](QMenu* menu, const QString& text, int command) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, command] { OnHeadingMenuCommand(command); });
        return action;
    };
    QAction* ascending = add(m_menu, tr("Sort Ascending"), kSortAscending);
    QAction* descending = add(m_menu, tr("Sort Descending"), kSortDescending);
    m_menu->addSeparator();
    QMenu* alignment = m_menu->addMenu(tr("Alignment"));
    QAction* left = add(alignment, tr("Align Left"), kAlignLeft);
    QAction* center = add(alignment, tr("Align Center"), kAlignCenter);
    QAction* right = add(alignment, tr("Align Right"), kAlignRight);

    if (column == m_sortColumn)
        (m_sortAscending ? ascending : descending)->setChecked(true);
    if (qobject_cast<QAbstractItemView*>(parentWidget())) {
        const Qt::Alignment current = ColumnAlignment(column);
        if (current & Qt::AlignRight)
            right->setChecked(true);
        else if (current & Qt::AlignHCenter)
            center->setChecked(true);
        else
            left->setChecked(true);
    }
    // Sent after the standard entries are in place and before the menu opens, so the list's own
    // options come last and are seen at once.
    emit HeadingMenuShowing(m_menu);
    m_menu->popup(viewport()->mapToGlobal(point));
}

void CXTHeaderCtrlEx::OnHeadingMenuCommand(int command)
{
    const int column = logicalIndexAt(m_rightClickPoint);
    if (column < 0)
        return;
    switch (command) {
    case kSortAscending:
    case kSortDescending: {
        const bool ascending = command == kSortAscending;
        // The column already shows this direction, so no second sort is asked for.
        if (column == m_sortColumn && m_sortAscending == ascending)
            return;
        // The arrow is set before the signal, so a receiver that reads GetSortArrowColumn and
        // IsSortArrowAscending gets the new values.
        SetSortArrow(column, ascending);
        emit HeadingClicked(column);
        return;
    }
    case kAlignLeft:
    case kAlignCenter:
    case kAlignRight: {
        if (!model())
            return;
        const Qt::Alignment horizontal = command == kAlignLeft ? Qt::AlignLeft
            : command == kAlignCenter                          ? Qt::AlignHCenter
                                                               : Qt::AlignRight;
        const QVariant value = model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
        const Qt::Alignment old = value.isValid() ? Qt::Alignment(value.toInt()) : defaultAlignment();
        // Only the horizontal bits are replaced: Align Right turns left and vertically centered
        // into right and vertically centered.
        const Qt::Alignment changed = (old & ~Qt::AlignHorizontal_Mask) | horizontal;
        // Stored as an int, the form in which it is read back with toInt().
        model()->setHeaderData(column, Qt::Horizontal, int(changed), Qt::TextAlignmentRole);
        viewport()->update();
        if (auto* view = qobject_cast<QAbstractItemView*>(parentWidget()))
            view->viewport()->update();
        return;
    }
    default: return;
    }
}

void CXTHeaderCtrlEx::resizeEvent(QResizeEvent* event)
{
    // The platform updates its own geometry first; the fitting then starts from the new width.
    QHeaderView::resizeEvent(event);
    if (m_fitting)
        FitColumns();
}

void CXTHeaderCtrlEx::paintEvent(QPaintEvent* event)
{
    if (!m_look) {
        QHeaderView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QRect row = viewport()->rect();
    m_look->DrawBackground(painter, row);
    if (count() == 0)
        return;
    // Only the headings under the repainted area are drawn. visualIndexAt gives -1 past the last
    // heading: with four headings ending at 300 and a repaint from 250 to 500, last becomes 3.
    int first = visualIndexAt(event->rect().left());
    int last = visualIndexAt(event->rect().right());
    if (first < 0)
        first = 0;
    if (last < 0)
        last = count() - 1;
    for (int visual = first; visual <= last; ++visual) {
        const int column = logicalIndex(visual);
        if (column < 0 || isSectionHidden(column))
            continue;
        // The viewport position takes the scroll offset into account, so the frame follows the
        // list when it is scrolled sideways.
        const QRect item(sectionViewportPosition(column), 0, sectionSize(column), row.height());
        if (item.width() <= 0)
            continue;
        m_look->DrawItemFrame(painter, item, column == m_pressed);
        QString heading;
        GetColumnHeading(column, heading);
        const bool arrow = column == m_sortColumn;
        m_look->DrawItemText(painter, item, CXTPHeaderCtrlThemeContent::CaptionAlias(heading), ColumnAlignment(column),
                             font(), arrow);
        // The arrow goes on last, above the frame and the text, which was told through arrow that
        // one follows.
        if (arrow)
            m_look->DrawSortArrow(painter, item, m_sortAscending);
    }
}
