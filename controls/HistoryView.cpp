/*
 * Shows the past runs of a history database in a table, with the rows of a run or the comparison
 * of two runs below it and a chart of one keyword's positions. Every choice of the user becomes a
 * piece of work passed to Read, which opens the database on a worker and returns an SRead. OnRead
 * takes that on the window thread, fills the part its kind names, emits Shown and starts the work
 * that waited. Widgets and models are touched only on the window thread. m_timelineRun remembers
 * which run the keywords' timelines are read for.
 */
#include "controls/HistoryView.h"

#include "controls/XTTabCtrlEx.h"
#include "text/ControlCharacters.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// The order must match both the header labels set in the constructor and the items OnRead builds
// for a run. kRunColumns is the number of columns and has to stay last.
enum ERunColumn { kDate, kSeed, kLocale, kSources, kFound, kNew, kLost, kEnded, kStatus, kRunColumns };

// Keeps the value's own type, so a number stays a number in the model. The caller passes the item
// on to a model, which then owns it.
QStandardItem* Item(const QVariant& value)
{
    auto* item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    item->setEditable(false);
    return item;
}

// A keyword shown with its control characters escaped, keeping the text as stored for its timeline.
QStandardItem* KeywordItem(const QString& keyword)
{
    QStandardItem* item = Item(EscapeControls(keyword));
    item->setData(keyword, Qt::UserRole);
    return item;
}

// An invalid value leaves the cell blank, which tells an unknown count or position from a 0.
QVariant Optional(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// When the run ended: the time, with the date when that is another day than its start; empty
// while it runs or when it was cut short.
QString EndedText(const SRunRecord& run)
{
    if (!run.endedMs)
        return QString();
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(run.startedMs);
    const QDateTime ended = QDateTime::fromMSecsSinceEpoch(*run.endedMs);
    // Both days are taken in local time. A run from 23:58 to 00:03 shows the date as well, though
    // it lasted five minutes.
    return ended.toString(ended.date() == started.date() ? QStringLiteral("HH:mm:ss")
                                                         : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QTableView* MakeTable(QWidget* parent)
{
    auto* table = new QTableView(parent);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setStretchLastSection(true);
    // A date cut to a line of its own reads as two rows.
    table->setWordWrap(false);
    return table;
}

// Marks of a comparison's rows.
QColor ChangeColor(EChangeKind kind)
{
    switch (kind) {
    case EChangeKind::kNew: return QColor(0xd8, 0xf5, 0xd0);
    case EChangeKind::kLost: return QColor(0xf8, 0xd4, 0xd0);
    case EChangeKind::kMoved: return QColor(0xfa, 0xf0, 0xc8);
    }
    // Reached only by a value outside the enumerators; leaving out a default lets the compiler
    // warn when a new kind has no colour.
    return QColor();
}
}

CHistoryView::CHistoryView(const QString& historyPath, QWidget* parent) : QWidget(parent), m_path(historyPath)
{
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Filter by seed"));
    m_filter->setClearButtonEnabled(true);
    m_compare = new QPushButton(QStringLiteral("Compare"), this);
    m_compare->setToolTip(QStringLiteral("Compare the two runs selected"));
    m_comparePrevious = new QPushButton(QStringLiteral("Compare with previous"), this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_filter, 1);
    bar->addWidget(m_compare);
    bar->addWidget(m_comparePrevious);

    m_runs = new QStandardItemModel(0, kRunColumns, this);
    m_runs->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Seed"), QStringLiteral("Locale"),
                                       QStringLiteral("Sources"), QStringLiteral("Found"), QStringLiteral("New"),
                                       QStringLiteral("Lost"), QStringLiteral("Ended"), QStringLiteral("Status")});
    // The table shows this filtered model, so a row number taken from the table is a row of
    // m_runsShown and not of m_runs.
    m_runsShown = new QSortFilterProxyModel(this);
    m_runsShown->setSourceModel(m_runs);
    m_runsShown->setFilterKeyColumn(kSeed);
    m_runsShown->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_details = new QStandardItemModel(this);
    m_title = new QLabel(this);

    auto* split = new QSplitter(Qt::Vertical, this);
    // A splitter takes in widgets created as its children, in the order they are made, so this
    // order places the runs above the details and, below, the details left of the chart.
    m_runsTable = MakeTable(split);
    m_runsTable->setModel(m_runsShown);
    m_runsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* lower = new QSplitter(Qt::Horizontal, split);
    auto* detailsBox = new QWidget(lower);
    auto* detailsLayout = new QVBoxLayout(detailsBox);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(m_title);
    m_detailsTable = MakeTable(detailsBox);
    m_detailsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_detailsTable->setModel(m_details);
    detailsLayout->addWidget(m_detailsTable);
    m_chart = new QChartView(lower);
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->chart()->setTitle(QStringLiteral("Choose a keyword for its timeline"));
    m_chart->chart()->legend()->setAlignment(Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    connect(m_filter, &QLineEdit::textChanged, m_runsShown, &QSortFilterProxyModel::setFilterFixedString);
    // setModel gives a view a new selection model, so this connection has to follow it, and so
    // does the one for the details. Another setModel later would leave them tied to the old
    // selection.
    connect(m_runsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateButtons();
        const QModelIndexList rows = m_runsTable->selectionModel()->selectedRows();
        // Two selected runs are left for the Compare button; reading each run on the way there
        // would only replace what is shown.
        if (rows.size() == 1)
            ShowRun(rows.first().row());
    });
    connect(m_compare, &QPushButton::clicked, this, &CHistoryView::CompareSelected);
    connect(m_comparePrevious, &QPushButton::clicked, this, [this] {
        // With several runs selected, only the first one the selection lists is compared.
        const QModelIndexList rows = m_runsTable->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            CompareWithPrevious(rows.first().row());
    });
    connect(m_detailsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The keyword stands in column 1 for a run's rows and in column 2 for a
                // comparison, so OnRead notes the column on the model with each fill. The text
                // comes from UserRole because the shown one is escaped and might not match the
                // database.
                const int column = m_details->property("keywordColumn").toInt();
                if (current.isValid())
                    ShowTimeline(m_details->index(current.row(), column).data(Qt::UserRole).toString());
            });
    connect(&m_reading, &QFutureWatcher<SRead>::finished, this, &CHistoryView::OnRead);
    UpdateButtons();
}

CHistoryView::~CHistoryView()
{
    // The waiting work is dropped and the running one waited for, so no read still has the history
    // file open once the view is gone.
    m_next = nullptr;
    m_reading.waitForFinished();
}

CHistoryView* CHistoryView::AddTo(CXTTabCtrlEx& tabs, const QString& historyPath)
{
    auto* view = new CHistoryView(historyPath, &tabs);
    tabs.AddTab(QStringLiteral("History"), view, 2, -1);
    return view;
}

// Compare needs exactly two runs, while a comparison with the previous run starts from any
// selection.
void CHistoryView::UpdateButtons()
{
    const int selected = int(m_runsTable->selectionModel()->selectedRows().size());
    m_compare->setEnabled(selected == 2);
    m_comparePrevious->setEnabled(selected >= 1);
}

// row counts in the filtered table. The id sits in the date cell's UserRole, where OnRead puts it;
// a row that does not exist gives 0, which ReadRun takes as no run.
qint64 CHistoryView::RunIdAt(int row) const
{
    return m_runsShown->index(row, kDate).data(Qt::UserRole).toLongLong();
}

// work runs on a worker thread, so it must reach no widget or member of the view and should
// capture by value what it needs. The database it gets lives only for this one read.
void CHistoryView::Read(std::function<SRead(CHistoryDatabase&)> work)
{
    // One read at a time; a newer wish replaces one still waiting.
    if (m_reading.isRunning()) {
        // OnRead starts it once the running read has been shown. When the user moves quickly over
        // runs 1, 2 and 3 during the read of run 1, run 2 is skipped and run 3 comes next.
        m_next = std::move(work);
        return;
    }
    const QString path = m_path;
    m_reading.setFuture(QtConcurrent::run([path, work = std::move(work)] {
        CHistoryDatabase db;
        if (!db.Open(path)) {
            SRead failed;
            failed.problem = db.Problem();
            return failed;
        }
        SRead read = work(db);
        // Nothing is shown that a damaged file gave.
        if (QString problem = db.ReadProblem(); !problem.isEmpty()) {
            // The kind is kept so that OnRead empties the part this read was meant for, instead of
            // leaving older rows there beside the problem.
            SRead failed;
            failed.kind = read.kind;
            failed.problem = std::move(problem);
            return failed;
        }
        // A notice travels in the same field as a problem, but the data read stays with it and is
        // shown.
        if (!db.Notice().isEmpty())
            read.problem = db.Notice();
        return read;
    }));
}

void CHistoryView::Reload()
{
    // kind is not set here, so its default has to be kRuns for OnRead to fill the list of runs.
    Read([](CHistoryDatabase& db) {
        SRead read;
        read.runs = HistoryReader::ListRuns(db);
        return read;
    });
}

void CHistoryView::ReadRun(int row, std::function<SRead(CHistoryDatabase&, qint64)> work)
{
    const qint64 id = RunIdAt(row);
    if (!id)
        return;
    // Set before the read starts, so a keyword chosen from the new rows gets its timeline for this
    // run.
    m_timelineRun = id;
    Read([id, work = std::move(work)](CHistoryDatabase& db) { return work(db, id); });
}

void CHistoryView::ShowRun(int row)
{
    ReadRun(row, [](CHistoryDatabase& db, qint64 id) {
        SRead read;
        read.kind = SRead::kRunRows;
        read.rows = HistoryReader::ReadRunRows(db, id);
        read.title = QStringLiteral("Run %1: %2 keywords in their sources").arg(id).arg(read.rows.size());
        return read;
    });
}

void CHistoryView::CompareWithPrevious(int row)
{
    ReadRun(row, [](CHistoryDatabase& db, qint64 id) {
        SRead read;
        read.kind = SRead::kChanges;
        // Without an earlier run to compare with, the changes stay empty and the title says why.
        const std::optional<qint64> previous = HistoryReader::PreviousComparableRun(db, id);
        if (!previous) {
            read.title = QStringLiteral("Run %1 has no finished run of its seed before it").arg(id);
            return read;
        }
        read.changes = ChangesBetween(db, *previous, id);
        read.title = QStringLiteral("Run %1 against run %2").arg(id).arg(*previous);
        return read;
    });
}

void CHistoryView::CompareSelected()
{
    const QModelIndexList rows = m_runsTable->selectionModel()->selectedRows();
    if (rows.size() != 2)
        return;
    qint64 a = RunIdAt(rows[0].row());
    qint64 b = RunIdAt(rows[1].row());
    // The smaller id is taken as the older run, whichever was selected first: runs 12 and 7 give a
    // = 7 and b = 12, titled "Run 12 against run 7". Swapped ids would turn new keywords into lost
    // ones.
    if (a > b)
        std::swap(a, b);
    // Timelines asked from a comparison are read for the newer of the two.
    m_timelineRun = b;
    Read([a, b](CHistoryDatabase& db) {
        SRead read;
        read.kind = SRead::kChanges;
        const std::optional<SRunRecord> older = HistoryReader::ReadRun(db, a);
        const std::optional<SRunRecord> newer = HistoryReader::ReadRun(db, b);
        // Checked on the worker, where the records are read. A run no longer in the database ends
        // here too, before its missing record is used.
        if (!older || !newer || older->seed != newer->seed || older->language != newer->language
            || older->country != newer->country) {
            read.title = QStringLiteral("Only runs of the same seed, language and country compare");
            return read;
        }
        read.changes = ChangesBetween(db, a, b);
        read.title = QStringLiteral("Run %1 against run %2").arg(b).arg(a);
        return read;
    });
}

void CHistoryView::ShowTimeline(const QString& keyword)
{
    const qint64 run = m_timelineRun;
    // An empty keyword comes from a row without one, and a run of 0 means that no run has been
    // chosen yet.
    if (keyword.isEmpty() || !run)
        return;
    Read([run, keyword](CHistoryDatabase& db) {
        SRead read;
        read.kind = SRead::kTimeline;
        read.keyword = keyword;
        read.timeline = HistoryReader::ReadTimeline(db, run, keyword);
        return read;
    });
}

QString CHistoryView::CountsText() const
{
    // The label changes only with a run's rows or a comparison, so after a timeline this still
    // gives the text of the details shown.
    return m_title->text();
}

// Runs on the window thread each time the watched read finishes. A problem is reported first, and
// the switch still runs, with whatever data the read carries.
void CHistoryView::OnRead()
{
    SRead read = m_reading.result();
    if (!read.problem.isEmpty())
        emit Problem(read.problem);
    switch (read.kind) {
    case SRead::kRuns: {
        // Removing the rows keeps the header labels, which only the constructor sets. The details
        // below use clear, which drops the labels too, because their columns differ from one kind
        // to the next.
        m_runs->removeRows(0, m_runs->rowCount());
        for (const SRunRecord& run : read.runs) {
            // The locale joins the language's part before the first colon with the country: "en:5"
            // and "US" show as "en-US".
            QList<QStandardItem*> row
                = {Item(QDateTime::fromMSecsSinceEpoch(run.startedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                   Item(EscapeControls(run.seed)),
                   Item(run.language.section(u':', 0, 0) + u'-' + run.country),
                   Item(run.sources),
                   Item(run.found),
                   Item(Optional(run.newCount)),
                   Item(Optional(run.lostCount)),
                   Item(EndedText(run)),
                   Item(RunStatusText(run.status))};
            // RunIdAt reads the id back from this cell, so it has to stay on the date item.
            row[kDate]->setData(run.id, Qt::UserRole);
            m_runs->appendRow(row);
        }
        for (const int column : {kDate, kEnded})
            m_runsTable->resizeColumnToContents(column);
        break;
    }
    case SRead::kRunRows: {
        m_details->clear();
        m_details->setHorizontalHeaderLabels(
            {QStringLiteral("Source"), QStringLiteral("Keyword"), QStringLiteral("Position"), QStringLiteral("Query")});
        // Has to name the place of KeywordItem in the rows below; a column added before it moves
        // this number as well.
        m_details->setProperty("keywordColumn", 1);
        for (const SRunRow& r : read.rows)
            m_details->appendRow({Item(r.source), KeywordItem(r.keyword), Item(r.position),
                                  Item(EscapeControls(r.query))});
        m_title->setText(read.title);
        break;
    }
    case SRead::kChanges: {
        m_details->clear();
        m_details->setHorizontalHeaderLabels({QStringLiteral("Change"), QStringLiteral("Source"),
                                              QStringLiteral("Keyword"), QStringLiteral("Old"), QStringLiteral("New")});
        m_details->setProperty("keywordColumn", 2);
        // Indexed by the kind's value, so the enumerators have to lie between 0 and 2; a further
        // kind needs a longer array.
        int counts[3] = {};
        for (const SRunChange& c : read.changes) {
            ++counts[int(c.kind)];
            QList<QStandardItem*> row = {Item(ChangeKindText(c.kind)), Item(c.source), KeywordItem(c.keyword),
                                         Item(Optional(c.oldPosition)), Item(Optional(c.newPosition))};
            for (QStandardItem* item : row)
                item->setBackground(ChangeColor(c.kind));
            m_details->appendRow(row);
        }
        m_title->setText(read.title
                         + QStringLiteral(": %1 new, %2 lost, %3 moved")
                               .arg(counts[int(EChangeKind::kNew)])
                               .arg(counts[int(EChangeKind::kLost)])
                               .arg(counts[int(EChangeKind::kMoved)]));
        break;
    }
    case SRead::kTimeline: {
        QChart* chart = m_chart->chart();
        chart->removeAllSeries();
        for (QAbstractAxis* axis : chart->axes())
            chart->removeAxis(axis);
        // Sorted by source name, so the lines join the chart, and its legend, in the same order
        // however the points arrive.
        QMap<QString, QLineSeries*> series;
        int worst = 1;
        for (const STimelinePoint& p : read.timeline) {
            // The map makes a null pointer for a source it has not met, which marks the moment to
            // create its line. Being a reference, line stores the new series in the map.
            QLineSeries*& line = series[p.source];
            if (!line) {
                line = new QLineSeries;
                line->setName(p.source);
                line->setPointsVisible(true);
            }
            // A date axis reads x as milliseconds since the epoch.
            line->append(double(p.startedMs), p.position);
            worst = std::max(worst, p.position);
        }
        auto* time = new QDateTimeAxis;
        time->setFormat(QStringLiteral("yyyy-MM-dd"));
        time->setTitleText(QStringLiteral("Run"));
        auto* place = new QValueAxis;
        // Half a place of room on both sides keeps the outer points off the frame and the range
        // from being empty: a worst position of 7 gives 0.5 to 7.5, and 1 gives 0.5 to 1.5.
        place->setRange(0.5, worst + 0.5);
        place->setReverse(true);   // the first place on top
        place->setLabelFormat(QStringLiteral("%d"));
        place->setTitleText(QStringLiteral("Position"));
        chart->addAxis(time, Qt::AlignBottom);
        chart->addAxis(place, Qt::AlignLeft);
        for (QLineSeries* line : std::as_const(series)) {
            // A series can be attached only to axes of the chart it belongs to, so both axes and
            // the series are added before attachAxis.
            chart->addSeries(line);
            line->attachAxis(time);
            line->attachAxis(place);
        }
        // front and back need at least one point, and the range is right only when the points come
        // in order of their start. An hour, 3600000 ms, is added at each end, so a single run
        // still has a span of two hours around it.
        if (!read.timeline.empty()) {
            const qint64 first = read.timeline.front().startedMs;
            const qint64 last = read.timeline.back().startedMs;
            time->setRange(QDateTime::fromMSecsSinceEpoch(first - 3600000), QDateTime::fromMSecsSinceEpoch(last + 3600000));
        }
        chart->setTitle(QStringLiteral("\"%1\" over the runs").arg(EscapeControls(read.keyword)));
        break;
    }
    }
    emit Shown();
    if (m_next) {
        // m_next is emptied before Read is called, as Read may fill it again: when a receiver of
        // Shown has already started a read, this work goes back to waiting.
        auto next = std::exchange(m_next, nullptr);
        Read(std::move(next));
    }
}
