#include "app/MainTemplate.h"

#include "app/CommandIds.h"

const CDialogTemplate& MainDialogTemplate()
{
    using K = CDialogItem;
    static const CDialogTemplate tmpl{
        QStringLiteral("Quenbrook"),
        QStringLiteral("MS Shell Dlg"),
        8,
        QSize(379, 313),
        {
            {IDC_BANNER, K::Static, QString(), QRect(0, 0, 379, 31)},
            {IDC_LOGO, K::Picture, QStringLiteral(":/icon/137"), QRect(0, 0, 15, 13)},
            {-1, K::Static, QStringLiteral("Type a keyword and press 'Analyze'"), QRect(7, 42, 226, 9)},
            {IDC_KEYWORD, K::ComboDropDown, QString(), QRect(7, 59, 152, 79)},
            {IDC_ANALYZE, K::DefPushButton, QStringLiteral("Analyze"), QRect(163, 58, 68, 15)},
            {IDC_STOP, K::PushButton, QStringLiteral("Stop"), QRect(235, 58, 46, 15)},
            {IDC_SORT, K::PushButton, QStringLiteral("Sort"), QRect(7, 77, 69, 15)},
            {IDC_COUNTER, K::StaticCentred, QString(), QRect(80, 77, 78, 15)},
            {IDC_TAB, K::TabControl, QString(), QRect(7, 113, 274, 185)},
            {IDC_GROUP, K::GroupBox, QString(), QRect(289, 54, 83, 245)},
            {IDC_WIPE, K::PushButton, QStringLiteral("Wipe"), QRect(293, 66, 75, 17)},
            {IDC_COPY, K::PushButton, QStringLiteral("Copy"), QRect(293, 84, 75, 17)},
            {IDC_EXPORT, K::PushButton, QStringLiteral("Export"), QRect(293, 103, 75, 17)},
            {IDC_LANGUAGE_LABEL, K::Static, QStringLiteral("Language"), QRect(293, 127, 75, 8)},
            {IDC_LANGUAGE, K::ComboDropList, QString(), QRect(293, 138, 75, 45)},
            {IDC_COUNTRY_LABEL, K::Static, QStringLiteral("Country"), QRect(293, 155, 75, 8)},
            {IDC_COUNTRY, K::ComboDropList, QString(), QRect(293, 167, 75, 48)},
            {IDC_CONFIG, K::PushButton, QStringLiteral("Config"), QRect(293, 186, 75, 17)},
            {IDC_MORE, K::PushButton, QStringLiteral("More..."), QRect(293, 219, 75, 17)},
            {IDC_ABOUT_BUTTON, K::PushButton, QStringLiteral("About"), QRect(293, 239, 75, 17)},
            {IDC_TRAY_BUTTON, K::PushButton, QStringLiteral("Tray"), QRect(293, 258, 75, 17)},
            {IDC_CLOSE_BUTTON, K::PushButton, QStringLiteral("Close"), QRect(293, 277, 75, 17)},
        }};
    return tmpl;
}
