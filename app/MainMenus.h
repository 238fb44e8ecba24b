#pragma once

class QAction;
class QMenu;
class QWidget;

// The main window's menus and the numbers of their commands.
enum MenuId : int {
    IDR_KEYWORDS = 129,      // context menu of the results list
    IDR_MY_KEYWORDS = 130,   // context menu of the My Keywords list
    IDR_EXPORT = 131,        // the "Export" button's menu
};

enum MenuCommandId : int {
    ID_COPY_SELECTED_KEYWORDS = 1018,
    ID_COPY_ALL_KEYWORDS = 1019,
    ID_OPEN_GOOGLE = 1021,
    ID_OPEN_YAHOO = 1022,
    ID_OPEN_BING = 1023,
    ID_COLORS_AND_FONTS = 1024,
    ID_EXPORT_TEXT_FILE = 1028,
    ID_EXPORT_TO_MY_KEYWORDS = 1029,
    ID_EXPORT_BAR_LIST = 1030,
    ID_EXPORT_CSV_FILE = 1031,
    ID_ANALYZE_KEYWORD = 1055,
    ID_COPY_ALL_ROWS = 1454,
    ID_COPY_SELECTED_ROWS = 1455,
    ID_SELECT_ALL = 1456,
    ID_UNSELECT_ALL = 1457,
    ID_INVERT_SELECTION = 1458,
    ID_DELETE_SELECTED = 1459,
    ID_EXPORT_ALL_COLUMNS_CSV = 1461,   // after ID_HARVEST_OPTIONS (1460)
};

// A new popup menu of the given number, owned by parent; each entry's data() holds its
// command number. Null for a number that is no menu of the window.
QMenu* LoadMenu(int menuId, QWidget* parent);

// The entry of a menu (or of one of its submenus) that sends command, or null.
QAction* FindMenuCommand(const QMenu* menu, int command);
