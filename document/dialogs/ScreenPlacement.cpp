/*
 * Clamps a rectangle into an area, then applies that to window frames. keepInsideScreen passes the
 * current geometry to geometryInsideScreen, which adds the decoration, lets rectInsideArea place
 * the frame and returns the client geometry shifted equally. Sizes never change.
 */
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
    // With an area from 0 to 999, a width of 300 wanted at 900 lands at 999 - 300 + 1 = 700. A
    // width of 1200 gives -200, which the outer max lifts to 0.
    placed.moveLeft(
        std::max(area.left(), std::min(wanted.left(), area.right() - wanted.width() + 1)));
    placed.moveTop(
        std::max(area.top(), std::min(wanted.top(), area.bottom() - wanted.height() + 1)));
    return placed;
}

QRect geometryInsideScreen(const QWidget* window, const QRect& wanted)
{
    if (!window)
        return wanted;
    // The frame around the wanted geometry, with the decoration the window has now.
    const QRect frame = window->frameGeometry();
    const QRect geometry = window->geometry();
    const QRect wantedFrame =
        wanted.adjusted(frame.left() - geometry.left(), frame.top() - geometry.top(),
                        frame.right() - geometry.right(), frame.bottom() - geometry.bottom());
    // Null when the frame's centre lies on no screen.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return wanted;
    const QRect placed = rectInsideArea(wantedFrame, screen->availableGeometry());
    return wanted.translated(placed.topLeft() - wantedFrame.topLeft());
}

void keepInsideScreen(QWidget* window)
{
    if (!window)
        return;
    const QRect geometry = window->geometry();
    const QPoint shift = geometryInsideScreen(window, geometry).topLeft() - geometry.topLeft();
    if (!shift.isNull())
        window->move(window->pos() + shift);
}

} // namespace ScreenPlacement
