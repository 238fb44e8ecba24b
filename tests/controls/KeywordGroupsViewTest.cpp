#include "ListTestSupport.h"
#include "controls/BackgroundExport.h"
#include "controls/GroupingSnapshot.h"
#include "controls/KeywordGroupsModel.h"
#include "controls/KeywordGroupsView.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "insight/KeywordGroupsText.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/SpinUntil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// A harvest of "coffee": three "grinder" forms, three "beans", two strays, one with a modifier.
struct SGroupsTab {
    SGroupsTab()
    {
        FillKeywords(table, {"coffee grinder", "coffee beans", "coffee grinders", "coffee maker", "coffee bean",
                             "coffee grinding", "best coffee beans", "how to brew coffee"});
        table.SetValue(7, QStringLiteral("Modifier"), CVariant::Text(u"how"));
        list.AttachTable(&table, QStringLiteral("#:w50f,Keyword"));
        // The function reads seed at each call, so a test can change the seed later and the view
        // meets it the next time it asks.
        view = CKeywordGroupsView::AddToTabs(&tabs, &list, &table, [this] {
            return GroupingOptionsFor(QStringLiteral("en:English"), seed, {"how", "what", "for", "vs"});
        });
        tabs.AddTab(QStringLiteral("Analyzer"), &list, 0, 0);
        tabs.resize(800, 500);
        tabs.show();
    }
    ~SGroupsTab() { tabs.removeTab(0); }   // the list lives here, not in the tab

    bool Regrouped()
    {
        bool done = false;
        const auto connection = QObject::connect(view, &CKeywordGroupsView::Regrouped, [&] { done = true; });
        view->Regroup();
        const bool came = SpinUntil([&] { return done; });
        QObject::disconnect(connection);
        return came;
    }
    QStringList GroupNames() const
    {
        QStringList names;
        for (int r = 0; r < view->Model()->rowCount(); ++r)
            names.append(view->Model()->index(r, 0).data().toString());
        return names;
    }
    // The rows the list shows once the group's keywords are in and the list has filtered.
    QStringList ShownKeywordsOnceChosen() const
    {
        SpinUntil([&] { return !view->IsChoosing() && !list.IsWorking(); });
        return ShownKeywords();
    }
    // Exports to path and waits for its end; the problem, or empty.
    std::optional<QString> Exported(const QString& path, bool json)
    {
        std::optional<QString> problem;
        const auto connection = QObject::connect(view->Exports(), &CBackgroundExport::Ended,
                                                 [&](const QString&, const QString& said) { problem = said; });
        view->StartExport(path, json);
        SpinUntil([&] { return problem.has_value(); });
        QObject::disconnect(connection);
        return problem;
    }
    QStringList ShownKeywords() const
    {
        QStringList keywords;
        for (int r = 0; r < list.GetItemCount(); ++r)
            keywords.append(list.GetItemText(r, 1));
        return keywords;
    }

    QString seed = QStringLiteral("coffee");
    // Members are destroyed in reverse order, so the table, handed out by address, outlives the
    // list and the tabs.
    CGenericTableData table;
    CXTTabCtrlEx tabs;
    CXTKwListCtrl list;
    CKeywordGroupsView* view = nullptr;
};
}

TEST(KeywordGroupsViewTest, ChoosingAGroupFiltersTheListAndTheControlsRegroup)
{
    SGroupsTab tab;
    ASSERT_TRUE(tab.Regrouped());
    EXPECT_EQ(tab.GroupNames(), (QStringList{"grinder", "beans", "other"}));

    tab.view->Tree()->setCurrentIndex(tab.view->Model()->index(1, 0));
    EXPECT_EQ(tab.ShownKeywordsOnceChosen(), (QStringList{"coffee beans", "coffee bean", "best coffee beans"}));
    // A keyword of another group chooses its group.
    const QModelIndex grinder = tab.view->Model()->index(0, 0);
    tab.view->Tree()->setCurrentIndex(tab.view->Model()->index(2, 0, grinder));
    EXPECT_EQ(tab.ShownKeywordsOnceChosen(), (QStringList{"coffee grinder", "coffee grinders", "coffee grinding"}));

    // The filter text and the group narrow the list together.
    tab.list.SetFilter(CKeywordFilter(QStringLiteral("-grinding")).RestrictedTo(tab.list.Filter().Keywords()));
    EXPECT_EQ(tab.ShownKeywords(), (QStringList{"coffee grinder", "coffee grinders"}));
    tab.list.ShowOnlyKeywords(nullptr);
    EXPECT_EQ(tab.list.GetItemCount(), 7);

    // "Show All Keywords" takes back a choice still being gathered, too (the filter text stays).
    tab.view->Tree()->setCurrentIndex(tab.view->Model()->index(1, 0));
    tab.view->ShowAllButton()->click();
    EXPECT_EQ(tab.ShownKeywordsOnceChosen().size(), 7);

    // Sorting by Size puts the smallest group first; "other" stays last.
    tab.view->Tree()->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(tab.GroupNames().last(), "other");

    tab.view->MinSizeBox()->setValue(4);
    ASSERT_TRUE(SpinUntil([&] { return tab.GroupNames() == QStringList{"other"}; }));
    tab.view->ModeBox()->setCurrentIndex(1);
    ASSERT_TRUE(SpinUntil([&] { return tab.GroupNames() == QStringList({"how", "other"}); }));
    EXPECT_FALSE(tab.view->MinSizeBox()->isEnabled());
}

TEST(KeywordGroupsViewTest, ExportWritesUtf8FilesAndKeepsTheOldFileOnFailure)
{
    SGroupsTab tab;
    ASSERT_TRUE(tab.Regrouped());
    QTemporaryDir dir;
    const QString csv = dir.filePath("groups.csv");
    const QString json = dir.filePath("groups.json");
    EXPECT_EQ(tab.Exported(csv, false), "");
    EXPECT_EQ(tab.Exported(json, true), "");
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = csvFile.readAll();
    EXPECT_TRUE(bytes.startsWith("Group,Keyword,"));   // UTF-8, no byte order mark
    EXPECT_TRUE(bytes.contains("grinder,coffee grinding,3,"));
    // Written on a worker a piece at a time, the very bytes of the whole text.
    const SGroupingInput& input = *tab.view->Model()->Input();
    const SGroupingResult& groups = *tab.view->Model()->Groups();
    EXPECT_EQ(bytes, GroupsCsvText(input, groups).toUtf8());
    QFile jsonFile(json);
    ASSERT_TRUE(jsonFile.open(QIODevice::ReadOnly));
    const QByteArray jsonBytes = jsonFile.readAll();
    EXPECT_EQ(jsonBytes, GroupsJsonText(input, groups).toUtf8());
    EXPECT_EQ(QJsonDocument::fromJson(jsonBytes).array().size(), 3);

    // A write that fails at any size says why and leaves the last good file.
    for (const qint64 limit : {0, 10, 200}) {
        CFailWritesAfter fail(limit);
        EXPECT_TRUE(tab.Exported(csv, false).value_or(QString()).contains("No space left on device")) << limit;
    }
    QFile again(csv);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);
}

// The texts in pieces are the whole texts cut at line ends, also where a group spans many pieces.
TEST(KeywordGroupsViewTest, PiecesOfTheExportTextsMakeTheWholeTexts)
{
    SGroupingInput input;
    SGroupingResult groups;
    groups.sources = {QStringLiteral("Google")};
    for (const int size : {1, 9000, 3}) {
        SKeywordGroup group;
        group.name = QStringLiteral("g%1").arg(size);
        group.bestPositions = {size % 2 ? 1 : 0};
        for (int k = 0; k < size; ++k) {
            group.rows.push_back(int(input.rows.size()));
            SGroupingInput::SRow row;
            row.keyword = CVariant::Text(QStringLiteral("kw \"%1\", é").arg(input.rows.size()));
            input.rows.push_back(row);
        }
        groups.groups.push_back(group);
    }
    for (const bool json : {false, true}) {
        QString joined;
        qsizetype pieces = 0;
        qsizetype last = 0;
        const auto sink = [&](const QString& piece, qsizetype done) {
            EXPECT_GE(done, last);
            last = done;
            joined += piece;
            ++pieces;
            return true;
        };
        ASSERT_TRUE(json ? GroupsJsonPieces(input, groups, sink) : GroupsCsvPieces(input, groups, sink));
        EXPECT_EQ(joined, json ? GroupsJsonText(input, groups) : GroupsCsvText(input, groups));
        EXPECT_GT(pieces, 2) << json;
        EXPECT_EQ(last, 9004) << json;
        // A sink that says stop ends it.
        int calls = 0;
        EXPECT_FALSE((json ? GroupsJsonPieces : GroupsCsvPieces)(input, groups, [&](const QString&, qsizetype) {
            return ++calls < 2;
        }));
        EXPECT_EQ(calls, 2);
    }
}

namespace {
// Every write the program makes takes a while; counts the writes begun.
class CSlowDevice : public QIODevice {
public:
    CSlowDevice(QIODevice& target, std::atomic<int>& writes) : m_target(target), m_writes(writes)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        ++m_writes;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return m_target.write(data, size);
    }

private:
    QIODevice& m_target;
    std::atomic<int>& m_writes;
};
}

// The view goes (the window closes) while a long export writes: the export is called off,
// the view waits for its thread, and the file keeps what it held, with nothing left beside it.
TEST(KeywordGroupsViewTest, AClosedViewCancelsItsExportWithoutAHalfWrittenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("groups.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old groups\n");
    }
    std::atomic<int> writes{0};
    SetWriteInterposer([&](QIODevice& file) -> std::unique_ptr<QIODevice> {
        return std::make_unique<CSlowDevice>(file, writes);
    });
    {
        auto tab = std::make_unique<SGroupsTab>();
        // Many pieces of text, so the export is well under way when the view goes.
        for (int r = 0; r < 40000; ++r)
            tab->table.SetValue(8 + r, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("coffee cup %1").arg(r)));
        ASSERT_TRUE(tab->Regrouped());
        tab->view->StartExport(path, false);
        EXPECT_TRUE(tab->view->Exports()->IsRunning());
        ASSERT_TRUE(SpinUntil([&] { return writes > 0; }));
        tab.reset();
    }
    const int writesAtClose = writes;
    SetWriteInterposer({});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(writes, writesAtClose);   // nothing writes after the close
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old groups\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"groups.csv"});
}

TEST(KeywordGroupsViewTest, ShowingTheTabAgainRegroupsOnlyAfterTheTableOrTheSettingsChanged)
{
    SGroupsTab tab;
    ASSERT_TRUE(tab.Regrouped());
    // Asks straight after the switch, before the event loop turns, so the answer tells whether
    // showing the tab began a grouping.
    const auto showAgain = [&] {
        tab.tabs.setCurrentWidget(&tab.list);
        tab.tabs.setCurrentWidget(tab.view);
        return tab.view->IsGrouping();
    };
    EXPECT_FALSE(showAgain());

    tab.table.SetValue(1, QStringLiteral("Keyword"), CVariant::Text(u"coffee mugs"));
    EXPECT_TRUE(showAgain());
    // The grouping must have ended, or the next check would see this one still running.
    ASSERT_TRUE(SpinUntil([&] { return !tab.view->IsGrouping(); }));
    EXPECT_FALSE(showAgain());

    // Nothing tells the view of this change; it can find it only by asking for the options when it
    // is shown.
    tab.seed = QStringLiteral("coffee beans");   // the language's settings say another seed
    EXPECT_TRUE(showAgain());
    ASSERT_TRUE(SpinUntil([&] { return !tab.view->IsGrouping(); }));
    EXPECT_FALSE(showAgain());
}

// More rows than one slice, so the copy spans turns of the event loop while the table changes.
TEST(KeywordGroupsViewTest, TheSnapshotStartsOverWhenRowsMoveBetweenItsSlices)
{
    CGenericTableData table;
    const int rows = 2 * CGroupingSnapshot::kSliceRows + 1;
    for (int r = 0; r < rows; ++r) {
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("k%1").arg(r, 6, 10, QLatin1Char('0'))));
        table.SetValue(r, QStringLiteral("Count"), CVariant::I4(r));
    }
    CGroupingSnapshot snapshot;
    std::shared_ptr<const SGroupingInput> taken;
    snapshot.Start(&table, SGroupingOptions(), [&](std::shared_ptr<const SGroupingInput> input) { taken = std::move(input); });
    EXPECT_TRUE(snapshot.IsTaking());
    EXPECT_TRUE(snapshot.IsCurrent(&table, SGroupingOptions()));
    table.SortByColumn(QStringLiteral("Count"), true);   // largest first: the first slice no longer lines up
    table.SetValue(rows, QStringLiteral("Keyword"), CVariant::Text(u"added meanwhile"));
    ASSERT_TRUE(SpinUntil([&] { return taken != nullptr; }));

    ASSERT_EQ(taken->rows.size(), std::size_t(rows + 1));   // started over after the sort, with the added row
    for (const int r : {0, CGroupingSnapshot::kSliceRows, rows - 1, rows})
        EXPECT_EQ(taken->rows[std::size_t(r)].keyword.TextValue(), table.GetText(r, QStringLiteral("Keyword"))) << r;
    EXPECT_EQ(taken->rows[0].count, rows - 1);
    // The table changed after the snapshot began: a tab shown now groups again.
    EXPECT_FALSE(snapshot.IsCurrent(&table, SGroupingOptions()));
}

// The Groups and Map tabs take one copy between them, and only of a state the table is still in.
TEST(KeywordGroupsViewTest, SharedSnapshotsHandOnACopyOnlyWhileTheTableIsUnchanged)
{
    CGenericTableData table;
    const int rows = CGroupingSnapshot::kSliceRows + 1;
    for (int r = 0; r < rows; ++r)
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("k%1").arg(r)));
    CGroupingSnapshot groups, map;
    map.ShareWith(&groups);
    const auto take = [&](CGroupingSnapshot& snapshot, const SGroupingOptions& options) {
        std::shared_ptr<const SGroupingInput> taken;
        snapshot.Start(&table, options, [&](std::shared_ptr<const SGroupingInput> input) { taken = std::move(input); });
        EXPECT_TRUE(SpinUntil([&] { return taken != nullptr; }));
        return taken;
    };
    SGroupingOptions byModifier;
    byModifier.by = EGroupBy::kModifier;

    std::shared_ptr<const SGroupingInput> first = take(groups, SGroupingOptions());
    ASSERT_TRUE(first);
    EXPECT_EQ(take(map, byModifier), first);   // other options read the same cells

    table.SetValue(0, QStringLiteral("Keyword"), CVariant::Text(u"changed"));
    std::shared_ptr<const SGroupingInput> second = take(map, byModifier);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->rows[0].keyword.TextValue(), QStringLiteral("changed"));
    EXPECT_EQ(take(groups, SGroupingOptions()), second);

    // A cell changed between two slices: the copy may hold either text, so nobody else gets it.
    second.reset();   // no holder left: the next Start copies
    std::shared_ptr<const SGroupingInput> torn;
    groups.Start(&table, SGroupingOptions(), [&](std::shared_ptr<const SGroupingInput> input) { torn = std::move(input); });
    ASSERT_TRUE(groups.IsTaking());
    table.SetValue(rows - 1, QStringLiteral("Keyword"), CVariant::Text(u"late"));
    ASSERT_TRUE(SpinUntil([&] { return torn != nullptr; }));
    std::shared_ptr<const SGroupingInput> after = take(map, byModifier);
    ASSERT_TRUE(after);
    EXPECT_NE(after, torn);
    EXPECT_EQ(after->rows[std::size_t(rows - 1)].keyword.TextValue(), QStringLiteral("late"));
}
