#pragma once
#include "controls/XTListCtrlEx.h"

// The results list: the results table with "#" as the row number, an "x" for
// each position in a source's column ("Google", "Bing", "DuckDuckGo"...), and
// keywords cut to 255 characters.
// "#" sorts by the order of the latest merge ("SID"); column 10, which is no
// column of the list, sorts by "Strength" (the "Sort" command) while the list has no column 10.
class CXTKwListCtrl : public CXTListCtrlEx {
    Q_OBJECT
public:
    static constexpr int kStrengthSortColumn = 10;

    explicit CXTKwListCtrl(QWidget* parent = nullptr);

    void SortByColumn(int column, bool ascending) override;

    // "Show Positions" of the heading menu: the sources' columns show the
    // positions instead of "x". Off at first; kept in the list's section.
    bool ShowsPositions() const { return m_showPositions; }
    void SetShowPositions(bool show);
    void OnHeaderAttached() override;

    // The colours both keyword lists start with, taken from the system's
    // window and menu colours; the main window writes them to a new user's
    // sections (SaveColors before AttachTable does that).
    static SRowColors InitialOddRowColors();
    static SRowColors InitialEvenRowColors();
    static SRowColors InitialSpecialRowColors();

protected:
    QString GetCellText(int row, int column) const override;
    // The sources' positions, "Count", "Sources" and "Strength".
    bool IsNumberColumn(int column) const override;

private:
    void AddHeadingMenuOptions(QMenu* menu);

    bool m_showPositions = false;
};
