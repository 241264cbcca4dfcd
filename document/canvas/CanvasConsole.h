#pragma once

#include <QString>

#include "toolkit/foundation/Console.h"

// A console line "WickleView:method:LEVEL:text": the canvas's parts write under the view's
// name, as the view itself always has.
inline void canvasConsole(const char* method, Console::Level level, const QString& text)
{
    Console::log("WickleView", method, level, text);
}
