#include "toolkit/gui/InstallDesktopHooks.h"

#include "toolkit/gui/EggMan.h"
#include "toolkit/markup/DesktopHooks.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// The characters the text document marks the start and the end of a frame with.
constexpr char16_t BeginningOfFrame = 0xFDD0;
constexpr char16_t EndOfFrame = 0xFDD1;

QString renderedText(const QString& html)
{
    QTextDocument document;
    // The round trip through UTF-8 bytes keeps the reader's view of the text exact.
    document.setHtml(QString::fromUtf8(html.toUtf8()));
    QString text = document.toRawText();
    // The rendering's own characters are not the page's: its paragraph and line breaks and
    // the marks of its frames (the cells and the end of a table) become plain line feeds,
    // and the object character standing for an image goes. A page's own U+FFFC stays.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == BeginningOfFrame
            || c == EndOfFrame) {
            text[i] = QLatin1Char('\n');
        } else if (c == QChar::ObjectReplacementCharacter) {
            QTextCursor cursor(&document);
            cursor.setPosition(int(i) + 1);
            if (cursor.charFormat().isImageFormat() || cursor.charFormat().objectType() != 0)
                text.remove(i, 1);
        }
    }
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
