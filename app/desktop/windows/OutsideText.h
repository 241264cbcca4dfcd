#pragma once

#include <QString>

// Text that comes from outside (a web server's answer) as the shell's windows show it: always
// as plain text (the caller sets the widget's format), without the characters that change the
// direction of what follows, so the text cannot reverse or reorder its line.
namespace OutsideText {
QString forDisplay(const QString& text);
} // namespace OutsideText
