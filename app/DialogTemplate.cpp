/*
 * Turns a template measured in font-relative units into child widgets placed in pixels.
 * CreateDialogControls derives the base units from the template's font, sizes the dialog, then for
 * each item lets MakeControl choose the widget class, maps the rectangle and stores the id. The id
 * lives in a dynamic property, which FindControl reads back through ControlId.
 */
#include "app/DialogTemplate.h"

#include "controls/PersistentComboBox.h"
#include "controls/XTTabCtrlEx.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace {
const char* const kIdProperty = "qbControlId";
}

QFont SDialogTemplate::Font() const
{
    QFont font(fontFace, fontPointSize);
    // Faces of the template's home platform are rarely installed here; fall back to a plain sans.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QSize DialogBaseUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves the advance per letter pair and rounds up: 52 letters 338 pixels wide give 338 / 26 =
    // 13, then (13 + 1) / 2 = 7 for a true average of 6.5.
    const int x = (cx / 26 + 1) / 2;
    return QSize(qMax(1, x), qMax(1, fm.height()));
}

QRect MapDialogRect(const QRect& du, const QSize& base)
{
    // The edges are scaled, not the width and height, so controls that touch in dialog units also
    // touch in pixels. With a base width of 7, x 5 and width 10 give left 35 / 4 = 8 and right 105
    // / 4 = 26, thus 18 pixels; a neighbour at x 15 starts at 26 too. Scaling the width alone
    // would give 17.
    const int left = du.x() * base.width() / 4;
    const int top = du.y() * base.height() / 8;
    const int right = (du.x() + du.width()) * base.width() / 4;
    const int bottom = (du.y() + du.height()) * base.height() / 8;
    return QRect(left, top, right - left, bottom - top);
}

void SetControlId(QWidget* widget, int id)
{
    if (widget)
        widget->setProperty(kIdProperty, id);
}

int ControlId(const QWidget* widget)
{
    if (!widget)
        return -1;
    bool ok = false;
    // A widget without the property yields an invalid QVariant, which clears ok. That keeps a real
    // id of 0 apart from no id.
    const int id = widget->property(kIdProperty).toInt(&ok);
    return ok ? id : -1;
}

QWidget* FindControl(const QWidget* dialog, int id)
{
    if (!dialog)
        return nullptr;
    // The search is recursive, so controls nested in other widgets are found too; with duplicate
    // ids the first match wins.
    const auto children = dialog->findChildren<QWidget*>();
    for (QWidget* w : children)
        if (ControlId(w) == id)
            return w;
    return nullptr;
}

namespace {
QWidget* MakeControl(const SDialogItem& item, QWidget* parent)
{
    switch (item.kind) {
    case SDialogItem::kStatic:
    case SDialogItem::kStaticCentred: {
        auto* label = new QLabel(item.text, parent);
        label->setAlignment(Qt::AlignLeft
                            | (item.kind == SDialogItem::kStaticCentred ? Qt::AlignVCenter : Qt::AlignTop));
        return label;
    }
    case SDialogItem::kPicture: {
        auto* label = new QLabel(parent);
        label->setPixmap(QPixmap(item.text));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case SDialogItem::kPushButton:
    case SDialogItem::kDefPushButton: {
        auto* button = new QPushButton(item.text, parent);
        // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would
        // then take Enter from the template's default button.
        button->setAutoDefault(false);
        button->setDefault(item.kind == SDialogItem::kDefPushButton);
        return button;
    }
    case SDialogItem::kGroupBox: return new QGroupBox(item.text, parent);
    case SDialogItem::kComboDropDown: {
        auto* combo = new CPersistentComboBox(parent);
        return combo;
    }
    case SDialogItem::kComboDropList: return new QComboBox(parent);
    case SDialogItem::kTabControl: return new CXTTabCtrlEx(parent);
    }
    // Reached only by a kind outside the enum. A plain widget keeps the returned list free of
    // nulls and in step with the template's items.
    return new QWidget(parent);
}
}

QList<QWidget*> CreateDialogControls(QWidget* dialog, const SDialogTemplate& tmpl)
{
    const QFont font = tmpl.Font();
    // Set before the controls are made: they inherit it, and the combo boxes' sizeHint below
    // depends on it.
    dialog->setFont(font);
    dialog->setWindowTitle(tmpl.caption);
    const QSize base = DialogBaseUnits(font);
    dialog->resize(MapDialogRect(QRect(QPoint(0, 0), tmpl.size), base).size());

    QList<QWidget*> made;
    for (const SDialogItem& item : tmpl.items) {
        QWidget* w = MakeControl(item, dialog);
        QRect r = MapDialogRect(item.rect, base);
        // A picture frame takes the size of its picture, as a bitmap control does.
        if (item.kind == SDialogItem::kPicture) {
            // The cast holds because MakeControl returns a QLabel for kPicture. A picture that
            // failed to load has an empty size, and the frame then keeps its template size.
            const QSize picture = static_cast<QLabel*>(w)->pixmap().size();
            if (!picture.isEmpty())
                r.setSize(picture);
        }
        // A combo box's template height includes its drop-down list; the closed box keeps its natural height.
        if (item.kind == SDialogItem::kComboDropDown || item.kind == SDialogItem::kComboDropList)
            r.setHeight(w->sizeHint().height());
        w->setGeometry(r);
        if (item.id != -1)
            SetControlId(w, item.id);
        made.append(w);
    }
    // Later items sit on top of earlier ones, as the template's z-order has it, except group
    // boxes, which frame the controls drawn inside them.
    for (QWidget* w : made)
        if (qobject_cast<QGroupBox*>(w))
            w->lower();
    return made;
}
