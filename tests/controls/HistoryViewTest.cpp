/*
 * Runs a history view against real database files in a temporary directory. The fixture has a
 * recorder write three runs and then opens a view on the same file. Reads end later than the call
 * that asks for them, so a test asks for something, spins until the view signals Shown, and only
 * then looks at the models or the chart. The last two tests make their own files, one that is no
 * database and one filled by SQL, and count the reads of their own views.
 */
#include "controls/HistoryView.h"
#include "history/HistoryRecorder.h"
#include "tests/support/SpinUntil.h"

#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Two runs of "red shoes" (one new, one lost, one moved keyword) and one of "garden tools".
void RecordRuns(const QString& path)
{
    CHistoryRecorder recorder(path, {}, CountRunChanges);
    const SRunDescription red{S("red shoes"), S("en:English"), S("US"), S("Google"), S("a-z"), QString()};
    // From the first answer to the second, "e" is new, "d" is lost and "c" goes from place 3 to 1.
    // "a" and "b" each slip one place (1 to 2, 2 to 3), which the comparison below does not list
    // as moved.
    const QStringList answers[] = {
        {S("red shoes a"), S("red shoes b"), S("red shoes c"), S("red shoes d")},
        {S("red shoes c"), S("red shoes a"), S("red shoes b"), S("red shoes e")},
    };
    for (const QStringList& answer : answers) {
        recorder.RunStarted(red);
        recorder.LookupDone(S("Google"), S("red shoes"), ELookupOutcome::kAnswered, answer);
        recorder.RunEnded(ERunStatus::kDone);
    }
    // Another seed, language and source, ended as stopped, so this run has no earlier one to be
    // counted against.
    recorder.RunStarted({S("garden tools"), S("de:German"), S("DE"), S("Bing"), S("a-z"), QString()});
    recorder.LookupDone(S("Bing"), S("garden tools"), ELookupOutcome::kAnswered, {S("garden tools set")});
    recorder.RunEnded(ERunStatus::kStopped);
    // The fixture opens its view on this file next and counts on all three runs being in it.
    recorder.Flush();
}

class HistoryViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RecordRuns(dir.filePath(S("history.sqlite")));
        view = std::make_unique<CHistoryView>(dir.filePath(S("history.sqlite")));
        view->resize(900, 600);
        view->show();
        // Connected last, so shown counts only what the view signals after SetUp has got this far.
        QObject::connect(view.get(), &CHistoryView::Shown, [this] { ++shown; });
    }
    // Waits for the reads asked so far to be swapped in.
    bool Settled(int reads)
    {
        // The target is taken from the count at the time of the call: with shown at 2, Settled(1)
        // waits for 3. Call it straight after asking, before the event loop runs again, or a
        // signal that has already come is waited for a second time.
        const int target = shown + reads;
        return SpinUntil([&] { return shown >= target && !view->IsReading(); });
    }
    // Each row becomes one string with bars between its cells. An empty cell shows as two bars
    // side by side, as in "NEW|Google|red shoes e||4", which has no old position.
    QStringList DetailRows() const
    {
        QStringList rows;
        const QStandardItemModel* m = view->DetailsModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells.append(m->index(r, c).data().toString());
            rows.append(cells.join(u'|'));
        }
        return rows;
    }

    // Declared before the view and so destroyed after it: the view is gone before the directory is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<CHistoryView> view;
    int shown = 0;
};
}

TEST_F(HistoryViewTest, ListsRunsNewestFirstAndFiltersBySeed)
{
    view->Reload();
    ASSERT_TRUE(Settled(1));
    const QStandardItemModel* runs = view->RunsModel();
    ASSERT_EQ(runs->rowCount(), 3);
    ASSERT_EQ(runs->columnCount(), 9);
    EXPECT_EQ(runs->headerData(7, Qt::Horizontal).toString(), S("Ended"));
    // Leaves out column 0 and the end time in column 7, which differs from one test run to the
    // next and is matched by pattern below.
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 1; c < runs->columnCount(); ++c)
            if (c != 7)
                cells.append(runs->index(r, c).data().toString());
        return cells.join(u'|');
    };
    // The two cells before the status count new and lost keywords. They are empty, not 0, for a
    // run with no earlier one like it.
    EXPECT_EQ(row(0), S("garden tools|de-DE|Bing|1|||stopped"));
    EXPECT_EQ(row(1), S("red shoes|en-US|Google|4|1|1|done"));
    EXPECT_EQ(row(2), S("red shoes|en-US|Google|4|||done"));
    // "Ended" holds when each run ended, the status a column of its own.
    const QRegularExpression time(S("^(\\d{4}-\\d\\d-\\d\\d )?\\d\\d:\\d\\d:\\d\\d$"));
    for (int r = 0; r < runs->rowCount(); ++r)
        EXPECT_TRUE(time.match(runs->index(r, 7).data().toString()).hasMatch())
            << runs->index(r, 7).data().toString().toStdString();

    // The filter ignores case and works at once on the rows already read, so there is no read to
    // wait for.
    view->SeedFilter()->setText(S("RED"));
    EXPECT_EQ(view->RunsShown()->rowCount(), 2);
}

TEST_F(HistoryViewTest, ComparesTwoRunsWithMarksAndCountsAndDrawsAKeywordsTimeline)
{
    view->Reload();
    ASSERT_TRUE(Settled(1));
    // Needed for all that follows: it hides "garden tools", so selectAll picks exactly two runs,
    // and the rows given to CompareWithPrevious count in the filtered list, 0 for the newer run
    // and 1 for the older.
    view->SeedFilter()->setText(S("red"));
    view->RunsTable()->selectAll();
    ASSERT_EQ(view->RunsTable()->selectionModel()->selectedRows().size(), 2);
    view->CompareSelected();
    ASSERT_TRUE(Settled(1));
    const QStringList compared = DetailRows();
    // The last two cells are the old and the new position, so "c" reads 3 then 1.
    EXPECT_EQ(compared, (QStringList{S("NEW|Google|red shoes e||4"), S("LOST|Google|red shoes d|4|"),
                                     S("MOVED|Google|red shoes c|3|1")}));
    EXPECT_TRUE(view->CountsText().endsWith(S(": 1 new, 1 lost, 1 moved"))) << view->CountsText().toStdString();
    EXPECT_NE(view->DetailsModel()->item(0)->background(), view->DetailsModel()->item(1)->background());

    // "Compare with previous" on the newer run says the same.
    view->CompareWithPrevious(0);
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(DetailRows(), compared);
    // The oldest run has nothing before it.
    view->CompareWithPrevious(1);
    ASSERT_TRUE(Settled(1));
    EXPECT_TRUE(DetailRows().isEmpty());

    view->CompareWithPrevious(0);
    ASSERT_TRUE(Settled(1));
    view->ShowTimeline(S("red shoes c"));
    ASSERT_TRUE(Settled(1));
    const QList<QAbstractSeries*> series = view->Timeline()->chart()->series();
    ASSERT_EQ(series.size(), 1);
    const auto* google = qobject_cast<QLineSeries*>(series.first());
    ASSERT_NE(google, nullptr);
    EXPECT_EQ(google->name(), S("Google"));
    ASSERT_EQ(google->count(), 2);
    // The points go from the oldest run to the newest, with the position as height.
    EXPECT_EQ(google->at(0).y(), 3);
    EXPECT_EQ(google->at(1).y(), 1);
}

TEST_F(HistoryViewTest, ADamagedHistoryIsSaidAndTheListStaysEmpty)
{
    QFile file(dir.filePath(S("other.sqlite")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 17 bytes 300 times over, 5100 in all, without the header that SQLite looks for at the start.
    file.write(QByteArray("no database here\n").repeated(300));
    file.close();
    CHistoryView damaged(file.fileName());
    QStringList problems;
    int reads = 0;
    QObject::connect(&damaged, &CHistoryView::Problem, [&](const QString& text) { problems.append(text); });
    QObject::connect(&damaged, &CHistoryView::Shown, [&] { ++reads; });
    damaged.Reload();
    // Shown comes after a failed read too, so it can be waited for here as well.
    ASSERT_TRUE(SpinUntil([&] { return reads == 1; }));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(S("the run history is damaged: file is not a database; it was kept as")))
        << problems[0].toStdString();
    EXPECT_EQ(damaged.RunsModel()->rowCount(), 0);
}

// A file from before suggestions were kept cleaned may hold control characters: shown
// escaped, as show prints them, while the timeline still finds the keyword as stored.
TEST_F(HistoryViewTest, ControlCharactersAnOlderFileHoldsAreShownEscaped)
{
    const QString path = dir.filePath(S("older.sqlite"));
    {
        // The inner scope ends the writing connection before the view opens the file.
        CHistoryDatabase db;
        ASSERT_TRUE(db.Open(path, CHistoryDatabase::EUse::kWriting));
        ASSERT_TRUE(db.Exec(
            "INSERT INTO runs(id, seed, started, language, country, sources, letters, modifiers, status)"
            " VALUES(1, 'tea' || char(7), 1000, 'en', 'US', 'Bing', 'a-z', '', 1);"
            "INSERT INTO queries VALUES(1, 'tea' || char(7));"
            "INSERT INTO keywords VALUES(1, 'tea' || char(27) || '[2J' || char(0) || 'x');"
            "INSERT INTO lookups VALUES(1, 1, 'Bing', 1, 0); INSERT INTO observations VALUES(1, 1, 1);"));
    }
    CHistoryView older(path);
    int reads = 0;
    QObject::connect(&older, &CHistoryView::Shown, [&] { ++reads; });
    older.Reload();
    ASSERT_TRUE(SpinUntil([&] { return reads == 1 && !older.IsReading(); }));
    ASSERT_EQ(older.RunsModel()->rowCount(), 1);
    EXPECT_EQ(older.RunsModel()->index(0, 1).data().toString(), S("tea\\x07"));
    older.ShowRun(0);
    ASSERT_TRUE(SpinUntil([&] { return reads == 2 && !older.IsReading(); }));
    ASSERT_EQ(older.DetailsModel()->rowCount(), 1);
    EXPECT_EQ(older.DetailsModel()->index(0, 1).data().toString(), S("tea\\x1b[2J\\x00x"));
    EXPECT_EQ(older.DetailsModel()->index(0, 3).data().toString(), S("tea\\x07"));
    // The cell holds the stored keyword under UserRole and the escaped one as its display text.
    // Passing the display text would ask for a keyword the file does not have.
    older.ShowTimeline(older.DetailsModel()->index(0, 1).data(Qt::UserRole).toString());
    ASSERT_TRUE(SpinUntil([&] { return reads == 3 && !older.IsReading(); }));
    ASSERT_EQ(older.Timeline()->chart()->series().size(), 1);
    EXPECT_EQ(older.Timeline()->chart()->title(), S("\"tea\\x1b[2J\\x00x\" over the runs"));
}
