// How long the window stops answering while the user works with 1,000 and
// 1,000,000 results: each action is driven in the offscreen main window as the
// user gives it, and a 0 ms timer on the window thread notes every return to
// the event loop. "stall_ms" is the longest time between two returns (what the
// user feels as a frozen window; the target is at most 100 ms), "total_ms" the
// time until the action's result is in the list. "stall_cpu_ms" is the longest
// stretch counted in the window thread's own processor time, the fairer figure on
// a machine that other work keeps busy (there a short stretch of work can take
// many times as long on the clock). On a virtual machine the host now and then
// holds a virtual processor for about 100 ms, charged to the window thread if it was
// on it (bench/HostPauses.h): "host_pause_ms" is the time so held during the action,
// and "stall_work_ms" the longest stretch in processor time less those pauses, the
// window's own work; "rss_mb" what the program holds after the action (the table
// included, and the memory it keeps for reuse), "in_use_mb" what its blocks take without
// that memory kept. BM_StartupStall and BM_CloseStall measure the same for a
// window that starts with a results file and for the user's close of a window
// whose results are then saved.
#include "app/CommandIds.h"
#include "app/ExportRun.h"
#include "app/MainCommands.h"
#include "app/MainMenus.h"
#include "app/QuenbrookDlg.h"
#include "app/ResultsSaver.h"
#include "app/UserPrompts.h"
#include "bench/BenchMain.h"
#include "bench/BenchTables.h"
#include "bench/HostPauses.h"
#include "bench/OfflineService.h"
#include "bench/BigHistory.h"
#include "controls/BackgroundExport.h"
#include "controls/HistoryView.h"
#include "controls/InputKeywordList.h"
#include "controls/KeywordGroupsModel.h"
#include "controls/KeywordGroupsView.h"
#include "controls/KeywordMapScene.h"
#include "controls/KeywordMapView.h"
#include "controls/XTTabCtrlEx.h"
#include "controls/PersistentComboBox.h"
#include "controls/ListFilterBox.h"
#include "controls/XTKwListCtrl.h"
#include "data/FreedMemory.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "engine/HarvestEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <malloc.h>
#include <unistd.h>
#include <functional>
#include <memory>

namespace {
struct SAction {
    const char* name;
    std::function<void(CQuenbrookDlg&)> prepare;   // not measured
    std::function<void(CQuenbrookDlg&)> act;       // the user's click or keystroke
    std::function<void(CQuenbrookDlg&)> restore = nullptr;   // not measured: the table as before
    // Besides the lists' work, what the action's result waits for.
    std::function<bool(CQuenbrookDlg&)> busy = nullptr;
};

// A file of the benchmark's own, replaced each time.
QString BenchFile(const QString& extension)
{
    return QDir::temp().filePath(QStringLiteral("window-stall-bench.") + extension);
}

// The exports' save dialog answers with a file of the benchmark's folder, which each
// export replaces.
class CBenchPrompts : public CUserPrompts {
public:
    QString AskSaveFileName(QWidget*, const SSaveFileRequest& request) override
    {
        return BenchFile(request.defaultExtension);
    }
    // The stopped harvest before is not continued: each start is a new run.
    QMessageBox::StandardButton AskYesNo(QWidget*, const QString&) override { return QMessageBox::No; }
    int AskChoice(QWidget*, const QString&, const QStringList&) override { return 1; }
    void ShowStopMessage(QWidget*, const QString& text) override { qWarning("%s", qPrintable(text)); }
};

bool ListsWork(CQuenbrookDlg& dlg)
{
    return dlg.ResultsList()->IsWorking() || dlg.MyKeywordsList()->IsWorking()
        || dlg.ResultsList()->IsBuildingFindIndex()
        || dlg.Commands().Exports().IsBuilding() || dlg.Commands().Exports().IsWriting()
        || dlg.ResultsSaver()->IsBusy();
}

void ClickHeading(CQuenbrookDlg& dlg, const char* heading)
{
    CXTKwListCtrl& list = *dlg.ResultsList();
    emit list.horizontalHeader()->sectionClicked(list.FindColumn(QString::fromLatin1(heading)));
}

// Runs the window's events at least once and then for as long as busy holds.
void RunEventsWhile(const std::function<bool()>& busy)
{
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (busy());
}

void WaitForLists(CQuenbrookDlg& dlg);

// One answer of a harvest as the engine merges it (half of its suggestions new rows, half
// rows the table has), then the window's timer tick.
void MergeAnswerAndTick(CQuenbrookDlg& dlg)
{
    static int answer = 0;
    ++answer;
    const CGenericTableData& results = dlg.Results();
    QStringList items;
    for (int i = 0; i < 5; ++i) {
        items.append(QStringLiteral("red shoes answer %1 item %2").arg(answer).arg(i));
        items.append(results.GetText(i * 7, QStringLiteral("Keyword")));
    }
    dlg.Engine().SetSeedText(QStringLiteral("red shoes"));
    dlg.Engine().MergeSuggestions(items, QStringLiteral("Google"));
    dlg.OnTimer();
}

// A harvest of "red" from all six sources of the offline service, into the big table.
constexpr qint64 kHarvestWatchMs = 3000;
QElapsedTimer g_harvestClock;

void StartHarvest(CQuenbrookDlg& dlg)
{
    static COfflineService service;
    static bool pointed = false;
    if (!pointed) {
        if (service.Port() == 0)
            qFatal("quenbrook-suggestd did not start");
        // As the window smoke test asks it: Google and Bing by host and port, the others by address.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(service.Port());
        WriteSetting(Settings::kGoogleSuggestHost, host);
        WriteSetting(Settings::kBingSuggestHost, host);
        for (const auto& setting : {Settings::kDuckDuckGoSuggestHost, Settings::kYouTubeSuggestHost,
                                    Settings::kAmazonSuggestHost, Settings::kWikipediaSuggestHost})
            WriteSetting(setting, QStringLiteral("http://") + host);
        WriteSetting(Settings::kSources, QStringLiteral("Google,Bing,DuckDuckGo,YouTube,Amazon,Wikipedia"));
        pointed = true;
    }
    dlg.KeywordBox()->setEditText(QStringLiteral("red"));
    g_harvestClock.start();
    dlg.OnCommand(kAnalyze);
}

// Until the run has ended, its end-of-run sort is in and its results are saved.
bool HarvestGoesOn(CQuenbrookDlg& dlg)
{
    return dlg.Engine().IsBusy() || dlg.Engine().IsRunGoingOn();
}

void StopHarvest(CQuenbrookDlg& dlg)
{
    dlg.OnCommand(kStop);
    RunEventsWhile([&dlg] { return HarvestGoesOn(dlg) || ListsWork(dlg); });
}

void StartHarvestAndWatch(CQuenbrookDlg& dlg)
{
    StartHarvest(dlg);
    RunEventsWhile([] { return g_harvestClock.elapsed() < kHarvestWatchMs; });
}

// Half the rows deleted and the table as it was again, outside the measured time.
void DeleteHalf(CQuenbrookDlg& dlg);
void UndoDelete(CQuenbrookDlg& dlg)
{
    dlg.OnCommand(kUndo);
    WaitForLists(dlg);
}

void SetFilterText(CQuenbrookDlg& dlg, const QString& text)
{
    dlg.ResultsFilterBox()->setText(text);
    WaitForLists(dlg);
}

void SelectHalf(CQuenbrookDlg& dlg)
{
    CXTKwListCtrl& list = *dlg.ResultsList();
    list.selectionModel()->select(QItemSelection(list.model()->index(0, 0),
                                                 list.model()->index(list.GetItemCount() / 2 - 1, 0)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}


// --- The Groups, Map and History tabs ---

// Until the file is written and the group's keywords are in.
bool GroupsExporting(CQuenbrookDlg& dlg)
{
    return dlg.GroupsView()->Exports()->IsRunning() || dlg.GroupsView()->IsChoosing();
}

bool MapExporting(CQuenbrookDlg& dlg)
{
    return dlg.MapView()->Exports()->IsRunning() || dlg.MapView()->IsChoosing();
}

void ExportGroups(CQuenbrookDlg& dlg, bool json)
{
    dlg.GroupsView()->StartExport(BenchFile(json ? QStringLiteral("json") : QStringLiteral("csv")), json);
}

// scale 0: the SVG.
void ExportMap(CQuenbrookDlg& dlg, int scale)
{
    dlg.MapView()->StartExport(BenchFile(scale == 0 ? QStringLiteral("svg") : QStringLiteral("png")), scale, false);
}

void ShowTab(CQuenbrookDlg& dlg, QWidget* tab)
{
    dlg.Tabs()->setCurrentWidget(tab);
    QCoreApplication::processEvents();
}

void ShowAnalyzer(CQuenbrookDlg& dlg)
{
    ShowTab(dlg, dlg.ResultsList());
}

bool GroupsWork(CQuenbrookDlg& dlg)
{
    return dlg.GroupsView()->IsGrouping() || GroupsExporting(dlg);
}

// The Groups tab on show with the table grouped by mode (0: Words, 1: Modifier).
void GroupsShown(CQuenbrookDlg& dlg, int mode)
{
    CKeywordGroupsView& view = *dlg.GroupsView();
    ShowTab(dlg, &view);
    if (view.ModeBox()->currentIndex() != mode)
        view.ModeBox()->setCurrentIndex(mode);
    RunEventsWhile([&] { return GroupsWork(dlg) || ListsWork(dlg); });
}

// A change of the table, so that showing a tab groups anew.
void TouchTable(CQuenbrookDlg& dlg)
{
    static int count = 1;
    dlg.Results().SetValue(0, QStringLiteral("Count"), CVariant::I4(++count % 4 + 1));
}

// The tree's row of the smallest real group, or of "other".
QModelIndex GroupRow(CQuenbrookDlg& dlg, bool other)
{
    CKeywordGroupsModel& model = *dlg.GroupsView()->Model();
    QModelIndex chosen;
    std::size_t smallest = SIZE_MAX;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r, 0);
        const SKeywordGroup* group = model.GroupAt(index);
        if (!group || group->isOther != other)
            continue;
        if (other || group->rows.size() < smallest) {
            chosen = index;
            smallest = group->rows.size();
        }
    }
    return chosen;
}

void ChooseGroup(CQuenbrookDlg& dlg, bool other)
{
    QTreeView& tree = *dlg.GroupsView()->Tree();
    tree.setCurrentIndex(GroupRow(dlg, other));
}

void ShowAllKeywords(CQuenbrookDlg& dlg)
{
    dlg.GroupsView()->ShowAllButton()->click();
}

void ShowAllAndWait(CQuenbrookDlg& dlg)
{
    ShowAllKeywords(dlg);
    RunEventsWhile([&] { return GroupsWork(dlg) || ListsWork(dlg); });
}

bool MapWork(CQuenbrookDlg& dlg)
{
    return dlg.MapView()->IsDrawing() || MapExporting(dlg);
}

void SetMapLimit(CQuenbrookDlg& dlg, int keywords)
{
    QSpinBox& box = *dlg.MapView()->LimitBox();
    box.setValue(keywords);
    emit box.editingFinished();
}

// The Map tab on show with a map of keywords keywords.
void MapShown(CQuenbrookDlg& dlg, int keywords)
{
    CKeywordMapView& view = *dlg.MapView();
    ShowTab(dlg, &view);
    if (view.LimitBox()->value() != keywords || view.Scene()->items().isEmpty())
        SetMapLimit(dlg, keywords);
    RunEventsWhile([&] { return MapWork(dlg); });
}

void RepaintMap(CQuenbrookDlg& dlg)
{
    dlg.MapView()->Canvas()->viewport()->repaint();
}

// Ten recorded runs of one seed beside the window, read into the History tab.
void HistoryShown(CQuenbrookDlg& dlg)
{
    CHistoryView& view = *dlg.HistoryView();
    if (view.RunsModel()->rowCount() < 2) {
        {
            CHistoryRecorder recorder(CHistoryDatabase::DefaultPath());
            for (int r = 0; r < 10; ++r)
                BigHistory::RecordRun(recorder, BigHistory::kRun, r);
            recorder.Flush();
        }
        view.Reload();
        RunEventsWhile([&] { return view.IsReading(); });
    }
    ShowTab(dlg, &view);
}

void SelectTwoRuns(CQuenbrookDlg& dlg)
{
    QTableView& runs = *dlg.HistoryView()->RunsTable();
    runs.clearSelection();
    runs.selectionModel()->select(runs.model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    runs.selectionModel()->select(runs.model()->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

const std::vector<SAction>& Actions()
{
    static const std::vector<SAction> actions{
        {"Keyword heading", nullptr, [](CQuenbrookDlg& dlg) { ClickHeading(dlg, "Keyword"); }},
        {"Google heading", nullptr, [](CQuenbrookDlg& dlg) { ClickHeading(dlg, "Google"); }},
        {"# heading", nullptr, [](CQuenbrookDlg& dlg) { ClickHeading(dlg, "#"); }},
        {"Sort (strength)", nullptr, [](CQuenbrookDlg& dlg) { dlg.OnCommand(kSort); }},
        {"filter typing", nullptr,
         [](CQuenbrookDlg& dlg) { dlg.ResultsFilterBox()->setText(QStringLiteral("shoes ab -c")); }},
        {"filter cleared", nullptr, [](CQuenbrookDlg& dlg) { dlg.ResultsFilterBox()->clear(); }},
        {"select all", nullptr, [](CQuenbrookDlg& dlg) { dlg.ResultsList()->SelectAllRows(); }},
        // A tick in the "Columns" menu: Count goes, then comes back at the next iteration.
        {"column choice (Count)", nullptr,
         [](CQuenbrookDlg& dlg) {
             CXTKwListCtrl& list = *dlg.ResultsList();
             const int count = list.FindColumn(QStringLiteral("Count"));
             list.SetColumnShown(count, !list.IsColumnShown(count));
         }},
        {"Copy (all rows)", [](CQuenbrookDlg& dlg) { dlg.ResultsList()->UnselectAllRows(); },
         [](CQuenbrookDlg& dlg) { dlg.OnCommand(kCopy); }},
        {"To My Keywords (half)",
         [](CQuenbrookDlg& dlg) {
             dlg.MyKeywords().clear();
             dlg.RefreshMyKeywords();
             SelectHalf(dlg);
         },
         [](CQuenbrookDlg& dlg) { dlg.OnCommand(kExportToMyKeywords); }},
        {"Delete Selected (half)", SelectHalf, [](CQuenbrookDlg& dlg) { dlg.OnCommand(kDeleteSelected); }, UndoDelete},
        {"Undo (half)", DeleteHalf, [](CQuenbrookDlg& dlg) { dlg.OnCommand(kUndo); }},
        // Under a filter that every row passes, so that half a million rows are shown and go.
        {"Delete Selected (half, filtered)",
         [](CQuenbrookDlg& dlg) {
             SetFilterText(dlg, QStringLiteral("shoes"));
             SelectHalf(dlg);
         },
         [](CQuenbrookDlg& dlg) { dlg.OnCommand(kDeleteSelected); },
         [](CQuenbrookDlg& dlg) {
             UndoDelete(dlg);
             SetFilterText(dlg, QString());
         }},
        {"Undo (half, filtered)",
         [](CQuenbrookDlg& dlg) {
             SetFilterText(dlg, QStringLiteral("shoes"));
             DeleteHalf(dlg);
         },
         [](CQuenbrookDlg& dlg) { dlg.OnCommand(kUndo); }, [](CQuenbrookDlg& dlg) { SetFilterText(dlg, QString()); }},
        {"Export CSV (all rows)", [](CQuenbrookDlg& dlg) { dlg.ResultsList()->UnselectAllRows(); },
         [](CQuenbrookDlg& dlg) { dlg.OnCommand(kExportCsvFile); }},
        {"Export all columns CSV", nullptr, [](CQuenbrookDlg& dlg) { dlg.OnCommand(kExportAllColumnsCsv); }},
        {"harvest merge and tick", nullptr, MergeAnswerAndTick},
        // What a run's end (and an autosave) has written beside the window.
        {"run-end save", nullptr,
         [](CQuenbrookDlg& dlg) { dlg.ResultsSaver()->SaveTable(BenchFile(QStringLiteral("bin")), dlg.Results()); }},
        // The same while the list shows only the rows of the latest run.
        {"harvest merge and tick (This run)",
         [](CQuenbrookDlg& dlg) {
             dlg.ThisRunToggle()->setChecked(true);
             WaitForLists(dlg);
         },
         MergeAnswerAndTick,
         [](CQuenbrookDlg& dlg) {
             dlg.ThisRunToggle()->setChecked(false);
             WaitForLists(dlg);
         }},
        // A real harvest from the offline service over loopback: the start and its first
        // seconds (answers merged as they come, the timer's ticks, the Google pacing), then
        // the user's Stop until the end-of-run sort is in and the results are saved.
        {"harvest start and its first seconds", nullptr, StartHarvest, StopHarvest,
         [](CQuenbrookDlg&) { return g_harvestClock.elapsed() < kHarvestWatchMs; }},
        {"harvest stop", StartHarvestAndWatch, [](CQuenbrookDlg& dlg) { dlg.OnCommand(kStop); }, nullptr,
         HarvestGoesOn},
        // Select all and Delete, then its undo: the whole table's rows go and come back.
        {"Delete Selected (all)", [](CQuenbrookDlg& dlg) { dlg.ResultsList()->SelectAllRows(); },
         [](CQuenbrookDlg& dlg) { dlg.OnCommand(kDeleteSelected); }, UndoDelete},
        {"Undo (all)",
         [](CQuenbrookDlg& dlg) {
             dlg.ResultsList()->SelectAllRows();
             dlg.OnCommand(kDeleteSelected);
             WaitForLists(dlg);
         },
         [](CQuenbrookDlg& dlg) { dlg.OnCommand(kUndo); }},
        // The Groups tab: shown after the table changed, each "Group by", a group chosen
        // and "Show All Keywords", the exports.
        {"Groups tab shown",
         [](CQuenbrookDlg& dlg) {
             GroupsShown(dlg, 0);
             ShowAnalyzer(dlg);
             TouchTable(dlg);
         },
         [](CQuenbrookDlg& dlg) { ShowTab(dlg, dlg.GroupsView()); }, nullptr, GroupsWork},
        {"Group by Modifier", [](CQuenbrookDlg& dlg) { GroupsShown(dlg, 0); },
         [](CQuenbrookDlg& dlg) { dlg.GroupsView()->ModeBox()->setCurrentIndex(1); }, nullptr, GroupsWork},
        {"Group by Words", [](CQuenbrookDlg& dlg) { GroupsShown(dlg, 1); },
         [](CQuenbrookDlg& dlg) { dlg.GroupsView()->ModeBox()->setCurrentIndex(0); }, nullptr, GroupsWork},
        {"group chosen (small)", [](CQuenbrookDlg& dlg) { GroupsShown(dlg, 0); },
         [](CQuenbrookDlg& dlg) { ChooseGroup(dlg, false); }, ShowAllAndWait, GroupsWork},
        {"group chosen (other)", [](CQuenbrookDlg& dlg) { GroupsShown(dlg, 0); },
         [](CQuenbrookDlg& dlg) { ChooseGroup(dlg, true); }, ShowAllAndWait, GroupsWork},
        {"Show All Keywords",
         [](CQuenbrookDlg& dlg) {
             GroupsShown(dlg, 0);
             ChooseGroup(dlg, true);
             RunEventsWhile([&] { return GroupsWork(dlg) || ListsWork(dlg); });
         },
         ShowAllKeywords, nullptr, GroupsWork},
        {"Groups export CSV", [](CQuenbrookDlg& dlg) { GroupsShown(dlg, 0); },
         [](CQuenbrookDlg& dlg) { ExportGroups(dlg, false); }, nullptr, GroupsWork},
        {"Groups export JSON", [](CQuenbrookDlg& dlg) { GroupsShown(dlg, 0); },
         [](CQuenbrookDlg& dlg) { ExportGroups(dlg, true); }, nullptr, GroupsWork},
        // The Map tab: the keyword counts, Fit and a zoom (with their repaint), the exports
        // of a 5,000-keyword map.
        {"Map keywords 5000", [](CQuenbrookDlg& dlg) { MapShown(dlg, 500); },
         [](CQuenbrookDlg& dlg) { SetMapLimit(dlg, 5000); }, nullptr, MapWork},
        {"Map keywords 500", [](CQuenbrookDlg& dlg) { MapShown(dlg, 5000); },
         [](CQuenbrookDlg& dlg) { SetMapLimit(dlg, 500); }, nullptr, MapWork},
        {"Map Fit (5000)",
         [](CQuenbrookDlg& dlg) {
             MapShown(dlg, 5000);
             dlg.MapView()->Canvas()->scale(3, 3);
             RepaintMap(dlg);
         },
         [](CQuenbrookDlg& dlg) {
             dlg.MapView()->Canvas()->Fit();
             RepaintMap(dlg);
         },
         nullptr, MapWork},
        {"Map zoom (5000)",
         [](CQuenbrookDlg& dlg) {
             MapShown(dlg, 5000);
             dlg.MapView()->Canvas()->Fit();
             RepaintMap(dlg);
         },
         [](CQuenbrookDlg& dlg) {
             dlg.MapView()->Canvas()->scale(1.2, 1.2);
             RepaintMap(dlg);
         },
         nullptr, MapWork},
        {"Map export PNG 1x (5000)", [](CQuenbrookDlg& dlg) { MapShown(dlg, 5000); },
         [](CQuenbrookDlg& dlg) { ExportMap(dlg, 1); }, nullptr, MapWork},
        {"Map export PNG 4x (500)", [](CQuenbrookDlg& dlg) { MapShown(dlg, 500); },
         [](CQuenbrookDlg& dlg) { ExportMap(dlg, 4); }, nullptr, MapWork},
        {"Map export PNG 4x (5000)", [](CQuenbrookDlg& dlg) { MapShown(dlg, 5000); },
         [](CQuenbrookDlg& dlg) { ExportMap(dlg, 4); }, nullptr, MapWork},
        {"Map export SVG (5000)", [](CQuenbrookDlg& dlg) { MapShown(dlg, 5000); },
         [](CQuenbrookDlg& dlg) { ExportMap(dlg, 0); }, nullptr, MapWork},
        // The History tab over ten runs of a seed: shown, a compare, a timeline.
        {"History tab shown",
         [](CQuenbrookDlg& dlg) {
             HistoryShown(dlg);
             ShowAnalyzer(dlg);
         },
         [](CQuenbrookDlg& dlg) { ShowTab(dlg, dlg.HistoryView()); }, nullptr,
         [](CQuenbrookDlg& dlg) { return dlg.HistoryView()->IsReading(); }},
        {"History compare",
         [](CQuenbrookDlg& dlg) {
             HistoryShown(dlg);
             SelectTwoRuns(dlg);
         },
         [](CQuenbrookDlg& dlg) { dlg.HistoryView()->CompareSelected(); }, nullptr,
         [](CQuenbrookDlg& dlg) { return dlg.HistoryView()->IsReading(); }},
        {"History timeline", HistoryShown,
         [](CQuenbrookDlg& dlg) { dlg.HistoryView()->ShowTimeline(QStringLiteral("red shoes 1 3")); }, nullptr,
         [](CQuenbrookDlg& dlg) { return dlg.HistoryView()->IsReading(); }},
        // By modifier nearly every keyword is "other": a group of about a million.
        {"group chosen (other, by Modifier)", [](CQuenbrookDlg& dlg) { GroupsShown(dlg, 1); },
         [](CQuenbrookDlg& dlg) { ChooseGroup(dlg, true); }, ShowAllAndWait, GroupsWork},
        {"Show All Keywords (by Modifier)",
         [](CQuenbrookDlg& dlg) {
             GroupsShown(dlg, 1);
             ChooseGroup(dlg, true);
             RunEventsWhile([&] { return GroupsWork(dlg) || ListsWork(dlg); });
         },
         ShowAllKeywords, nullptr, GroupsWork},
    };
    return actions;
}

void WaitForLists(CQuenbrookDlg& dlg)
{
    RunEventsWhile([&dlg] { return ListsWork(dlg); });
}

void DeleteHalf(CQuenbrookDlg& dlg)
{
    SelectHalf(dlg);
    dlg.OnCommand(kDeleteSelected);
    WaitForLists(dlg);
}

qint64 ThreadCpuNs()
{
    return CHostPauseWatch::ClockNs(CLOCK_THREAD_CPUTIME_ID);
}

struct SMeasure {
    double stallMs;
    double totalMs;
    double stallCpuMs;
    double stallWorkMs;
    double pausedMs;
};

// Runs the action and the event loop until its result is in; the longest time the
// window thread stayed away from its event loop (on the clock, in its own processor
// time, and in that time less the host's pauses) and the whole time, in ms.
SMeasure Measure(CQuenbrookDlg& dlg, const std::function<void()>& act, const std::function<bool()>& busy)
{
    // Where the last stretch ended (clock, processor time, pauses) and the longest ones.
    struct SStretches {
        qint64 last = 0, longest = 0;
        qint64 lastCpu = ThreadCpuNs(), longestCpu = 0;
        qint64 lastPaused = CHostPauseWatch::PausedNs(), longestWork = 0;
    } s;
    QElapsedTimer clock;
    const auto stretch = [&] {
        const qint64 now = clock.nsecsElapsed();
        s.longest = std::max(s.longest, now - s.last);
        s.last = now;
        const qint64 cpu = ThreadCpuNs();
        const qint64 paused = CHostPauseWatch::PausedNs();
        s.longestCpu = std::max(s.longestCpu, cpu - s.lastCpu);
        s.longestWork = std::max(s.longestWork, cpu - s.lastCpu - (paused - s.lastPaused));
        s.lastCpu = cpu;
        s.lastPaused = paused;
    };
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, stretch);
    probe.start();
    QCoreApplication::processEvents();
    // What the probe saw before the action started is not the action's.
    s = SStretches();
    const qint64 pausedBefore = s.lastPaused;
    clock.start();
    act();
    RunEventsWhile(busy);
    // The swap-in and the repaint after it.
    dlg.ResultsList()->viewport()->repaint();
    QCoreApplication::processEvents();
    const qint64 total = clock.nsecsElapsed();
    stretch();
    return {double(s.longest) / 1e6, double(total) / 1e6, double(s.longestCpu) / 1e6, double(s.longestWork) / 1e6,
        double(s.lastPaused - pausedBefore) / 1e6};
}

double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// What the program's blocks take, without the freed memory it keeps for reuse: unlike
// rss_mb, it shows what an action holds whatever ran before it.
double InUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The worst of an action's runs.
struct SWorst {
    double stall = 0;
    double stallCpu = 0;
    double stallWork = 0;
    double paused = 0;
    double total = 0;
    int runs = 0;

    void Add(const SMeasure& measured)
    {
        stall = std::max(stall, measured.stallMs);
        stallCpu = std::max(stallCpu, measured.stallCpuMs);
        stallWork = std::max(stallWork, measured.stallWorkMs);
        paused = std::max(paused, measured.pausedMs);
        total += measured.totalMs;
        ++runs;
    }
    void Report(benchmark::State& state) const
    {
        state.counters["stall_ms"] = stall;
        state.counters["stall_cpu_ms"] = stallCpu;
        state.counters["stall_work_ms"] = stallWork;
        state.counters["host_pause_ms"] = paused;
        state.counters["total_ms"] = total / std::max(runs, 1);
        // What the program holds after the action, the table included.
        state.counters["rss_mb"] = ResidentMb();
        state.counters["in_use_mb"] = InUseMb();
    }
};

// The window the actions run in; it goes before the application does.
std::unique_ptr<CQuenbrookDlg> g_window;

CQuenbrookDlg& WindowWith(int rows)
{
    std::unique_ptr<CQuenbrookDlg>& dlg = g_window;
    static int filled = -1;
    if (!dlg) {
        dlg = std::make_unique<CQuenbrookDlg>();
        dlg->Initialize();
        static CBenchPrompts prompts;
        dlg->Commands().SetPrompts(&prompts);
        dlg->show();
        while (dlg->IsLoadingResults())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (filled != rows) {
        CGenericTableData table;
        Fill(table, rows);
        // As a table read at start-up comes.
        table.FindRow(QStringLiteral("Keyword"), CVariant::Text(u"\n"));
        dlg->Results().Swap(table);
        dlg->MyKeywords().clear();
        dlg->RefreshMyKeywords();
        dlg->ResultsList()->UnselectAllRows();
        dlg->RefreshItemCount();
        QCoreApplication::processEvents();
        filled = rows;
    }
    return *dlg;
}

void BM_WindowStall(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const SAction& action = Actions()[std::size_t(state.range(1))];
    state.SetLabel(action.name);
    SWorst worst;
    for (auto _ : state) {
        state.PauseTiming();
        CQuenbrookDlg& dlg = WindowWith(rows);
        if (action.prepare)
            action.prepare(dlg);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        worst.Add(Measure(
            dlg, [&] { action.act(dlg); }, [&] { return ListsWork(dlg) || (action.busy && action.busy(dlg)); }));
        state.PauseTiming();
        if (action.restore)
            action.restore(dlg);
        state.ResumeTiming();
    }
    worst.Report(state);
}

void AllActions(benchmark::internal::Benchmark* bench)
{
    for (const int rows : {1000, 1000000}) {
        for (std::size_t a = 0; a < Actions().size(); ++a)
            bench->Args({rows, std::int64_t(a)});
    }
}
}

BENCHMARK(BM_WindowStall)->Apply(AllActions)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

namespace {
// A window of its own over a data folder whose results file has rows rows.
class CWindowWithFile {
public:
    explicit CWindowWithFile(int rows) : m_before(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        CGenericTableData table;
        Fill(table, rows);
        CStandardErrorSink sink;
        if (!SaveTableToDataFolder(kResultsFileName, table, &sink))
            qFatal("could not write the results file");
    }
    ~CWindowWithFile() { qputenv("XDG_DATA_HOME", m_before); }

private:
    QTemporaryDir m_data;
    QByteArray m_before;
};

// Start-up with a results file: from the window on screen (its construction is "init_ms")
// until the loaded rows are in the list and painted.
void BM_StartupStall(benchmark::State& state)
{
    const CWindowWithFile folder(int(state.range(0)));
    SWorst worst;
    double init = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto dlg = std::make_unique<CQuenbrookDlg>();
        dlg->Initialize();
        dlg->show();
        init += double(clock.nsecsElapsed()) / 1e6;
        worst.Add(Measure(*dlg, [] {}, [&] { return dlg->IsLoadingResults() || ListsWork(*dlg); }));
        if (dlg->ResultsList()->GetItemCount() != state.range(0))
            state.SkipWithError("the list does not show the loaded rows");
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
    worst.Report(state);
    state.counters["init_ms"] = init / double(state.iterations());
}

// The user closes a window whose results have to be saved.
void BM_CloseStall(benchmark::State& state)
{
    const CWindowWithFile folder(int(state.range(0)));
    SWorst worst;
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = std::make_unique<CQuenbrookDlg>();
        dlg->Initialize();
        dlg->show();
        while (dlg->IsLoadingResults())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // No Sort of the timer's in the close's figures.
        dlg->Timer()->stop();
        WaitForLists(*dlg);
        // A change since the load, so there is something to save.
        dlg->Results().SetValue(0, QStringLiteral("Count"), CVariant::I4(9));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        worst.Add(Measure(*dlg, [&] { dlg->close(); }, [&] { return dlg->isVisible(); }));
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
    worst.Report(state);
}
}

BENCHMARK(BM_StartupStall)->Arg(1000)->Arg(1000000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseStall)->Arg(1000)->Arg(1000000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    KeepFreedMemoryForReuse();   // as the program does
    const CBenchHome home;
    QApplication app(argc, argv);
    CHostPauseWatch::Start();
    const int result = RunBenchmarks(argc, argv);
    g_window.reset();
    return result;
}
