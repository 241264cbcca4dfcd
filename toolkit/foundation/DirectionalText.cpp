#include "toolkit/foundation/DirectionalText.h"

#include <algorithm>

namespace DirectionalText {

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

QString escapeControls(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (isControl(c))
            escaped += QStringLiteral("\\u")
                + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        else
            escaped += c;
    }
    return escaped;
}

} // namespace DirectionalText
