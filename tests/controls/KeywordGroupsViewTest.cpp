/*
 * Checks the keyword groups tab over a small table of "coffee" keywords: choosing a group narrows
 * the list, the controls group again, the groups are exported, and showing the tab regroups once
 * its input has changed. Grouping ends in a later turn of the event loop, so the tests spin until
 * the result or the end of the work shows. The last test drives the table's snapshot by itself,
 * without widgets.
 */
#include "ListTestSupport.h"
#include "controls/GroupingSnapshot.h"
#include "controls/KeywordGroupsModel.h"
#include "controls/KeywordGroupsView.h"
#include "controls/XTKwListCtrl.h"
#include "controls/XTTabCtrlEx.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/SpinUntil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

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

    // Connects before it asks, so the signal cannot be missed, and disconnects before it returns,
    // because the handler writes to a local variable that is gone afterwards.
    bool Regrouped()
    {
        bool done = false;
        const auto connection = QObject::connect(view, &CKeywordGroupsView::Regrouped, [&] { done = true; });
        view->Regroup();
        const bool came = SpinUntil([&] { return done; });
        QObject::disconnect(connection);
        return came;
    }
    // Top-level rows only: a group's keywords are its child rows and do not appear here.
    QStringList GroupNames() const
    {
        QStringList names;
        for (int r = 0; r < view->Model()->rowCount(); ++r)
            names.append(view->Model()->index(r, 0).data().toString());
        return names;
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
    EXPECT_EQ(tab.ShownKeywords(), (QStringList{"coffee beans", "coffee bean", "best coffee beans"}));
    // A keyword of another group chooses its group.
    const QModelIndex grinder = tab.view->Model()->index(0, 0);
    tab.view->Tree()->setCurrentIndex(tab.view->Model()->index(2, 0, grinder));
    EXPECT_EQ(tab.ShownKeywords(), (QStringList{"coffee grinder", "coffee grinders", "coffee grinding"}));

    // The filter text and the group narrow the list together.
    tab.list.SetFilter(CKeywordFilter(QStringLiteral("-grinding")).RestrictedTo(tab.list.Filter().Keywords()));
    // The new filter is built with the keyword set of the one in force, so of the three grinder
    // forms only "coffee grinding" drops out.
    EXPECT_EQ(tab.ShownKeywords(), (QStringList{"coffee grinder", "coffee grinders"}));
    // Lifts the group but leaves the text: eight keywords less "coffee grinding" make 7.
    tab.list.ShowOnlyKeywords(nullptr);
    EXPECT_EQ(tab.list.GetItemCount(), 7);

    // Sorting by Size puts the smallest group first; "other" stays last.
    tab.view->Tree()->sortByColumn(1, Qt::AscendingOrder);
    // "other" holds 2 keywords against 3 and 3, so sorting by size alone would put it first.
    EXPECT_EQ(tab.GroupNames().last(), "other");

    // Both groups of three fall short of 4, so their keywords go to "other" as well.
    tab.view->MinSizeBox()->setValue(4);
    ASSERT_TRUE(SpinUntil([&] { return tab.GroupNames() == QStringList{"other"}; }));
    // Groups now come from the Modifier column, where row 7 alone has "how". It makes a group of
    // one although the box was set to 4, which is why the box is disabled.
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
    // An empty string means the export succeeded; otherwise it holds the reason for the failure.
    EXPECT_EQ(tab.view->ExportTo(csv, false), "");
    EXPECT_EQ(tab.view->ExportTo(json, true), "");
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = csvFile.readAll();
    EXPECT_TRUE(bytes.startsWith("Group,Keyword,"));   // UTF-8, no byte order mark
    EXPECT_TRUE(bytes.contains("grinder,coffee grinding,3,"));
    QFile jsonFile(json);
    ASSERT_TRUE(jsonFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(jsonFile.readAll()).array().size(), 3);

    // A write that fails at any size says why and leaves the last good file.
    for (const qint64 limit : {0, 10, 200}) {
        // Lives for one pass of the loop, so each limit starts afresh. The heading alone is longer
        // than 10 bytes, so that limit stops the write inside it.
        CFailWritesAfter fail(limit);
        const QString problem = tab.view->ExportTo(csv, false);
        EXPECT_TRUE(problem.contains("No space left on device")) << limit;
    }
    QFile again(csv);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);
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
    // Two full slices and a third of one row.
    const int rows = 2 * CGroupingSnapshot::kSliceRows + 1;
    for (int r = 0; r < rows; ++r) {
        table.SetValue(r, QStringLiteral("Keyword"), CVariant::Text(QStringLiteral("k%1").arg(r, 6, 10, QLatin1Char('0'))));
        table.SetValue(r, QStringLiteral("Count"), CVariant::I4(r));
    }
    CGroupingSnapshot snapshot;
    std::shared_ptr<SGroupingInput> taken;
    snapshot.Start(&table, SGroupingOptions(), [&](std::shared_ptr<SGroupingInput> input) { taken = std::move(input); });
    EXPECT_TRUE(snapshot.IsTaking());
    EXPECT_TRUE(snapshot.IsCurrent(&table, SGroupingOptions()));
    table.SortByColumn(QStringLiteral("Count"), true);   // largest first: the first slice no longer lines up
    table.SetValue(rows, QStringLiteral("Keyword"), CVariant::Text(u"added meanwhile"));
    ASSERT_TRUE(SpinUntil([&] { return taken != nullptr; }));

    ASSERT_EQ(taken->rows.size(), std::size_t(rows + 1));   // started over after the sort, with the added row
    // Samples the first row, the first row of the second slice, the last of the sorted rows and
    // the added one.
    for (const int r : {0, CGroupingSnapshot::kSliceRows, rows - 1, rows})
        EXPECT_EQ(taken->rows[std::size_t(r)].keyword.TextValue(), table.GetText(r, QStringLiteral("Keyword"))) << r;
    EXPECT_EQ(taken->rows[0].count, rows - 1);
    // The table changed after the snapshot began: a tab shown now groups again.
    EXPECT_FALSE(snapshot.IsCurrent(&table, SGroupingOptions()));
}
