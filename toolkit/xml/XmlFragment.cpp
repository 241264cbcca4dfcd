#include "toolkit/xml/XmlFragment.h"

#include "toolkit/xml/XmlDocumentParser.h"
#include "toolkit/xml/XmlErrorCapture.h"

#include <libxml/tree.h>

bool XmlFragment::isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

namespace {

// Plain character data, which needs no parser: no markup, no reference, no "]]>" and only
// characters XML allows (a surrogate only as half of a pair).
bool isPlainCharacterData(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'<' || c == u'&')
            return false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !XmlFragment::isXmlCharacter(c.unicode()))
            return false;
    }
    return !text.contains(QLatin1String("]]>"));
}

// The text as the content of one wrapping element, or nullptr when that is not well-formed.
XmlDocumentPointer wrapped(const QString& text)
{
    XmlErrorCapture capture;
    XmlDocumentPointer doc = XmlDocumentParser::parse(
        (QStringLiteral("<x>") + text + QStringLiteral("</x>")).toUtf8(), {});
    if (capture.hasError())
        return {};
    return doc;
}

} // namespace

bool XmlFragment::isWellFormedContent(const QString& text)
{
    return isPlainCharacterData(text) || wrapped(text) != nullptr;
}
