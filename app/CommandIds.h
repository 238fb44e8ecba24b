#pragma once

// Numbers of the main window's controls, commands, menus and pictures. They keep
// the numbers the dialog templates and menus have always used, so settings,
// menus and command handlers agree on them.
enum ECommandId : int {
    kCancel = 2,          // the template's cancel button, hidden by the dialog base
    kTrayRestore = 401,   // tray menu "&Restore Window..."
    kResultsList = 800,
    kTab = 1000,
    kKeyword = 1001,
    kAnalyze = 1002,
    kGroup = 1003,
    kTrayButton = 1009,
    kAboutButton = 1010,
    kCloseButton = 1011,
    kMore = 1012,
    kWipe = 1013,
    kStop = 1014,
    kCopy = 1015,
    kExport = 1016,
    kConfig = 1017,
    kLanguage = 1026,
    kLanguageLabel = 1027,
    kCountryLabel = 1028,
    kCountry = 1029,
    kLogo = 1052,
    kSort = 1053,
    kCounter = 1054,
    kBanner = 1056,
    kProgress = 1057,       // the run's progress bar, beside the counter
    kProgressText = 1058,   // the run's lookups per service, time left and failures
    kStatusLine = 1422,
    kAppAbout = 1429,         // "About" button and the "About..." menu entry
    kAppTray = 1430,          // "Tray" button
    kAppExit = 1431,          // "Close" button and tray menu "E&xit"
    kHarvestOptions = 1460,   // "Harvest Options..." in the window's right-click menu
    kSettings = 1464,         // "Settings...": the settings dialog on its Harvest page (after kExportCsvUtf8)
    // Entries of the menu bar that no button sends (Undo is the lists' kUndo).
    kChooseColumns = 1465,
    kShowPositions = 1466,
    kActivityLog = 1467,
    kResumeRun = 1468,
    kOpenManual = 1469,
    kAnalyzeList = 1480,      // "Analyze List...": many seeds in one run
};

// Picture numbers; each maps to ":/icon/<number>" in the resource file.
enum EPictureId : int {
    kMainFrameIcon = 128,
    kLogoPicture = 137,
    kSortIcon = 138,
    kMoreIcon = 140,
    kAboutCloseIcon = 1301,
    kCloseIcon = 1306,
    kTrayIcon = 1307,
    kAboutIcon = 1308,
    kWipeIcon = 1310,
    kConfigIcon = 1312,
    kStopIcon = 1313,
    kExportIcon = 1316,
    kAnalyzeIcon = 1317,
    kCopyIcon = 1336,
    kAboutPicture = 1500,
    kTabsPicture = 1502,
};
