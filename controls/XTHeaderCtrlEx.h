#pragma once
#include "controls/XTPHeaderCtrlThemeContent.h"

#include <QHeaderView>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

#include <QMenu>

// The heading row of an extended list. It carries the list's settings section,
// keeps fixed columns and a minimum width, can share the list's width among the
// columns that are not fixed, shows the sort arrow, offers a heading menu for
// sorting and alignment, and writes the column layout ("Columns") of its
// section when the list goes away.
class CXTHeaderCtrlEx : public QHeaderView {
    Q_OBJECT
public:
    // Commands of the heading menu; each acts on the column under the last right click.
    enum ECommand {
        kSortAscending = 9325,
        kSortDescending = 9326,
        kAlignLeft = 9327,
        kAlignCenter = 9328,
        kAlignRight = 9329,
    };

    explicit CXTHeaderCtrlEx(QWidget* parent = nullptr);
    ~CXTHeaderCtrlEx() override;

    void SetSectionName(const QString& name) { m_sectionName = name; }
    const QString& GetSectionName() const { return m_sectionName; }

    // The real heading of a column (at most 255 characters); false outside the columns.
    bool GetColumnHeading(int column, QString& text) const;
    // The columns as a column spec: "Heading:wWidth" plus "f" when fixed, joined by ",".
    QString GetColumnLayout() const;
    // Writes the layout as "Columns" of the section; nothing when the section name is empty.
    void SaveColumnLayout() const;

    // Fixed columns keep their width: no dragging, and fitting leaves them alone.
    void ClearFixedColumns();
    void SetColumnFixed(int column);
    bool IsColumnFixed(int column) const { return m_fixed.contains(column); }
    // No column can be dragged narrower; fitting never gives a column this width or less.
    void SetMinColumnWidth(int width);
    int GetMinColumnWidth() const { return m_minWidth; }

    // With fitting on, the columns that are not fixed share the list's width
    // whenever it changes.
    void SetFitting(bool on);
    bool IsFitting() const { return m_fitting; }
    void FitColumns();
    // The widths fitting gives: header width less the scroll bar and the fixed
    // columns, shared by the others; nothing when the share would not exceed
    // the minimum width or every column is fixed.
    static std::optional<QList<int>> FittedWidths(int headerWidth, int scrollBarWidth, const QList<int>& widths,
                                                  const QSet<int>& fixed, int minWidth);

    // The sort arrow: column -1 shows none but keeps the direction, which a
    // later click on a heading uses.
    void SetSortArrow(int column, bool ascending);
    int GetSortArrowColumn() const { return m_sortColumn; }
    bool IsSortArrowAscending() const { return m_sortAscending; }

    void SetHeadingMenus(bool on) { m_headingMenus = on; }
    void SetBoldFont();
    // Installs a look; the header owns it. Null returns to the platform's look.
    void SetLook(std::unique_ptr<CXTPHeaderCtrlThemeContent> look);
    // With a look installed, fixed columns grow to show their whole caption and
    // the sort arrow beside it (the user cannot widen them himself).
    void FitFixedCaptions();

    // True while the user holds the mouse button down on the heading row (dragging a
    // divider or a heading).
    bool IsDragging() const { return m_dragging; }

    // The heading menu last shown (null before the first), for its owner's tests.
    QMenu* GetHeadingMenu() const { return m_menu; }
    // Runs a heading menu command for the column under the last right click.
    void OnHeadingMenuCommand(int command);

signals:
    // A heading was clicked, or the heading menu asked for a sort of that column.
    void HeadingClicked(int column);
    // The heading menu is about to show: the list may add options of its own.
    void HeadingMenuShowing(QMenu* menu);
    // The user let go of the mouse button on the heading row: a drag has ended.
    void DragEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnSectionClicked(int column);
    void OnSectionResized(int column, int oldSize, int newSize);
    void ShowHeadingMenu(const QPoint& point);
    void SyncSortIndicator();
    Qt::Alignment ColumnAlignment(int column) const;

    QString m_sectionName;
    QSet<int> m_fixed;
    int m_minWidth = 0;
    bool m_fitting = false;
    bool m_fittingNow = false;
    bool m_dragging = false;
    bool m_clamping = false;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_headingMenus = true;
    QPoint m_rightClickPoint;
    int m_pressed = -1;
    std::unique_ptr<CXTPHeaderCtrlThemeContent> m_look;
    QPointer<QMenu> m_menu;
};
