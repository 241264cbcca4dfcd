#pragma once

#include "toolkit/xml/HtmlElementPath.h"
#include "toolkit/xml/XmlDocumentParser.h"

#include <libxml/xpath.h>

#include <memory>
#include <vector>

class XmlNodeStrings;

// Answers a streamable path while the HTML or XML reader builds the tree, so that the tree of
// a large page is never held whole: an element the path selects gives its string once it is
// closed (its subtree is whole then), a text node once the next element starts or its parent
// closes (nothing is added to it afterwards), an attribute as its element starts. What is
// closed and not held by a selected element, or by one whose predicates read its subtree, is
// freed. What stays is the open elements and such elements' subtrees, so the strings are
// those the finished tree would give.
//
// A page whose tree is not built in reading order (an element after the root is closed,
// which the reader puts inside the root), or a predicate that fails to evaluate, is given
// up: abandoned() then says to read it into a whole tree instead.
class HtmlPathStream final : public HtmlParseWatch
{
public:
    HtmlPathStream(const HtmlElementPath& path, XmlNodeStrings& strings);
    ~HtmlPathStream() override;

    void elementStarted(xmlParserCtxtPtr parser, xmlNodePtr element) override;
    void elementEnded(xmlParserCtxtPtr parser, xmlNodePtr element) override;

    // After the reading: selected elements left open (a reading that stopped early) give
    // the strings they have in the tree as it stands; open elements that still wait for
    // their close give the reading up.
    void finish(xmlDocPtr doc);
    bool abandoned() const { return m_abandoned; }

private:
    // A node whose string waits for its element's predicates: taken when they pass for one
    // of `bits`.
    struct Waiting
    {
        qsizetype place;
        xmlNodePtr node;
        quint64 bits;
    };
    struct Open
    {
        xmlNodePtr element;
        HtmlElementPath::Reach reach;
        qsizetype place; // in document order, when selected or maybe selected; -1 otherwise
        bool holds; // its subtree stays until it closes
        std::vector<Waiting> waiting;
    };
    void abandon(xmlParserCtxtPtr parser);
    // The step's predicates for an element whose parent is open at parentDepth: at its start
    // those that do not read its subtree, at its close the others.
    HtmlElementPath::Verdict verdict(std::size_t step, bool atClose, xmlDocPtr doc,
                                     xmlNodePtr element, std::size_t parentDepth);
    // The text and CDATA nodes before `last` back to an element (or the first child), for
    // an element of that reach: taken, or left waiting on it.
    void takeTexts(xmlDocPtr doc, Open& holder, xmlNodePtr last);
    void take(xmlDocPtr doc, Open& holder, xmlNodePtr node, quint64 bits);

    const HtmlElementPath& m_path;
    XmlNodeStrings& m_strings;
    std::vector<Open> m_open;
    // Per open element and predicate: how many of its children passed the predicates before.
    std::vector<int> m_counters;
    struct FreeContext
    {
        void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
    };
    std::unique_ptr<xmlXPathContext, FreeContext> m_context;
    int m_holding = 0;
    bool m_rootSeen = false;
    bool m_abandoned = false;
};
