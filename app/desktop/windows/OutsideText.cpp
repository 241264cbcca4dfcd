#include "app/desktop/windows/OutsideText.h"

namespace OutsideText {

QString forDisplay(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Marks, embeddings, overrides and isolates (and their ends).
        const bool directional = u == 0x061C || u == 0x200E || u == 0x200F
            || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (!directional)
            shown.append(c);
    }
    return shown;
}

} // namespace OutsideText
