#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// An XPath expression that is only a path of element steps from the root, such as "//td",
// "/html/body/table/tr/td" or "//table//*": each step "/" or "//", then an element name or
// "*". Which elements it selects can be told as each element starts, from the elements
// that hold it, so a page can be answered while it is being read.
class HtmlElementPath
{
public:
    // A default-made path has no step and selects no element.
    // The path, or nothing for any other expression (predicates, attributes, text(),
    // functions, relative paths, prefixed names, spaces...).
    static std::optional<HtmlElementPath> compile(const QString& xpath);

    // What the steps have reached at one node: bit k of `reached` says the first k steps
    // select it, bit k of `within` that they select it or a node holding it.
    struct Reach
    {
        quint64 reached = 1;
        quint64 within = 1;
    };
    // The document node's reach.
    static Reach documentReach() { return {}; }
    // The reach of an element of that name whose parent has `parent`; a null name is one that
    // only "*" takes (an element in a namespace).
    Reach childReach(const Reach& parent, const char* name) const;
    // Whether the whole path selects a node of that reach.
    bool selects(const Reach& reach) const { return (reach.reached >> m_steps.size()) & 1; }

private:
    struct Step
    {
        bool anyDepth; // "//": a child of the node reached or of any node within it
        QByteArray name; // empty for "*"
    };
    // One bit per step and one for the document node.
    static constexpr std::size_t MaximumSteps = 63;
    std::vector<Step> m_steps;
};
