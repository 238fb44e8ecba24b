/*
 * Shows the keyword table as a tree of groups and keeps the window responsive while they are made.
 * Showing the tab or changing a control starts a run: the table is copied into a snapshot, a
 * worker groups the copy, and the finished result goes to the model on the window thread. A newer
 * run calls off the one before it, and m_running tells which run still counts. Picking a group
 * passes its keywords on through the choice object, and an export works from the same shared,
 * unchanging data as the tree.
 */
#include "controls/KeywordGroupsView.h"

#include "controls/BackgroundExport.h"
#include "controls/GroupChoice.h"
#include "controls/GroupingSnapshot.h"
#include "controls/KeywordGroupsModel.h"
#include "controls/XTListCtrlEx.h"
#include "controls/XTTabCtrlEx.h"
#include "data/GenericTableData.h"
#include "insight/KeywordGroupsText.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// One grouping on its way: what it groups, how far it is, and a way to call it off.
struct CKeywordGroupsView::SRun {
    std::shared_ptr<const SGroupingInput> input;
    SGroupingOptions options;
    // Stays null until the worker has finished grouping, which is how OnFinished recognises a run
    // that is still being copied.
    std::shared_ptr<SGroupingResult> result;
    // Set on the window thread while the worker runs, hence atomic; percent goes the other way,
    // written by the worker and read by the progress timer.
    std::atomic<bool> cancel{false};
    std::atomic<int> percent{0};
};

CKeywordGroupsView::CKeywordGroupsView(QWidget* parent) : QWidget(parent)
{
    m_mode = new QComboBox(this);
    m_mode->addItem(QStringLiteral("Words"));
    m_mode->addItem(QStringLiteral("Modifier"));
    m_minSize = new QSpinBox(this);
    m_minSize->setRange(1, 1000000);
    m_minSize->setValue(3);
    m_nameWords = new QSpinBox(this);
    m_nameWords->setRange(1, 3);
    m_nameWords->setValue(1);
    m_showAll = new QPushButton(QStringLiteral("Show All Keywords"), this);
    m_showAll->setToolTip(QStringLiteral("Show every keyword in the Analyzer list again"));
    m_export = new QPushButton(QStringLiteral("Export"), this);
    auto* exportMenu = new QMenu(m_export);
    const auto exportAs = [this](bool json) {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export Groups"), QString(),
            json ? QStringLiteral("JSON files (*.json)") : QStringLiteral("CSV files (*.csv)"));
        if (!path.isEmpty())
            StartExport(path, json);
    };
    exportMenu->addAction(QStringLiteral("Groups To CSV File"), this, [exportAs] { exportAs(false); });
    exportMenu->addAction(QStringLiteral("Groups To JSON File"), this, [exportAs] { exportAs(true); });
    m_export->setMenu(exportMenu);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(160);
    m_progress->hide();
    m_summary = new QLabel(this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Group by:"), this));
    controls->addWidget(m_mode);
    controls->addWidget(new QLabel(QStringLiteral("Minimum size:"), this));
    controls->addWidget(m_minSize);
    controls->addWidget(new QLabel(QStringLiteral("Name length (words):"), this));
    controls->addWidget(m_nameWords);
    controls->addWidget(m_progress);
    controls->addWidget(m_summary, 1);
    controls->addWidget(m_showAll);
    controls->addWidget(m_export);

    m_tree = new QTreeView(this);
    m_model = new CKeywordGroupsModel(this);
    m_tree->setModel(m_model);
    m_tree->setSortingEnabled(true);
    m_tree->setUniformRowHeights(true);
    // Section -1 means no column is sorted, so the groups keep the order they were made in until a
    // header is clicked.
    m_tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_tree->header()->setStretchLastSection(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(controls);
    layout->addWidget(m_tree, 1);

    // The signals are connected after the items and starting values are set, so filling the
    // controls does not call Regroup on a half-built view.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] {
        // The minimum size and the names belong to the words mode.
        const bool words = m_mode->currentIndex() == 0;
        m_minSize->setEnabled(words);
        m_nameWords->setEnabled(words);
        Regroup();
    });
    connect(m_minSize, &QSpinBox::valueChanged, this, &CKeywordGroupsView::Regroup);
    connect(m_nameWords, &QSpinBox::valueChanged, this, &CKeywordGroupsView::Regroup);
    m_choice = new CGroupChoice(this);
    connect(m_choice, &CGroupChoice::Chosen, this, &CKeywordGroupsView::GroupChosen);
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        // The current index has to go as well as the selection: otherwise a click on the same
        // group would not change the current row, and the group would not be chosen again.
        m_tree->selectionModel()->clearCurrentIndex();
        m_tree->clearSelection();
        m_choice->Clear();
    });
    m_exports = new CBackgroundExport(this, QStringLiteral("Export Groups"));
    connect(m_exports, &CBackgroundExport::Ended, this, [this](const QString&, const QString& problem) {
        if (problem.isEmpty())
            return;
        // Not modal to the program: the window goes on while the message shows.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Export Groups"), problem, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    // The tree gets a new selection model with setModel, so this connection has to come after it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &CKeywordGroupsView::OnCurrentChanged);
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &CKeywordGroupsView::OnFinished);
    m_snapshot = new CGroupingSnapshot(this);
    m_progressTimer.setInterval(100);
    // The bar is polled ten times a second instead of being updated by the worker, which must not
    // touch widgets.
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_running)
            m_progress->setValue(m_running->percent);
    });
}

CKeywordGroupsView::~CKeywordGroupsView()
{
    // An export under way is called off here, before the view it reports to goes.
    m_exports->disconnect(this);
    m_exports->Finish();
    // The flag is raised before the wait so that the grouping can stop early instead of holding up
    // the closing window until it is complete.
    if (m_running)
        m_running->cancel = true;
    m_watcher.waitForFinished();
}

CKeywordGroupsView* CKeywordGroupsView::AddToTabs(CXTTabCtrlEx* tabs, CXTListCtrlEx* list,
                                                  const CGenericTableData* table,
                                                  std::function<SGroupingOptions()> options)
{
    auto* view = new CKeywordGroupsView(tabs);
    view->SetTable(table, std::move(options));
    // The Analyzer list's picture: the groups are a view of its rows.
    tabs->AddTab(QStringLiteral("Groups"), view, 0, -1);
    // With the list as context object, the connection ends when either the view or the list is
    // destroyed.
    connect(view, &CKeywordGroupsView::GroupChosen, list,
            [list](std::shared_ptr<const QSet<QString>> keywords) { list->ShowOnlyKeywords(std::move(keywords)); });
    return view;
}

// Stores the table and the options callback without grouping anything; the work starts when the
// view is shown or a control changes. The table is kept as a plain pointer, so it must outlive its
// use here.
void CKeywordGroupsView::SetTable(const CGenericTableData* table, std::function<SGroupingOptions()> options)
{
    m_table = table;
    m_options = std::move(options);
}

void CKeywordGroupsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back to the tab costs no new grouping as long as the snapshot still matches the table
    // and the options.
    if (m_table && !m_snapshot->IsCurrent(m_table, Options()))
        Regroup();
}

// The callback supplies the base options, and the three values with a control in this view
// overwrite whatever it set for them.
SGroupingOptions CKeywordGroupsView::Options() const
{
    SGroupingOptions options = m_options ? m_options() : SGroupingOptions();
    options.by = m_mode->currentIndex() == 0 ? EGroupBy::kWords : EGroupBy::kModifier;
    options.minSize = m_minSize->value();
    options.nameWords = m_nameWords->value();
    return options;
}

void CKeywordGroupsView::Regroup()
{
    if (!m_table)
        return;
    // Must happen before m_running is replaced below, as the old run could not be reached through
    // it afterwards.
    if (m_running)
        m_running->cancel = true;
    auto run = std::make_shared<SRun>();
    run->options = Options();
    ReleaseOnWorker(std::exchange(m_running, run));
    m_progress->setValue(0);
    m_progress->show();
    m_summary->setText(QStringLiteral("Grouping %1 keywords...").arg(m_table->GetRowCount()));
    m_progressTimer.start();
    // The copy shares the keywords' texts and is taken a slice at a time; the table may change meanwhile.
    m_snapshot->Start(m_table, run->options, [this, run](std::shared_ptr<const SGroupingInput> input) {
        // A newer Regroup may have started while the rows were being copied; this copy is then
        // dropped. Comparing pointers is enough, because the callback keeps its run alive and so
        // its address cannot be reused by a later one.
        if (m_running != run)
            return;
        run->input = std::move(input);
        // A previous run still going was called off; the watcher now follows this one only.
        m_watcher.setFuture(QtConcurrent::run([run] {
            // The task holds its own share of the run, so the input, the flag and the percentage
            // stay valid even after m_running has moved on.
            run->result = std::make_shared<SGroupingResult>(GroupKeywords(
                *run->input, run->options, [&](int percent) { run->percent = percent; }, &run->cancel));
        }));
    });
}

void CKeywordGroupsView::OnFinished()
{
    const std::shared_ptr<SRun> run = m_running;
    // An older run can end while the current one is still being copied; the current one then has
    // no result yet, and the progress display is left to it.
    if (!run || !run->result || run->result->cancelled)
        return;
    ReleaseOnWorker(std::exchange(m_running, nullptr));
    m_progressTimer.stop();
    m_progress->hide();
    m_model->SetGroups(run->input, run->result);
    // SetGroups put the groups back in the order they were made, so the sorting the header shows
    // is applied again.
    const int sortColumn = m_tree->header()->sortIndicatorSection();
    if (sortColumn >= 0)
        m_model->sort(sortColumn, m_tree->header()->sortIndicatorOrder());
    // Leaves "other" out of the count, relying on it being the last group: 13 groups ending in
    // "other" are reported as 12. The test for an empty result comes first because back() needs an
    // element.
    const std::size_t groups = run->result->groups.size()
        - (run->result->groups.empty() || !run->result->groups.back().isOther ? 0 : 1);
    m_summary->setText(QStringLiteral("%1 groups of %2 keywords").arg(groups).arg(run->input->rows.size()));
    m_tree->resizeColumnToContents(0);
    emit Regrouped();
}

void CKeywordGroupsView::OnCurrentChanged()
{
    const SKeywordGroup* group = m_model->GroupAt(m_tree->currentIndex());
    if (!group)
        return;
    // GroupAt returns a pointer into the groups vector, so subtracting its start gives the group's
    // index. A keyword row chooses the group it belongs to.
    m_choice->Choose(m_model->SharedInput(), m_model->SharedGroups(),
                     std::size_t(group - m_model->Groups()->groups.data()));
}

bool CKeywordGroupsView::IsChoosing() const
{
    return m_choice->IsChoosing();
}

// The export holds its own shares of the input and the groups, so a regrouping meanwhile does not
// change what is written. With nothing to export, the problem is reported through the same Ended
// signal as a failed export and so reaches the same message box.
void CKeywordGroupsView::StartExport(const QString& path, bool json)
{
    const std::shared_ptr<const SGroupingInput> input = m_model->SharedInput();
    const std::shared_ptr<const SGroupingResult> groups = m_model->SharedGroups();
    if (!input || !groups) {
        emit m_exports->Ended(path, QStringLiteral("There are no groups to export."), false);
        return;
    }
    // The total the progress is measured against: groups of 40, 25 and 10 keywords make 75.
    std::size_t keywords = 0;
    for (const SKeywordGroup& group : groups->groups)
        keywords += group.rows.size();
    m_exports->Start(path, qsizetype(keywords),
                     [input, groups, json](QIODevice& out, CBackgroundExport::SProgress& progress, QString&) {
                         const GroupsTextSink sink = [&](const QString& piece, qsizetype done) {
                             const QByteArray bytes = piece.toUtf8();
                             // Returning false tells the writer to stop. The written count is
                             // compared with the UTF-8 bytes, not the text's length, since "é" is
                             // one character but two bytes; a short write or -1 counts as a
                             // failure.
                             if (progress.cancel || out.write(bytes) != bytes.size())
                                 return false;
                             progress.done = done;
                             return true;
                         };
                         return json ? GroupsJsonPieces(*input, *groups, sink) : GroupsCsvPieces(*input, *groups, sink);
                     });
}
