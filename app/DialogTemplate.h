#pragma once
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// One control of a dialog template: position and size in dialog units.
struct SDialogItem {
    enum EKind {
        kStatic,          // text label
        kStaticCentred,   // text label, vertically centred
        kPicture,         // picture frame; text holds the picture's resource path
        kPushButton,
        kDefPushButton,   // the dialog's default button (Enter presses it)
        kGroupBox,
        kComboDropDown,   // editable combo box (our history box)
        kComboDropList,   // combo box without edit field
        kTabControl,      // our tab control
    };
    int id = -1;   // -1: no id
    EKind kind = kStatic;
    QString text;
    QRect rect;   // dialog units: x, y, width, height
};

// A dialog template: caption, font and size in dialog units, and its controls.
struct SDialogTemplate {
    QString caption;
    QString fontFace;
    int fontPointSize = 8;
    QSize size;   // dialog units
    QList<SDialogItem> items;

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
QList<QWidget*> CreateDialogControls(QWidget* dialog, const SDialogTemplate& tmpl);
