#include "toolkit/xml/HtmlActiveContent.h"

#include "toolkit/xml/XmlDocumentParser.h"
#include "toolkit/xml/XmlErrorCapture.h"

#include <libxml/HTMLtree.h>

#include <memory>
#include <vector>

namespace {

bool isActiveElement(xmlNodePtr node)
{
    static const char* const names[] = {"script", "style", "iframe", "object", "embed"};
    if (node->type != XML_ELEMENT_NODE)
        return false;
    for (const char* name : names) {
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0)
            return true;
    }
    return false;
}

// A value a browser takes as a javascript: URL: it ignores leading blanks and control
// characters, and tabs and line breaks anywhere in the scheme.
bool isJavascriptUrl(const QString& value)
{
    QString scheme;
    for (const QChar c : value) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || (scheme.isEmpty() && c.unicode() <= 0x20))
            continue;
        scheme += c.toLower();
        if (scheme.size() == 11)
            break;
    }
    return scheme == QLatin1String("javascript:");
}

QString valueOf(xmlDocPtr doc, xmlAttrPtr attribute)
{
    xmlChar* value = xmlNodeListGetString(doc, attribute->children, 1);
    if (!value)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool isActiveAttribute(xmlDocPtr doc, xmlAttrPtr attribute)
{
    const auto* name = reinterpret_cast<const char*>(attribute->name);
    return (qstrnicmp(name, "on", 2) == 0) || isJavascriptUrl(valueOf(doc, attribute));
}

// Takes the active content out of the tree below node; true when there was some.
bool removeActiveContent(xmlDocPtr doc, xmlNodePtr node)
{
    bool found = false;
    for (xmlNodePtr child = node->children; child;) {
        const xmlNodePtr next = child->next;
        if (isActiveElement(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
            found = true;
        } else {
            found = removeActiveContent(doc, child) || found;
        }
        child = next;
    }
    if (node->type != XML_ELEMENT_NODE)
        return found;
    for (xmlAttrPtr attribute = node->properties; attribute;) {
        const xmlAttrPtr next = attribute->next;
        if (isActiveAttribute(doc, attribute)) {
            xmlRemoveProp(attribute);
            found = true;
        }
        attribute = next;
    }
    return found;
}

xmlNodePtr childNamed(xmlNodePtr node, const char* name)
{
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE
            && xmlStrcasecmp(child->name, reinterpret_cast<const xmlChar*>(name)) == 0)
            return child;
    }
    return nullptr;
}

} // namespace

QString HtmlActiveContent::inert(const QString& markup)
{
    // Active content of any kind starts with a tag.
    if (!markup.contains(u'<'))
        return markup;
    XmlErrorCapture capture; // the parser's repairs are no concern here
    XmlDocumentParser::Options options;
    options.tidyHTML = true;
    options.preserveWhitespace = true;
    const XmlDocumentPointer doc = XmlDocumentParser::parse(
        (QStringLiteral("<html><body>") + markup + QStringLiteral("</body></html>")).toUtf8(),
        options);
    const xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return markup.toHtmlEscaped(); // unreadable: written as text, never as markup
    if (!removeActiveContent(doc.get(), reinterpret_cast<xmlNodePtr>(doc.get())))
        return markup;
    // Whatever the parser moved out of the body (a head element, say) is left out too.
    const xmlNodePtr body = childNamed(root, "body");
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    std::unique_ptr<xmlOutputBuffer, decltype(&xmlOutputBufferClose)> output(
        xmlOutputBufferCreateBuffer(buffer.get(), nullptr), &xmlOutputBufferClose);
    for (xmlNodePtr node = body ? body->children : nullptr; node; node = node->next)
        htmlNodeDumpFormatOutput(output.get(), doc.get(), node, "UTF-8", 0);
    xmlOutputBufferFlush(output.get());
    return QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                             xmlBufferLength(buffer.get()));
}
