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

bool isNamed(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && !node->ns
        && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

bool isBlank(xmlNodePtr node)
{
    return node->type == XML_TEXT_NODE && xmlIsBlankNode(node);
}

} // namespace

bool XmlFragment::isWellFormedContent(const QString& text)
{
    return isPlainCharacterData(text) || wrapped(text) != nullptr;
}

bool XmlFragment::isItemMarkup(const QString& text)
{
    if (!text.contains(u'<'))
        return false;
    const XmlDocumentPointer doc = wrapped(text);
    const xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return false;
    bool anyItem = false;
    for (xmlNodePtr node = root->children; node; node = node->next) {
        if (isBlank(node) || node->type == XML_COMMENT_NODE)
            continue;
        if (!isNamed(node, "item"))
            return false;
        bool titled = false;
        for (xmlNodePtr child = node->children; child && !titled; child = child->next)
            titled = isNamed(child, "title") || isNamed(child, "description");
        if (!titled)
            return false;
        anyItem = true;
    }
    return anyItem;
}
