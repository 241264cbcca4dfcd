/*
 * Screens a text for control characters, tab included, stopping at the first one found.
 */
#include "toolkit/foundation/HeaderText.h"

bool HeaderText::hasControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}
