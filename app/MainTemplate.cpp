/*
 * Describes the main window as data: title, font, size and one entry per control with its id,
 * kind, text and rectangle. CQuenbrookDlg hands this to CAppDialog, then finds the controls by id
 * in DoDataExchange and sets how they follow the window's edges in SetupLayout. An id or kind
 * changed here must be changed there too.
 */
#include "app/MainTemplate.h"

#include "app/CommandIds.h"

const SDialogTemplate& MainDialogTemplate()
{
    using K = SDialogItem;
    // Keep the room beside the counter and above the tabs free: the counter ends at x 80 + 78 =
    // 158 and y 77 + 15 = 92, the tabs start at y 113, and CreateProgressDisplay puts its bar at x
    // 163 and its text at y 96 to 108.
    static const SDialogTemplate tmpl{
        QStringLiteral("Quenbrook"),
        QStringLiteral("MS Shell Dlg"),
        8,
        QSize(379, 313),
        {
            {kBanner, K::kStatic, QString(), QRect(0, 0, 379, 31)},
            {kLogo, K::kPicture, QStringLiteral(":/icon/137"), QRect(0, 0, 15, 13)},
            {-1, K::kStatic, QStringLiteral("Type a keyword and press 'Analyze'"), QRect(7, 42, 226, 9)},
            {kKeyword, K::kComboDropDown, QString(), QRect(7, 59, 152, 79)},
            {kAnalyze, K::kDefPushButton, QStringLiteral("&Analyze"), QRect(163, 58, 68, 15)},
            {kStop, K::kPushButton, QStringLiteral("S&top"), QRect(235, 58, 46, 15)},
            {kSort, K::kPushButton, QStringLiteral("&Sort"), QRect(7, 77, 69, 15)},
            {kCounter, K::kStaticCentred, QString(), QRect(80, 77, 78, 15)},
            {kTab, K::kTabControl, QString(), QRect(7, 113, 274, 185)},
            {kGroup, K::kGroupBox, QString(), QRect(289, 54, 83, 245)},
            {kWipe, K::kPushButton, QStringLiteral("&Wipe"), QRect(293, 66, 75, 17)},
            {kCopy, K::kPushButton, QStringLiteral("&Copy"), QRect(293, 84, 75, 17)},
            {kExport, K::kPushButton, QStringLiteral("E&xport"), QRect(293, 103, 75, 17)},
            {kLanguageLabel, K::kStatic, QStringLiteral("Language"), QRect(293, 127, 75, 8)},
            {kLanguage, K::kComboDropList, QString(), QRect(293, 138, 75, 45)},
            {kCountryLabel, K::kStatic, QStringLiteral("Country"), QRect(293, 155, 75, 8)},
            {kCountry, K::kComboDropList, QString(), QRect(293, 167, 75, 48)},
            {kConfig, K::kPushButton, QStringLiteral("C&onfig"), QRect(293, 186, 75, 17)},
            {kMore, K::kPushButton, QStringLiteral("&More..."), QRect(293, 219, 75, 17)},
            {kAboutButton, K::kPushButton, QStringLiteral("A&bout"), QRect(293, 239, 75, 17)},
            {kTrayButton, K::kPushButton, QStringLiteral("T&ray"), QRect(293, 258, 75, 17)},
            {kCloseButton, K::kPushButton, QStringLiteral("C&lose"), QRect(293, 277, 75, 17)},
        }};
    // Built once, on the first call; the reference stays valid until the program ends.
    return tmpl;
}
