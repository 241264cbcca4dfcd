#include "toolkit/xml/HtmlPathStream.h"

#include "toolkit/xml/XmlNodeStrings.h"

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>

HtmlPathStream::HtmlPathStream(const HtmlElementPath& path, XmlNodeStrings& strings)
    : m_path(path), m_strings(strings)
{
    m_open.push_back({nullptr, path.documentReach(), -1, false, {}});
    m_counters.assign(std::size_t(path.predicateCount()), 0);
}

HtmlPathStream::~HtmlPathStream() = default;

void HtmlPathStream::abandon(xmlParserCtxtPtr parser)
{
    m_abandoned = true;
    m_open.clear();
    if (parser)
        xmlStopParser(parser);
}

HtmlElementPath::Verdict HtmlPathStream::verdict(std::size_t step, bool atClose, xmlDocPtr doc,
                                                 xmlNodePtr element, std::size_t parentDepth)
{
    const HtmlElementPath::Step& told = m_path.steps()[step];
    std::size_t j = 0;
    // At the close, from the first predicate that reads the subtree, which waited for it.
    while (atClose && !told.predicates[j].atClose)
        ++j;
    for (; j < told.predicates.size(); ++j) {
        const HtmlElementPath::Step::Predicate& predicate = told.predicates[j];
        // At the start, a predicate that reads the subtree waits, and all after it.
        if (!atClose && predicate.atClose)
            return HtmlElementPath::Verdict::AtClose;
        // The place among the siblings the predicates before left.
        const int position = ++m_counters[parentDepth * std::size_t(m_path.predicateCount())
                                          + std::size_t(told.firstCounter) + j];
        bool passes = false;
        if (predicate.position > 0) {
            passes = position == predicate.position;
        } else {
            if (!m_context)
                m_context.reset(xmlXPathNewContext(doc));
            xmlXPathContext* const context = m_context.get();
            context->node = element;
            // No predicate asks for last(): the size is never read.
            context->proximityPosition = position;
            context->contextSize = position;
            xmlXPathObjectPtr result = xmlXPathCompiledEval(predicate.expression.get(), context);
            if (!result) {
                // Its failure, and the log line for it, are the whole tree's to give.
                m_abandoned = true;
                return HtmlElementPath::Verdict::Fails;
            }
            passes = xmlXPathEvalPredicate(context, result) != 0;
            xmlXPathFreeObject(result);
        }
        if (!passes)
            return HtmlElementPath::Verdict::Fails;
    }
    return HtmlElementPath::Verdict::Passes;
}

void HtmlPathStream::take(xmlDocPtr doc, Open& holder, xmlNodePtr node, quint64 bits)
{
    const qsizetype place = m_strings.reservePlace();
    if (bits & ~holder.reach.pending)
        m_strings.add(place, doc, node);
    else
        holder.waiting.push_back({place, node, bits});
}

void HtmlPathStream::takeTexts(xmlDocPtr doc, Open& holder, xmlNodePtr last)
{
    const quint64 bits = (holder.reach.reached & m_path.childTextBits())
        | (holder.reach.within & m_path.textWithinBits());
    if (!bits)
        return;
    xmlNodePtr first = last;
    while (first && first->type != XML_ELEMENT_NODE && first->prev
           && first->prev->type != XML_ELEMENT_NODE)
        first = first->prev;
    if (!first || first->type == XML_ELEMENT_NODE)
        return;
    for (xmlNodePtr node = first;; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            take(doc, holder, node, bits);
        if (node == last)
            break;
    }
}

void HtmlPathStream::elementStarted(xmlParserCtxtPtr parser, xmlNodePtr element)
{
    if (m_abandoned)
        return;
    // A second element at the top goes inside the root or beside it, out of reading order.
    const bool atTop = m_open.size() == 1;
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
    const xmlDocPtr doc = parser->myDoc;
    // The text before it is whole now.
    takeTexts(doc, m_open.back(), element->prev);
    const std::size_t parentDepth = m_open.size() - 1;
    // A name in a namespace is none of the path's names, which have no prefix; "*" takes it.
    const HtmlElementPath::Reach reach = m_path.childReach(
        m_open.back().reach, element->ns ? nullptr : reinterpret_cast<const char*>(element->name),
        [&](std::size_t step) { return verdict(step, false, doc, element, parentDepth); });
    if (m_abandoned) {
        abandon(parser);
        return;
    }
    const qsizetype place =
        (reach.reached & m_path.elementBits()) ? m_strings.reservePlace() : qsizetype(-1);
    const bool holds = place >= 0 || reach.pending;
    m_open.push_back({element, reach, place, holds, {}});
    if (holds)
        ++m_holding;
    // Its counters start again for its own children.
    const std::size_t count = std::size_t(m_path.predicateCount());
    if (count) {
        m_counters.resize(m_open.size() * count);
        std::fill(m_counters.end() - std::ptrdiff_t(count), m_counters.end(), 0);
    }
    // Its attributes follow it in document order, before what it holds.
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        const quint64 bits = m_path.attributeBits(
            reach.reached, reach.within,
            attribute->ns ? nullptr : reinterpret_cast<const char*>(attribute->name));
        if (bits)
            take(doc, m_open.back(), reinterpret_cast<xmlNodePtr>(attribute), bits);
    }
}

void HtmlPathStream::elementEnded(xmlParserCtxtPtr parser, xmlNodePtr element)
{
    if (m_abandoned)
        return;
    if (m_open.size() < 2 || m_open.back().element != element) {
        abandon(parser);
        return;
    }
    const xmlDocPtr doc = parser->myDoc;
    Open closed = std::move(m_open.back());
    m_open.pop_back();
    takeTexts(doc, closed, element->last);
    // What waited for its close: the steps whose predicates read its subtree.
    quint64 passing = closed.reach.definite();
    for (std::size_t k = 0; closed.reach.pending && k < m_path.steps().size(); ++k) {
        const HtmlElementPath::Step& step = m_path.steps()[k];
        if (!((closed.reach.pending >> (step.from + 1)) & 1))
            continue;
        if (verdict(k, true, doc, element, m_open.size() - 1) == HtmlElementPath::Verdict::Passes)
            passing |= quint64(1) << (step.from + 1);
        if (m_abandoned) {
            abandon(parser);
            return;
        }
    }
    if (closed.place >= 0) {
        if (passing & m_path.elementBits())
            m_strings.add(closed.place, doc, element);
        else
            m_strings.drop(closed.place);
    }
    for (const Waiting& waiting : closed.waiting) {
        if (waiting.bits & passing)
            m_strings.add(waiting.place, doc, waiting.node);
        else
            m_strings.drop(waiting.place);
    }
    if (closed.holds)
        --m_holding;
    // Nothing closed under the parent is needed again unless a held element holds it.
    // All of the parent's children go, text included, so the reader adds text after them
    // to a node of its own, as it would after the closed element.
    xmlNodePtr parent = parser->node;
    if (m_holding > 0 || m_open.size() < 2 || parent != m_open.back().element)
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
    // Elements left open could only give what the tree as it stands gives by reading it.
    for (std::size_t i = 1; i < m_open.size(); ++i) {
        const Open& open = m_open[i];
        if (open.reach.pending || (open.reach.reached & m_path.childTextBits())
            || (open.reach.within & m_path.textWithinBits())) {
            abandon(nullptr);
            return;
        }
    }
    for (std::size_t i = 1; i < m_open.size(); ++i) {
        if (m_open[i].place >= 0)
            m_strings.add(m_open[i].place, doc, m_open[i].element);
    }
    if (m_open.size() == 1)
        takeTexts(doc, m_open.front(), doc->last);
    m_open.resize(1);
    m_holding = 0;
}
