#pragma once

// Numbers of the main window's controls, commands, menus and pictures. They keep
// the numbers the dialog templates and menus have always used, so settings,
// menus and command handlers agree on them.
enum CommandId : int {
    IDCANCEL_ = 2,           // the template's cancel button, hidden by the dialog base
    ID_TRAY_RESTORE = 401,   // tray menu "&Restore Window..."
    IDC_RESULTS_LIST = 800,
    IDC_TAB = 1000,
    IDC_KEYWORD = 1001,
    IDC_ANALYZE = 1002,
    IDC_GROUP = 1003,
    IDC_TRAY_BUTTON = 1009,
    IDC_ABOUT_BUTTON = 1010,
    IDC_CLOSE_BUTTON = 1011,
    IDC_MORE = 1012,
    IDC_WIPE = 1013,
    IDC_STOP = 1014,
    IDC_COPY = 1015,
    IDC_EXPORT = 1016,
    IDC_CONFIG = 1017,
    IDC_LANGUAGE = 1026,
    IDC_LANGUAGE_LABEL = 1027,
    IDC_COUNTRY_LABEL = 1028,
    IDC_COUNTRY = 1029,
    IDC_LOGO = 1052,
    IDC_SORT = 1053,
    IDC_COUNTER = 1054,
    IDC_BANNER = 1056,
    IDC_PROGRESS = 1057,        // the run's progress bar, beside the counter
    IDC_PROGRESS_TEXT = 1058,   // the run's lookups per service, time left and failures
    IDC_STATUS_LINE = 1422,
    ID_APP_ABOUT = 1429,         // "About" button and the "About..." menu entry
    ID_APP_TRAY = 1430,          // "Tray" button
    ID_APP_EXIT = 1431,          // "Close" button and tray menu "E&xit"
    ID_HARVEST_OPTIONS = 1460,   // "Harvest Options..." in the window's right-click menu
};

// Picture numbers; each maps to ":/icon/<number>" in the resource file.
enum PictureId : int {
    IDR_MAINFRAME = 128,
    IDB_LOGO = 137,
    IDI_SORT = 138,
    IDI_MORE = 140,
    IDI_ABOUT_CLOSE = 1301,
    IDI_CLOSE = 1306,
    IDI_TRAY = 1307,
    IDI_ABOUT = 1308,
    IDI_WIPE = 1310,
    IDI_CONFIG = 1312,
    IDI_STOP = 1313,
    IDI_EXPORT = 1316,
    IDI_ANALYZE = 1317,
    IDI_COPY = 1336,
    IDB_ABOUT = 1500,
    IDB_TABS = 1502,
};
