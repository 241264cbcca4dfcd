#pragma once

#include <QString>

// Texts that go into a request's header lines (a user agent from the resources or from a
// box's settings). A line break in one ends its header and starts one the user never wrote;
// a NUL cuts it short.
class HeaderText
{
public:
    // True when the text holds a control character (below U+0020, or DEL).
    static bool hasControlCharacters(const QString& text);
};
