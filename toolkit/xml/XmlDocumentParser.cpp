#include "toolkit/xml/XmlDocumentParser.h"

#include "toolkit/foundation/Console.h"

#include <QHash>

#include <libexslt/exslt.h>
#include <libxml/HTMLparser.h>
#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xinclude.h>
#include <libxslt/security.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// Outside text never makes the libraries read a file or reach the network: validation uses
// the DTD the text holds inline and XInclude only what the text itself holds.
xmlParserInputPtr refusingEntityLoader(const char* url, const char* /*id*/, xmlParserCtxtPtr)
{
    Console::log(QStringLiteral("XMLMan"), QStringLiteral("loadExternalResource"), Console::Warning,
                 QStringLiteral("refused external resource:") + QString::fromUtf8(url ? url : ""));
    return nullptr;
}

// Reported like the parser's own fatal errors, to whoever collects them now.
void reportRefusal(const QString& reason)
{
    const QByteArray message = reason.toUtf8();
    xmlError error{};
    error.domain = XML_FROM_PARSER;
    error.code = XML_ERR_ENTITY_LOOP;
    error.level = XML_ERR_FATAL;
    error.message = const_cast<char*>(message.constData());
    if (xmlStructuredError)
        xmlStructuredError(xmlStructuredErrorContext, &error);
}

// The tree-building handlers with a watch told after each of them.
struct WatchedHandlers
{
    HtmlParseWatch* watch;
    startElementSAXFunc startElement;
    endElementSAXFunc endElement;
    startElementNsSAX2Func startElementNs = nullptr;
    endElementNsSAX2Func endElementNs = nullptr;
};

void watchedStartElement(void* context, const xmlChar* name, const xmlChar** attributes)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    const auto* handlers = static_cast<const WatchedHandlers*>(parser->_private);
    handlers->startElement(context, name, attributes);
    handlers->watch->elementStarted(parser, parser->node);
}

void watchedEndElement(void* context, const xmlChar* name)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    const auto* handlers = static_cast<const WatchedHandlers*>(parser->_private);
    xmlNodePtr element = parser->node;
    handlers->endElement(context, name);
    handlers->watch->elementEnded(parser, element);
}

void watchedStartElementNs(void* context, const xmlChar* name, const xmlChar* prefix,
                           const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                           int attributeCount, int defaultedCount, const xmlChar** attributes)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    const auto* handlers = static_cast<const WatchedHandlers*>(parser->_private);
    handlers->startElementNs(context, name, prefix, uri, namespaceCount, namespaces, attributeCount,
                             defaultedCount, attributes);
    handlers->watch->elementStarted(parser, parser->node);
}

void watchedEndElementNs(void* context, const xmlChar* name, const xmlChar* prefix,
                         const xmlChar* uri)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    const auto* handlers = static_cast<const WatchedHandlers*>(parser->_private);
    xmlNodePtr element = parser->node;
    handlers->endElementNs(context, name, prefix, uri);
    handlers->watch->elementEnded(parser, element);
}

// The parsers' input callback over the text not read yet.
int readPiece(void* from, char* buffer, int length)
{
    auto* rest = static_cast<QByteArrayView*>(from);
    const qsizetype count = std::min(qsizetype(length), rest->size());
    std::copy_n(rest->data(), count, buffer);
    *rest = rest->sliced(count);
    return int(count);
}

quint64 addCapped(quint64 a, quint64 b, quint64 limit)
{
    return (a > limit || b > limit - std::min(a, limit)) ? limit + 1 : a + b;
}

// Expanded sizes of general entities, from their replacement texts, where references to other
// entities stay as "&name;".
class EntitySizes
{
public:
    EntitySizes(xmlDocPtr doc, quint64 limit) : m_doc(doc), m_limit(limit) { }

    quint64 sizeOf(const xmlChar* name, int depth = 0)
    {
        xmlEntityPtr entity = name ? xmlGetDocEntity(m_doc, name) : nullptr;
        if (!entity || !entity->content)
            return 0;
        const auto known = m_sizes.constFind(entity);
        if (known != m_sizes.cend())
            return *known;
        // The parser refuses loops and deep chains; a chain this deep is no document to keep.
        if (depth > MaximumDepth)
            return m_limit + 1;
        m_sizes.insert(entity, 0); // a loop back here adds nothing
        const QByteArray content(reinterpret_cast<const char*>(entity->content));
        quint64 size = 0;
        qsizetype copied = 0;
        for (qsizetype at = content.indexOf('&'); at >= 0 && size <= m_limit;
             at = content.indexOf('&', at + 1)) {
            const qsizetype semicolon = content.indexOf(';', at + 1);
            if (semicolon < 0)
                break;
            if (content.at(at + 1) == '#')
                continue; // a character reference: counted as it stands
            const QByteArray reference = content.mid(at + 1, semicolon - at - 1);
            size = addCapped(size, quint64(at - copied), m_limit);
            size = addCapped(
                size, sizeOf(reinterpret_cast<const xmlChar*>(reference.constData()), depth + 1),
                m_limit);
            copied = semicolon + 1;
            at = semicolon;
        }
        size = addCapped(size, quint64(content.size() - copied), m_limit);
        m_sizes.insert(entity, size);
        return size;
    }

private:
    static constexpr int MaximumDepth = 64;
    xmlDocPtr m_doc;
    quint64 m_limit;
    QHash<xmlEntityPtr, quint64> m_sizes;
};
} // namespace

void XmlDocumentParser::initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XmlArena::install(); // what it does not hand out goes to malloc, as before
        xmlInitParser();
        xmlSetExternalEntityLoader(&refusingEntityLoader);
        exsltRegisterAll();
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(prefs);
    });
}

quint64 XmlDocumentParser::expandedTextSize(xmlDocPtr doc, quint64 limit)
{
    if (!doc)
        return 0;
    EntitySizes entities(doc, limit);
    quint64 total = 0;
    // Depth first without recursion; the declarations in the DTD are not the document's text.
    std::vector<xmlNodePtr> pending;
    for (xmlNodePtr child = doc->children; child; child = child->next)
        pending.push_back(child);
    while (!pending.empty() && total <= limit) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        switch (node->type) {
        case XML_DTD_NODE: continue;
        case XML_ENTITY_REF_NODE:
            total = addCapped(total, entities.sizeOf(node->name), limit);
            continue; // its children link to the declaration
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            total = addCapped(total, quint64(xmlStrlen(node->content)), limit);
            continue;
        case XML_ELEMENT_NODE:
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
                for (xmlNodePtr value = attribute->children; value; value = value->next)
                    pending.push_back(value);
            }
            break;
        default: break;
        }
        for (xmlNodePtr child = node->children; child; child = child->next)
            pending.push_back(child);
    }
    return total;
}

XmlDocumentPointer XmlDocumentParser::parse(QByteArrayView utf8, const Options& options,
                                            HtmlParseWatch* watch)
{
    initialise();
    if (utf8.size() > INT_MAX)
        return {};
    // Before the parser context, so that the context is freed while the arena still fills.
    const XmlArena::Filling filling(options.arena);
    // The text is already Unicode: a declared or meta charset must not re-decode it.
    if (options.tidyHTML) {
        int flags = HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC;
        if (!options.preserveWhitespace)
            flags |= HTML_PARSE_NOBLANKS;
        // Read through the parser's input callbacks rather than from memory: the memory
        // reader copies the whole text and then converts all of that copy at once, two more
        // copies of a page beside the tree; read in pieces, the parser holds only what it has
        // not parsed yet.
        std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> context(htmlNewParserCtxt(),
                                                                               &htmlFreeParserCtxt);
        if (!context)
            return {};
        WatchedHandlers handlers{watch, context->sax->startElement, context->sax->endElement};
        if (watch) {
            context->_private = &handlers;
            context->sax->startElement = &watchedStartElement;
            context->sax->endElement = &watchedEndElement;
        }
        QByteArrayView unread = utf8;
        return XmlDocumentPointer(
            htmlCtxtReadIO(context.get(), readPiece, nullptr, &unread, nullptr, "UTF-8", flags));
    }
    int flags = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;
    if (options.tidyXML)
        flags |= XML_PARSE_RECOVER;
    if (!options.preserveWhitespace)
        flags |= XML_PARSE_NOBLANKS;
    if (!options.preserveCDATA)
        flags |= XML_PARSE_NOCDATA;
    if (options.validate)
        flags |= XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                         &xmlFreeParserCtxt);
    if (!context)
        return {};
    // What a watch lets go of is gone before a validation or an inclusion could see it.
    WatchedHandlers handlers{watch, nullptr, nullptr, context->sax->startElementNs,
                             context->sax->endElementNs};
    if (watch && !options.validate && !options.xinclude) {
        context->_private = &handlers;
        context->sax->startElementNs = &watchedStartElementNs;
        context->sax->endElementNs = &watchedEndElementNs;
    }
    // In pieces, as HTML is read: the memory reader would copy the whole text.
    QByteArrayView unread = utf8;
    XmlDocumentPointer doc(
        xmlCtxtReadIO(context.get(), readPiece, nullptr, &unread, nullptr, "UTF-8", flags));
    if (doc && options.xinclude)
        xmlXIncludeProcessFlags(doc.get(), flags | XML_PARSE_NOXINCNODE);
    // Entities stay unexpanded here, but string values, canonical XML and transformations
    // expand them: a small text must not stand for gigabytes.
    const quint64 limit =
        std::max(EntityExpansionAllowance, MaximumEntityAmplification * quint64(utf8.size()));
    if (doc && expandedTextSize(doc.get(), limit) > limit) {
        reportRefusal(QStringLiteral("Maximum entity amplification factor exceeded: the "
                                     "document's entities expand to more than %1 characters")
                          .arg(limit));
        return {};
    }
    return doc;
}
