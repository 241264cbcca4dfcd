#include "document/dialogs/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ScreenPlacement {

QRect rectInsideArea(const QRect& wanted, const QRect& area)
{
    if (area.isEmpty())
        return wanted;
    QRect placed = wanted;
    placed.moveLeft(
        std::max(area.left(), std::min(wanted.left(), area.right() - wanted.width() + 1)));
    placed.moveTop(
        std::max(area.top(), std::min(wanted.top(), area.bottom() - wanted.height() + 1)));
    return placed;
}

void keepInsideScreen(QWidget* window)
{
    if (!window)
        return;
    const QRect frame = window->frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect placed = rectInsideArea(frame, screen->availableGeometry());
    if (placed.topLeft() != frame.topLeft())
        window->move(placed.topLeft());
}

} // namespace ScreenPlacement
