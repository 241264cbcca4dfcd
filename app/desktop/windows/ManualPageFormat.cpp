#include "app/desktop/windows/ManualPageFormat.h"

namespace ManualPageFormat {

namespace {

enum class Style { Plain, Bold, Underlined };

const char* openTag(Style style)
{
    return style == Style::Bold ? "<b>" : style == Style::Underlined ? "<u>" : "";
}

const char* closeTag(Style style)
{
    return style == Style::Bold ? "</b>" : style == Style::Underlined ? "</u>" : "";
}

} // namespace

QString htmlFromOverstrike(const QString& text)
{
    QString html = QStringLiteral("<pre>");
    Style current = Style::Plain;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        QChar shown = text.at(i);
        Style style = Style::Plain;
        if (i + 2 < n && text.at(i + 1) == u'\b') {
            const QChar over = text.at(i + 2);
            style = shown == over ? Style::Bold : shown == u'_' ? Style::Underlined : Style::Plain;
            shown = over;
            i += 3;
            // A character struck more than twice is still one bold character.
            while (i + 1 < n && text.at(i) == u'\b' && text.at(i + 1) == shown)
                i += 2;
        } else {
            ++i;
        }
        if (shown == u'\b')
            continue;
        if (style != current) {
            html += QLatin1String(closeTag(current));
            html += QLatin1String(openTag(style));
            current = style;
        }
        html += QString(shown).toHtmlEscaped();
    }
    html += QLatin1String(closeTag(current));
    return html + QStringLiteral("</pre>");
}

} // namespace ManualPageFormat
