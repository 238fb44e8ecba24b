#pragma once
#include <QColor>
#include <QPushButton>

// A button that shows a colour beside its caption and lets the user pick
// another one; ColorSelected reports a pick that ended with a colour.
class CColorPicker : public QPushButton {
    Q_OBJECT
public:
    explicit CColorPicker(const QString& caption, QWidget* parent = nullptr);

    QColor GetColor() const { return m_color; }
    // Shows color without reporting it.
    void SetColor(const QColor& color);
    // Ends a pick with color: shows and reports it.
    void SelectColor(const QColor& color);

signals:
    void ColorSelected(const QColor& color);

private:
    void Pick();

    QColor m_color = Qt::black;
};
