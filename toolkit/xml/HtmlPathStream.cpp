#include "toolkit/xml/HtmlPathStream.h"

#include "toolkit/xml/XmlNodeStrings.h"

#include <libxml/parser.h>

HtmlPathStream::HtmlPathStream(const HtmlElementPath& path, XmlNodeStrings& strings)
    : m_path(path), m_strings(strings)
{
}

void HtmlPathStream::abandon(xmlParserCtxtPtr parser)
{
    m_abandoned = true;
    m_open.clear();
    xmlStopParser(parser);
}

void HtmlPathStream::elementStarted(xmlParserCtxtPtr parser, xmlNodePtr element)
{
    if (m_abandoned)
        return;
    // A second element at the top goes inside the root or beside it, out of reading order.
    const bool atTop = m_open.empty();
    const xmlNodePtr expectedParent =
        atTop ? reinterpret_cast<xmlNodePtr>(parser->myDoc) : m_open.back().element;
    if (!element || element->parent != expectedParent || (atTop && m_rootSeen)) {
        abandon(parser);
        return;
    }
    // Entities declared by the text expand in the strings taken: only the whole tree is
    // measured against their amplification.
    const xmlDtdPtr declarations = parser->myDoc ? parser->myDoc->intSubset : nullptr;
    if (atTop && declarations && (declarations->entities || declarations->pentities)) {
        abandon(parser);
        return;
    }
    m_rootSeen = true;
    const HtmlElementPath::Reach parentReach =
        atTop ? HtmlElementPath::documentReach() : m_open.back().reach;
    // A name in a namespace is none of the path's names, which have no prefix; "*" takes it.
    const HtmlElementPath::Reach reach = m_path.childReach(
        parentReach, element->ns ? nullptr : reinterpret_cast<const char*>(element->name));
    qsizetype place = -1;
    if (m_path.selects(reach)) {
        place = m_strings.reservePlace();
        ++m_openSelected;
    }
    m_open.push_back({element, reach, place});
}

void HtmlPathStream::elementEnded(xmlParserCtxtPtr parser, xmlNodePtr element)
{
    if (m_abandoned)
        return;
    if (m_open.empty() || m_open.back().element != element) {
        abandon(parser);
        return;
    }
    const Open closed = m_open.back();
    m_open.pop_back();
    if (closed.place >= 0) {
        m_strings.add(closed.place, parser->myDoc, element);
        --m_openSelected;
    }
    // Nothing closed under the parent is needed again unless a selected element holds it.
    // All of the parent's children go, text included, so the reader adds text after them
    // to a node of its own, as it would after the closed element.
    xmlNodePtr parent = parser->node;
    if (m_openSelected > 0 || m_open.empty() || parent != m_open.back().element)
        return;
    xmlNodePtr children = parent->children;
    parent->children = nullptr;
    parent->last = nullptr;
    xmlFreeNodeList(children);
}

void HtmlPathStream::finish(xmlDocPtr doc)
{
    if (m_abandoned)
        return;
    for (const Open& open : m_open) {
        if (open.place >= 0)
            m_strings.add(open.place, doc, open.element);
    }
    m_open.clear();
    m_openSelected = 0;
}
