#pragma once

#include "toolkit/foundation/archive/StyleValues.h"

#include <QColor>
#include <QToolButton>

// A button that shows a colour and lets the user pick another.
class ColorWell : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The colour as the box keeps it.
    ColorValue value() const;
    void setValue(const ColorValue& value);

private:
    void chooseColor();

    QColor m_color = Qt::white;
};
