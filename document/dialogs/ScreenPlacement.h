#pragma once

#include <QRect>

class QWidget;

// Keeps windows where the user can reach them: inside the available area of their screen
// (without panels and docks), so that a title bar and its first fields are never above the
// top of the screen.
namespace ScreenPlacement {

// The wanted rectangle moved as little as needed to lie inside the area; one larger than the
// area keeps its top-left corner in it.
QRect rectInsideArea(const QRect& wanted, const QRect& area);
// The geometry the window is to take (its client area), moved as little as needed for its
// frame to lie inside the available geometry of its screen.
QRect geometryInsideScreen(const QWidget* window, const QRect& wanted);
// Moves the window (its frame) inside the available geometry of the screen it is on.
void keepInsideScreen(QWidget* window);

} // namespace ScreenPlacement
