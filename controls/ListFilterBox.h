#pragma once
#include <QLineEdit>
#include <QPointer>

class CXTListCtrlEx;

// The filter box over a keyword list: its text becomes the list's filter. An
// expression that does not compile is marked in the box (its tip says why) and
// filters nothing. Keystrokes that arrive while a big list is being filtered
// are taken together, so typing stays responsive.
class CListFilterBox : public QLineEdit {
    Q_OBJECT
public:
    explicit CListFilterBox(CXTListCtrlEx* list, QWidget* parent = nullptr);

    CXTListCtrlEx* List() const { return m_list; }
    // Gives the list the box's text as its filter now.
    void ApplyFilter();
    // "This run": besides the text, only the rows the latest run found.
    void SetLatestRunOnly(bool latestRunOnly);
    bool LatestRunOnly() const { return m_latestRunOnly; }
    // True while the box holds an expression that does not compile.
    bool ShowsInvalidExpression() const { return m_invalid; }

signals:
    // The list shows the rows of the box's current text.
    void FilterApplied();

private:
    void OnTextChanged();

    QPointer<CXTListCtrlEx> m_list;
    bool m_applyPending = false;
    bool m_invalid = false;
    bool m_latestRunOnly = false;
};
