/*
 * Shows keyword groups as a map that can be panned, zoomed, clicked and exported. A draw passes
 * through three stages: the table is copied into a snapshot, a worker groups the copy and lays it
 * out, and the finished run is put into the scene on the GUI thread. Each draw has its own SRun:
 * m_running is the one awaited and m_shown the one on screen, so a newer request can drop an older
 * one while the old map stays usable. Clicks travel from the canvas as row or group indices and
 * leave the view as a keyword or a set of keywords. Exports draw the shown run again in a scene of
 * their own.
 */
#include "controls/KeywordMapView.h"

#include "controls/BackgroundExport.h"
#include "controls/GroupChoice.h"
#include "controls/GroupingSnapshot.h"
#include "controls/KeywordMapScene.h"
#include "controls/XTListCtrlEx.h"
#include "controls/XTTabCtrlEx.h"
#include "data/ExportTexts.h"
#include "data/GenericTableData.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <utility>

void CKeywordMapCanvas::Fit()
{
    if (scene())
        fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
}

// The zoom is exponential, so equal turns in and out cancel. A usual wheel notch of 120 gives
// 1.0015^120, about 1.2, and -120 gives about 0.84. A purely sideways turn has y = 0 and leaves
// the scale at 1.
void CKeywordMapCanvas::wheelEvent(QWheelEvent* event)
{
    const double factor = std::pow(1.0015, event->angleDelta().y());
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    scale(factor, factor);
}

void CKeywordMapCanvas::mousePressEvent(QMouseEvent* event)
{
    m_pressedAt = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void CKeywordMapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first so that the hand drag has ended before a signal is sent, whose
    // receiver may switch to another tab.
    QGraphicsView::mouseReleaseEvent(event);
    // A drag pans; only a click in place chooses.
    if (event->button() != Qt::LeftButton || (event->position().toPoint() - m_pressedAt).manhattanLength() > 4)
        return;
    // items() lists the topmost item first, so a label or dot wins over what lies beneath it.
    // Lines, the seed and the legend carry neither key and are passed over.
    for (QGraphicsItem* item : items(event->position().toPoint())) {
        if (item->data(CKeywordMapScene::kRowData).isValid()) {
            emit RowClicked(item->data(CKeywordMapScene::kRowData).toInt());
            return;
        }
        if (item->data(CKeywordMapScene::kGroupData).isValid()) {
            emit GroupClicked(item->data(CKeywordMapScene::kGroupData).toInt());
            return;
        }
    }
}

// One draw, from request to picture. The GUI thread fills in input, grouping, size and limit
// before the worker starts; the worker then writes groups, map.seed and layout, which are read
// here only after it has finished. Only cancel is touched from both sides while the worker runs,
// hence the atomic. After that the run is no longer changed, so an export can read it from another
// thread.
struct CKeywordMapView::SRun {
    std::shared_ptr<const SGroupingInput> input;
    SGroupingOptions grouping;
    SMapOptions map;
    std::shared_ptr<SGroupingResult> groups;
    SMapLayout layout;
    std::atomic<bool> cancel{false};
};

CKeywordMapView::CKeywordMapView(QWidget* parent) : QWidget(parent)
{
    m_branches = new QComboBox(this);
    // The order counts: GroupingOptions() takes index 0 as grouping by modifier and any other as
    // grouping by words. Redraw() reads the size box the same way, with index 0 as Count.
    m_branches->addItems({QStringLiteral("Modifier"), QStringLiteral("Groups")});
    m_size = new QComboBox(this);
    m_size->addItems({QStringLiteral("Count"), QStringLiteral("Strength")});
    m_limit = new QSpinBox(this);
    // The range has to come before the value: a spin box starts with a maximum of 99 and would cut
    // 500 down to that.
    m_limit->setRange(1, kMapMaxKeywords);
    m_limit->setValue(500);
    auto* fit = new QPushButton(QStringLiteral("Fit"), this);
    m_transparent = new QCheckBox(QStringLiteral("Transparent"), this);
    m_transparent->setToolTip(QStringLiteral("PNG exports without a background"));
    auto* exportButton = new QPushButton(QStringLiteral("Export"), this);
    auto* menu = new QMenu(exportButton);
    for (const int scale : {1, 2, 4})
        menu->addAction(QStringLiteral("PNG %1x...").arg(scale), this, [this, scale] { AskAndExport(scale); });
    // Scale 0 stands for SVG all the way through AskAndExport() and StartExport(); the PNG scales
    // start at 1.
    menu->addAction(QStringLiteral("SVG..."), this, [this] { AskAndExport(0); });
    exportButton->setMenu(menu);
    m_status = new QLabel(this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Branches:"), this));
    controls->addWidget(m_branches);
    controls->addWidget(new QLabel(QStringLiteral("Node size:"), this));
    controls->addWidget(m_size);
    controls->addWidget(new QLabel(QStringLiteral("Keywords:"), this));
    controls->addWidget(m_limit);
    controls->addWidget(m_status, 1);
    controls->addWidget(fit);
    controls->addWidget(m_transparent);
    controls->addWidget(exportButton);

    m_snapshot = new CGroupingSnapshot(this);
    m_scene = new CKeywordMapScene(this);
    m_canvas = new CKeywordMapCanvas(m_scene, this);
    m_canvas->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    m_canvas->setDragMode(QGraphicsView::ScrollHandDrag);
    // White belongs to the view and not to the scene, so it has no part in what an export renders.
    m_canvas->setBackgroundBrush(Qt::white);
    // The map's items set their pens and brushes themselves.
    m_canvas->setOptimizationFlags(QGraphicsView::DontSavePainterState);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(controls);
    layout->addWidget(m_canvas, 1);

    connect(fit, &QPushButton::clicked, m_canvas, &CKeywordMapCanvas::Fit);
    connect(m_branches, &QComboBox::currentIndexChanged, this, &CKeywordMapView::Redraw);
    connect(m_size, &QComboBox::currentIndexChanged, this, &CKeywordMapView::Redraw);
    // editingFinished rather than valueChanged: typing 250 draws once, not for 2, 25 and 250 in
    // turn.
    connect(m_limit, &QSpinBox::editingFinished, this, &CKeywordMapView::Redraw);
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &CKeywordMapView::OnFinished);
    // The row is an index into the input the scene was drawn from, so it is looked up there and
    // not in a run still under way, whose rows may differ.
    connect(m_canvas, &CKeywordMapCanvas::RowClicked, this, [this](int row) {
        if (const SGroupingInput* input = m_scene->Input(); input && row >= 0 && row < int(input->rows.size()))
            emit KeywordChosen(input->rows[std::size_t(row)].keyword.TextValue());
    });
    m_choice = new CGroupChoice(this);
    connect(m_choice, &CGroupChoice::Chosen, this, &CKeywordMapView::BranchChosen);
    connect(m_canvas, &CKeywordMapCanvas::GroupClicked, this, [this](int group) {
        // Nothing is shown before the first draw has finished. The index belongs to m_shown, which
        // OnFinished() replaces together with the scene.
        if (!m_shown || group < 0 || group >= int(m_shown->groups->groups.size()))
            return;
        m_choice->Choose(m_shown->input, m_shown->groups, std::size_t(group));
    });
    m_exports = new CBackgroundExport(this, QStringLiteral("Export Map"));
    connect(m_exports, &CBackgroundExport::Ended, this, [this](const QString&, const QString& problem) {
        if (problem.isEmpty())
            return;
        // Not modal to the program: the window goes on while the message shows.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Export Map"), problem, QMessageBox::Ok, this);
        // open() returns at once, so the box has to delete itself when it is closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

CKeywordMapView::~CKeywordMapView()
{
    // An export under way is called off here, before the view it reports to goes.
    m_exports->disconnect(this);
    m_exports->Finish();
    if (m_running)
        m_running->cancel = true;
    // The flag reaches only GroupKeywords(). A worker already in LayoutMap() runs to its end, and
    // closing the view waits for it.
    m_watcher.waitForFinished();
}

CKeywordMapView* CKeywordMapView::AddToTabs(CXTTabCtrlEx* tabs, CXTListCtrlEx* list, const CGenericTableData* table,
                                            std::function<SGroupingOptions()> options)
{
    auto* view = new CKeywordMapView(tabs);
    view->SetTable(table, std::move(options));
    tabs->AddTab(QStringLiteral("Map"), view, 0, -1);
    connect(view, &CKeywordMapView::BranchChosen, list,
            [list](std::shared_ptr<const QSet<QString>> keywords) { list->ShowOnlyKeywords(std::move(keywords)); });
    connect(view, &CKeywordMapView::KeywordChosen, list, [tabs, list](const QString& keyword) {
        // A keyword outside the group the list is narrowed to is shown all the same.
        if (!list->SelectKeyword(keyword) && list->Filter().Keywords()) {
            // The filter is lifted only after the first try has failed, so a keyword inside the
            // chosen group leaves the list narrowed.
            list->ShowOnlyKeywords(nullptr);
            list->SelectKeyword(keyword);
        }
        tabs->setCurrentWidget(list);
    });
    return view;
}

// Only stores the two; the drawing comes with the next showEvent() or Redraw(). The table is held
// by bare pointer and read again at each draw, so it must outlive its use here or be replaced by
// another call.
void CKeywordMapView::SetTable(const CGenericTableData* table, std::function<SGroupingOptions()> options)
{
    m_table = table;
    m_options = std::move(options);
}

void CKeywordMapView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A hidden tab does no work for a changed table or changed options; the check on showing
    // catches up. Node size and keyword limit are not among the grouping options, but their
    // controls call Redraw() directly.
    if (m_table && !m_snapshot->IsCurrent(m_table, GroupingOptions()))
        Redraw();
}

// The source's options with the grouping kind replaced by the choice in the box. Both the check in
// showEvent() and Redraw() use this, so like is compared with like.
SGroupingOptions CKeywordMapView::GroupingOptions() const
{
    SGroupingOptions options = m_options ? m_options() : SGroupingOptions();
    options.by = m_branches->currentIndex() == 0 ? EGroupBy::kModifier : EGroupBy::kWords;
    return options;
}

// Starts a new draw and gives up the one under way. The old map stays on screen and can be clicked
// until OnFinished() swaps it.
void CKeywordMapView::Redraw()
{
    if (!m_table)
        return;
    if (m_running)
        m_running->cancel = true;
    auto run = std::make_shared<SRun>();
    run->grouping = GroupingOptions();
    run->map.size = m_size->currentIndex() == 0 ? EMapNodeSize::kCount : EMapNodeSize::kStrength;
    run->map.limit = m_limit->value();
    ReleaseOnWorker(std::exchange(m_running, run));
    m_status->setText(QStringLiteral("Drawing the map of %1 keywords...").arg(m_table->GetRowCount()));
    m_snapshot->Start(m_table, run->grouping, [this, run](std::shared_ptr<const SGroupingInput> input) {
        // The copy may arrive after another Redraw() has put its own run in m_running; this one is
        // then dropped before any grouping starts.
        if (m_running != run)
            return;
        run->input = std::move(input);
        // The worker captures the run and not the view, so it touches no widget, and a run given
        // up keeps its data alive until its worker returns. Setting the new future also makes the
        // watcher let go of the earlier one.
        m_watcher.setFuture(QtConcurrent::run([run] {
            run->groups = std::make_shared<SGroupingResult>(GroupKeywords(*run->input, run->grouping, {}, &run->cancel));
            if (run->groups->cancelled)
                return;
            // The seed comes from the grouping's result and has to be set before the layout, which
            // is given run->map; SetMap() later draws the same text.
            run->map.seed = run->groups->seed;
            run->layout = LayoutMap(*run->input, *run->groups, run->map, CKeywordMapScene::Measure());
        }));
    });
}

void CKeywordMapView::OnFinished()
{
    const std::shared_ptr<SRun> run = m_running;
    // An older worker can end while the newest run still waits for its copy of the table. That run
    // then has no groups yet, and the signal is ignored.
    if (!run || !run->groups || run->groups->cancelled || run->cancel)
        return;
    ReleaseOnWorker(std::exchange(m_running, nullptr));
    // m_shown and the scene change in the same call, with no return to the event loop between
    // them, so the indices stored in the items fit the run that clicks and exports use.
    ReleaseOnWorker(std::exchange(m_shown, run));
    m_scene->SetMap(run->input, run->groups, run->layout, run->map);
    m_status->setText(run->layout.leftOut > 0 ? QStringLiteral("%1 keywords shown, %2 left out")
                                                    .arg(run->layout.nodes.size())
                                                    .arg(run->layout.leftOut)
                                              : QStringLiteral("%1 keywords").arg(run->layout.nodes.size()));
    // Comes after SetMap(), which sets the scene's rectangle. Each redraw thus drops the user's
    // zoom and position.
    m_canvas->Fit();
    emit Redrawn();
}

namespace {
// The entries of the export dialogs' folders: "txt" and "csv" are the lists' own.
QString MapFolderEntry(const QString& extension)
{
    return QStringLiteral("map ") + extension;
}
}

// The remembered folder may have been removed since, so it must still exist; next come the
// documents folder and then the home folder. With a file name of "tea" from the seed the result
// ends in "tea map.png", and with an empty one in "map.png".
QString CKeywordMapView::MapSavePath(const QString& seed, const QString& extension)
{
    QString folder = GetProfileString(QString::fromLatin1(Settings::kFilePathSection), MapFolderEntry(extension));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    const QString name = FileNameOfSeed(seed);
    return QDir(folder).filePath((name.isEmpty() ? QStringLiteral("map") : name + QStringLiteral(" map"))
                                 + QLatin1Char('.') + extension);
}

// Keeps the folder alone, separately for each extension: "/home/pics/tea map.svg" stores
// "/home/pics" under "map svg".
void CKeywordMapView::RememberMapFolder(const QString& path, const QString& extension)
{
    WriteProfileString(QString::fromLatin1(Settings::kFilePathSection), MapFolderEntry(extension),
                       QFileInfo(path).absolutePath());
}

QString CKeywordMapView::AskMapFileName(const QString& extension, const QString& filter)
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Map"),
                                                      MapSavePath(GroupingOptions().seed, extension), filter);
    if (!path.isEmpty())
        RememberMapFolder(path, extension);
    return path;
}

void CKeywordMapView::AskAndExport(int scale)
{
    const bool svg = scale == 0;
    const QString path = AskMapFileName(svg ? QStringLiteral("svg") : QStringLiteral("png"),
                                        svg ? QStringLiteral("SVG images (*.svg)") : QStringLiteral("PNG images (*.png)"));
    if (!path.isEmpty())
        StartExport(path, scale, m_transparent->isChecked());
}

bool CKeywordMapView::IsChoosing() const
{
    return m_choice->IsChoosing();
}

void CKeywordMapView::StartExport(const QString& path, int scale, bool transparent)
{
    // This reference keeps the map as it was when the export began, even if a redraw replaces
    // m_shown meanwhile.
    const std::shared_ptr<const SRun> shown = m_shown;
    if (!shown) {
        // Sent through the same signal as a real export's end, so the message box and other
        // listeners need no second path.
        emit m_exports->Ended(path, QStringLiteral("There is no map to export."), false);
        return;
    }
    // Made here, since a scene makes itself known to the application; it is then handed
    // to the export's thread, which alone fills and draws it, and comes back here to go.
    auto* scene = new CKeywordMapScene;
    // No index: its upkeep is queued to the scene's thread, which runs no event loop.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_exports->Start(
        path, CBackgroundExport::kUnknownLength,
        [scene, shown, scale, transparent](QIODevice& out, CBackgroundExport::SProgress& progress, QString& problem) {
            scene->SetMap(shown->input, shown->groups, shown->layout, shown->map);
            bool written = false;
            // The flag is read here once, after the scene is filled; written stays false, so an
            // export called off does not count as done.
            if (progress.cancel) {
            } else if (scale == 0) {
                // The SVG is built whole in memory and then written, and a short write counts as a
                // failure.
                const QByteArray bytes = MapSvgBytes(*scene);
                written = out.write(bytes) == bytes.size();
            } else {
                bool drawn = true;
                written = WriteMapPng(*scene, scale, transparent, out, &drawn);
                // Tells a picture that could not be made from a file that could not be written; in
                // the second case problem is left as it was.
                if (!drawn)
                    problem = MapPngProblem(scale);
            }
            // The items are deleted on the thread that made them, before the scene is handed back.
            scene->clear();
            return written;
        },
        scene);
}
