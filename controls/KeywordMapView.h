#pragma once
#include "insight/MapLayout.h"

#include <QFutureWatcher>
#include <QGraphicsView>
#include <QSet>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class CBackgroundExport;
class CGenericTableData;
class CGroupChoice;
class CGroupingSnapshot;
class CKeywordMapScene;
class CXTListCtrlEx;
class CXTTabCtrlEx;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The map's view: the wheel zooms, a drag pans, a click on a keyword or branch is reported.
class CKeywordMapCanvas : public QGraphicsView {
    Q_OBJECT
public:
    using QGraphicsView::QGraphicsView;
    void Fit();

signals:
    void RowClicked(int row);
    void GroupClicked(int group);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_pressedAt;
};

// The "Map" tab: the seed's wheel of branches and keywords. Grouping and layout run on
// a worker over a copy of the table; the scene is drawn when they are done.
class CKeywordMapView : public QWidget {
    Q_OBJECT
public:
    explicit CKeywordMapView(QWidget* parent = nullptr);
    ~CKeywordMapView() override;

    // Appends a "Map" tab over table to tabs: a keyword click selects its row in list, a
    // branch click filters list to the branch.
    static CKeywordMapView* AddToTabs(CXTTabCtrlEx* tabs, CXTListCtrlEx* list, const CGenericTableData* table,
                                      std::function<SGroupingOptions()> options);
    void SetTable(const CGenericTableData* table, std::function<SGroupingOptions()> options);
    // Draws the map again now (the tab does so when it is shown after the table or the
    // grouping settings changed).
    void Redraw();
    bool IsDrawing() const { return m_running != nullptr; }
    // Writes the map on show as a PNG at scale 1, 2 or 4 (scale 0: an SVG) on a thread
    // of its own, drawn there from the same layout, through the safe write path; a
    // problem shows when it has ended (Exports() tells the end).
    void StartExport(const QString& path, int scale, bool transparent);
    CBackgroundExport* Exports() const { return m_exports; }
    // The keywords of the branch clicked are still being gathered.
    bool IsChoosing() const;

    CKeywordMapScene* Scene() const { return m_scene; }
    CGroupingSnapshot* Snapshot() const { return m_snapshot; }
    CKeywordMapCanvas* Canvas() const { return m_canvas; }
    QComboBox* BranchBox() const { return m_branches; }
    QComboBox* SizeBox() const { return m_size; }
    QSpinBox* LimitBox() const { return m_limit; }

    // Where the save dialog of a map export opens: the folder last used for the kind of file
    // (extension "png" or "svg"; at first the user's documents), proposing "<seed> map.<extension>".
    static QString MapSavePath(const QString& seed, const QString& extension);
    // A map was saved at path: its folder is the one the next export of the kind opens in.
    static void RememberMapFolder(const QString& path, const QString& extension);

signals:
    void KeywordChosen(const QString& keyword);
    void BranchChosen(std::shared_ptr<const QSet<QString>> keywords);
    void Redrawn();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SRun;
    void OnFinished();
    SGroupingOptions GroupingOptions() const;
    void AskAndExport(int scale);
    QString AskMapFileName(const QString& extension, const QString& filter);

    const CGenericTableData* m_table = nullptr;
    CGroupingSnapshot* m_snapshot;
    std::function<SGroupingOptions()> m_options;
    QComboBox* m_branches;
    QComboBox* m_size;
    QSpinBox* m_limit;
    QCheckBox* m_transparent;
    QLabel* m_status;
    CKeywordMapCanvas* m_canvas;
    CKeywordMapScene* m_scene;
    std::shared_ptr<SRun> m_running;
    std::shared_ptr<const SRun> m_shown;   // the run the scene was drawn from
    CGroupChoice* m_choice;
    CBackgroundExport* m_exports;
    QFutureWatcher<void> m_watcher;
};
