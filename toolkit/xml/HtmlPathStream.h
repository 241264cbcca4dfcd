#pragma once

#include "toolkit/xml/HtmlElementPath.h"
#include "toolkit/xml/XmlDocumentParser.h"

#include <vector>

class XmlNodeStrings;

// Answers an element path while the HTML or XML reader builds the tree, so that the tree of a large
// page is never held whole: an element the path selects gives its string once it is closed
// (its subtree is whole then), and what is closed and not held by a selected element is
// freed. What stays is the open elements and a selected element's subtree, so the strings
// are those the finished tree would give.
//
// A page whose tree is not built in reading order (an element after the root is closed,
// which the reader puts inside the root) is given up: abandoned() then says to read it
// into a whole tree instead.
class HtmlPathStream final : public HtmlParseWatch
{
public:
    HtmlPathStream(const HtmlElementPath& path, XmlNodeStrings& strings);

    void elementStarted(xmlParserCtxtPtr parser, xmlNodePtr element) override;
    void elementEnded(xmlParserCtxtPtr parser, xmlNodePtr element) override;

    // After the reading: selected elements left open (a reading that stopped early) give
    // the strings they have in the tree as it stands.
    void finish(xmlDocPtr doc);
    bool abandoned() const { return m_abandoned; }

private:
    struct Open
    {
        xmlNodePtr element;
        HtmlElementPath::Reach reach;
        qsizetype place; // in document order, when selected; -1 otherwise
    };
    void abandon(xmlParserCtxtPtr parser);

    const HtmlElementPath& m_path;
    XmlNodeStrings& m_strings;
    std::vector<Open> m_open;
    int m_openSelected = 0;
    bool m_rootSeen = false;
    bool m_abandoned = false;
};
