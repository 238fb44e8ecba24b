#pragma once

class QAction;
class QMenu;
class QWidget;

// The main window's menus and the numbers of their commands.
enum EMenuId : int {
    kKeywordsMenu = 129,     // context menu of the results list
    kMyKeywordsMenu = 130,   // context menu of the My Keywords list
    kExportMenu = 131,       // the "Export" button's menu
};

enum EMenuCommandId : int {
    kCopySelectedKeywords = 1018,
    kCopyAllKeywords = 1019,
    kOpenGoogle = 1021,
    kOpenYahoo = 1022,
    kOpenBing = 1023,
    kColorsAndFonts = 1024,
    kExportTextFile = 1028,
    kExportToMyKeywords = 1029,
    kExportBarList = 1030,
    kExportCsvFile = 1031,
    kAnalyzeKeyword = 1055,
    kCopyAllRows = 1454,
    kCopySelectedRows = 1455,
    kSelectAll = 1456,
    kUnselectAll = 1457,
    kInvertSelection = 1458,
    kDeleteSelected = 1459,
    kExportAllColumnsCsv = 1461,   // after kHarvestOptions (1460)
    kUndo = 1462,                  // takes back the last Wipe, Delete Selected or To My Keywords
    kExportCsvUtf8 = 1463,         // "Selected To CSV File" written as UTF-8
};

// A new popup menu of the given number, owned by parent; each entry's data() holds its
// command number. Null for a number that is no menu of the window.
QMenu* LoadMenu(int menuId, QWidget* parent);

// The entry of a menu (or of one of its submenus) that sends command, or null.
QAction* FindMenuCommand(const QMenu* menu, int command);
