#include "toolkit/gui/InstallDesktopHooks.h"

#include "toolkit/gui/EggMan.h"
#include "toolkit/markup/DesktopHooks.h"

#include <QTextDocument>

namespace {

QString renderedText(const QString& html)
{
    QTextDocument document;
    // The round trip through UTF-8 bytes keeps the reader's view of the text exact.
    document.setHtml(QString::fromUtf8(html.toUtf8()));
    QString text = document.toRawText();
    // Paragraph and line breaks of the rendering become plain line feeds.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

void installDesktopHooks()
{
    DesktopHooks hooks;
    hooks.decodeHTMLEntities = renderedText;
    hooks.imageToStyledText = [](const QVariantMap& settings) {
        return EggMan().imageURLToAttributedStringUsingSettings(settings);
    };
    DesktopHooks::install(hooks);
}
