/*
 * Paints the current colour into the button's icon and opens Qt's colour dialog on a click. A pick
 * goes through SelectColor, which repaints before it signals; SetColor stays silent.
 */
#include "controls/ColorPicker.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

CColorPicker::CColorPicker(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setIconSize(QSize(28, 14));
    SetColor(m_color);
    connect(this, &QPushButton::clicked, this, &CColorPicker::Pick);
}

void CColorPicker::SetColor(const QColor& color)
{
    m_color = color;
    QPixmap swatch(iconSize());
    swatch.fill(color);
    QPainter painter(&swatch);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(swatch));
}

void CColorPicker::SelectColor(const QColor& color)
{
    SetColor(color);
    emit ColorSelected(color);
}

void CColorPicker::Pick()
{
    const QColor chosen = QColorDialog::getColor(m_color, this, text().trimmed());
    // A cancelled dialog returns an invalid colour, so the old one stays and nothing is emitted.
    if (chosen.isValid())
        SelectColor(chosen);
}
