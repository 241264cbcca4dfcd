#pragma once

#include "toolkit/text/TextTable.h"

#include <QString>

#include <libxml/tree.h>

#include <utility>
#include <vector>

// The string an XPath query takes from a node: stringMethod 1 its string value, 2 its
// canonical XML with comments, anything else its XML text. A null QString when the node
// gives none.
QString xmlNodeString(xmlDocPtr doc, xmlNodePtr node, int stringMethod);
// The node's XML text, written as XML even when the document came from the HTML reader.
QString xmlTextOfNode(xmlNodePtr node);

// The strings of the nodes a query picks, each given at its place in document order (which
// need not be the order in which they are given), held compactly until handed on.
class XmlNodeStrings
{
public:
    explicit XmlNodeStrings(int stringMethod) : m_stringMethod(stringMethod) { }
    int stringMethod() const { return m_stringMethod; }

    // The place of the next node in document order.
    qsizetype reservePlace() { return m_places++; }
    // The node's string at its place; the node is not needed afterwards.
    void add(qsizetype place, xmlDocPtr doc, xmlNodePtr node);
    // The place stays empty: its node turned out not to be selected.
    void drop(qsizetype place);

    // The strings in document order; a console line for each node that gave none, in the
    // same order. Holds nothing afterwards.
    TextTable take();

private:
    // From now on each string keeps its place.
    void leaveDocumentOrder();

    int m_stringMethod;
    qsizetype m_places = 0;
    qsizetype m_added = 0;
    TextTable m_strings;
    // Once a node came out of document order: the place of each string held.
    bool m_outOfOrder = false;
    std::vector<qsizetype> m_placeOfString;
    // The nodes that gave no string: their places and names.
    std::vector<std::pair<qsizetype, QString>> m_missing;
    // While in document order: the places dropped.
    std::vector<qsizetype> m_dropped;
};
