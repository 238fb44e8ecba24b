#pragma once
#include "insight/KeywordGroups.h"

#include <QFutureWatcher>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class CBackgroundExport;
class CGenericTableData;
class CGroupChoice;
class CGroupingSnapshot;
class CKeywordGroupsModel;
class CXTListCtrlEx;
class CXTTabCtrlEx;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeView;

// The "Groups" tab: the results sorted into keyword groups, by modifier or by
// the words they share. Grouping runs on a worker over a copy of the table's
// keywords and figures; the tree takes the result in one step when it is done.
class CKeywordGroupsView : public QWidget {
    Q_OBJECT
public:
    explicit CKeywordGroupsView(QWidget* parent = nullptr);
    ~CKeywordGroupsView() override;

    // Appends a "Groups" tab over table to tabs; choosing a group there filters list to it.
    static CKeywordGroupsView* AddToTabs(CXTTabCtrlEx* tabs, CXTListCtrlEx* list, const CGenericTableData* table,
                                         std::function<SGroupingOptions()> options);

    // The table to group, and where the language's seed, stop words and modifier
    // sets come from (the controls above the tree fill in the rest).
    void SetTable(const CGenericTableData* table, std::function<SGroupingOptions()> options);
    // Groups the table again now (the tab does so when it is shown after the table or the
    // grouping settings changed).
    void Regroup();
    bool IsGrouping() const { return m_running != nullptr; }

    // Writes the groups as CSV (UTF-8) or JSON on a thread of its own through the safe
    // write path, with its progress from many lines on; a problem shows when it has ended
    // (Exports() tells the end).
    void StartExport(const QString& path, bool json);
    CBackgroundExport* Exports() const { return m_exports; }
    // The keywords of the group chosen are still being gathered.
    bool IsChoosing() const;

    CKeywordGroupsModel* Model() const { return m_model; }
    CGroupingSnapshot* Snapshot() const { return m_snapshot; }
    QTreeView* Tree() const { return m_tree; }
    QComboBox* ModeBox() const { return m_mode; }
    QSpinBox* MinSizeBox() const { return m_minSize; }
    QSpinBox* NameWordsBox() const { return m_nameWords; }
    QPushButton* ShowAllButton() const { return m_showAll; }

signals:
    // The keywords of the group chosen in the tree; null when the choice is taken back.
    void GroupChosen(std::shared_ptr<const QSet<QString>> keywords);
    // A grouping has been taken into the tree.
    void Regrouped();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SRun;
    void OnFinished();
    void OnCurrentChanged();
    SGroupingOptions Options() const;

    const CGenericTableData* m_table = nullptr;
    std::function<SGroupingOptions()> m_options;
    QComboBox* m_mode;
    QSpinBox* m_minSize;
    QSpinBox* m_nameWords;
    QPushButton* m_showAll;
    QPushButton* m_export;
    QProgressBar* m_progress;
    QLabel* m_summary;
    QTreeView* m_tree;
    CKeywordGroupsModel* m_model;
    std::shared_ptr<SRun> m_running;
    CGroupingSnapshot* m_snapshot;
    QFutureWatcher<void> m_watcher;
    QTimer m_progressTimer;   // shows the worker's progress while it groups
    CGroupChoice* m_choice;
    CBackgroundExport* m_exports;
};
