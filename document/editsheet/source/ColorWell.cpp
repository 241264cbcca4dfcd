/*
 * Keeps one colour, paints it as the button's icon and replaces it through a colour dialog;
 * changes go through setColor, so swatch and stored colour stay in step.
 */
#include "document/editsheet/source/ColorWell.h"

#include "toolkit/gui/StyleValueConversions.h"

#include <QColorDialog>
#include <QPixmap>

ColorWell::ColorWell(QWidget* parent) : QToolButton(parent)
{
    setColor(m_color);
    connect(this, &QToolButton::clicked, this, &ColorWell::chooseColor);
}

void ColorWell::setColor(const QColor& color)
{
    m_color = color;
    QPixmap swatch(32, 16);
    // An invalid colour only looks white: m_color stays invalid, and value() converts it as such.
    swatch.fill(color.isValid() ? color : QColor(Qt::white));
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

ColorValue ColorWell::value() const
{
    return colorValueFromQColor(m_color);
}

void ColorWell::setValue(const ColorValue& value)
{
    setColor(toQColor(value));
}

void ColorWell::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(m_color, window(), tr("Background Colour"),
                                                 QColorDialog::ShowAlphaChannel);
    // Cancelling the dialog returns an invalid colour, which leaves the old one.
    if (chosen.isValid())
        setColor(chosen);
}
