/*
 * Makes invisible control characters in a text visible by writing them as escapes. Both escaping
 * functions run the same template and differ only in the test they give it. Other characters pass
 * through unchanged, an existing backslash included.
 */
#include "toolkit/foundation/DirectionalText.h"

#include <algorithm>

namespace DirectionalText {

namespace {

template <typename Escaped>
QString escaped(const QString& text, Escaped isEscaped)
{
    // The usual text holds nothing to escape and is returned as it is, sharing its data instead of
    // being rebuilt.
    if (std::none_of(text.cbegin(), text.cend(), isEscaped))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (isEscaped(c))
            shown += QStringLiteral("\\u")
                + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        else
            shown += c;
    }
    return shown;
}

} // namespace

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

QString escapeControls(const QString& text)
{
    return escaped(text, isControl);
}

bool isLineControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || (u >= 0x80 && u <= 0x9F);
}

QString escapeControlsInLine(const QString& text)
{
    return escaped(text, [](QChar c) { return isLineControl(c) || isControl(c); });
}

} // namespace DirectionalText
