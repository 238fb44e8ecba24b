#pragma once
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// One control of a dialog template: position and size in dialog units.
struct CDialogItem {
    enum Kind {
        Static,          // text label
        StaticCentred,   // text label, vertically centred
        Picture,         // picture frame; text holds the picture's resource path
        PushButton,
        DefPushButton,   // the dialog's default button (Enter presses it)
        GroupBox,
        ComboDropDown,   // editable combo box (our history box)
        ComboDropList,   // combo box without edit field
        TabControl,      // our tab control
    };
    int id = -1;   // -1: no id
    Kind kind = Static;
    QString text;
    QRect rect;   // dialog units: x, y, width, height
};

// A dialog template: caption, font and size in dialog units, and its controls.
struct CDialogTemplate {
    QString caption;
    QString fontFace;
    int fontPointSize = 8;
    QSize size;   // dialog units
    QList<CDialogItem> items;

    QFont Font() const;
};

// Dialog base units of a font: the average width of the letters a-z, A-Z and the font's height,
// measured as the platform's dialog manager does.
QSize DialogBaseUnits(const QFont& font);
// Converts a rectangle in dialog units to pixels with the given base units.
QRect MapDialogRect(const QRect& dialogUnits, const QSize& baseUnits);

// Numeric control ids stand on the widgets as a property, so a dialog finds
// its controls by number as the templates and menus name them.
void SetControlId(QWidget* widget, int id);
int ControlId(const QWidget* widget);                  // -1 when it has none
QWidget* FindControl(const QWidget* dialog, int id);   // first descendant with that id, or nullptr

// Creates the template's controls as children of the dialog, sized to the dialog font,
// sets the dialog's font and its client size. Returns the created controls in template order.
QList<QWidget*> CreateDialogControls(QWidget* dialog, const CDialogTemplate& tmpl);
