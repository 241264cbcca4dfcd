#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/xpath.h>

#include <memory>
#include <optional>
#include <vector>

// An XPath expression that can be answered while the page is read: one path, or a union of
// paths, from the root, such as "//td", "/html/body/table/tr/td", "//table[2]//td[1]",
// "//a[@class='x']/@href", "//tr/td/text()" or "//td[.='tide'] | //th". Each path is element
// steps ("/" or "//", then an element name or "*", then predicates), and after them maybe one
// text() or attribute step. Which elements a step takes can be told as each element starts,
// from the elements that hold it, its attributes and its place among its siblings; a
// predicate of the last element step may also read the element's own subtree, and is then
// told when the element closes.
class HtmlElementPath
{
public:
    // A default-made path has no step and selects no node.
    // A path of element steps alone, or nothing for any other expression (predicates,
    // attributes, text(), unions, functions, relative paths, prefixed names, spaces...).
    static std::optional<HtmlElementPath> compile(const QString& xpath);
    // Any expression of the forms above, or nothing.
    static std::optional<HtmlElementPath> compileStreamable(const QString& xpath);

    // What the steps have reached at one node: bit b of `reached` says some path's first
    // steps up to bit b select it, bit b of `within` that they select it or a node holding
    // it; `pending` holds the bits of `reached` that still wait for the element to close.
    struct Reach
    {
        quint64 reached = 0;
        quint64 within = 0;
        quint64 pending = 0;
        quint64 definite() const { return reached & ~pending; }
    };
    // The document node's reach.
    Reach documentReach() const { return {m_startBits, m_startBits, 0}; }

    // What a step's predicates say of an element.
    enum class Verdict { Fails, Passes, AtClose };
    // One element step: a child (or, after "//", any descendant) of a node that has the bit
    // `from`, of that name (any for an empty name), whose predicates pass, has bit from + 1.
    struct Step
    {
        int from = 0;
        bool anyDepth = false;
        QByteArray name;
        struct Predicate
        {
            std::shared_ptr<xmlXPathCompExpr> expression;
            int position = 0; // a plain [n]: the n-th, told without the expression
            bool atClose = false; // reads the element's subtree
        };
        std::vector<Predicate> predicates;
        int firstCounter = 0; // index of its first predicate among all of them
    };
    const std::vector<Step>& steps() const { return m_steps; }
    int predicateCount() const { return m_predicateCount; }

    // The reach of an element of that name whose parent has `parent`; a null name is one that
    // only "*" takes (an element in a namespace). `verdict(step)` tells the step's predicates.
    template <typename Verdicts>
    Reach childReach(const Reach& parent, const char* name, Verdicts&& verdict) const;

    // Bits whose nodes the paths select: elements reaching them; the text children or the
    // attributes of elements reaching them; the text or attributes within such elements.
    quint64 elementBits() const { return m_elementBits; }
    quint64 childTextBits() const { return m_childTextBits; }
    quint64 textWithinBits() const { return m_textWithinBits; }
    // The bits, of those reached or within, that select this attribute (a null name is one
    // in a namespace).
    quint64 attributeBits(quint64 reached, quint64 within, const char* name) const;

private:
    bool plain() const;
    struct AttributeTarget
    {
        quint64 bit;
        bool anyDepth;
        QByteArray name; // empty for "*"
    };
    // One bit per step and one for the document node, for each path of the union.
    static constexpr int MaximumBits = 64;
    std::vector<Step> m_steps;
    std::vector<AttributeTarget> m_attributes;
    quint64 m_startBits = 0;
    quint64 m_elementBits = 0;
    quint64 m_childTextBits = 0;
    quint64 m_textWithinBits = 0;
    int m_predicateCount = 0;
};

template <typename Verdicts>
HtmlElementPath::Reach HtmlElementPath::childReach(const Reach& parent, const char* name,
                                                   Verdicts&& verdict) const
{
    Reach reach;
    for (std::size_t k = 0; k < m_steps.size(); ++k) {
        const Step& step = m_steps[k];
        const quint64 from = step.anyDepth ? parent.within : parent.definite();
        if (!((from >> step.from) & 1))
            continue;
        if (!step.name.isEmpty() && (!name || step.name != name))
            continue;
        const Verdict said = step.predicates.empty() ? Verdict::Passes : verdict(k);
        if (said == Verdict::Fails)
            continue;
        const quint64 bit = quint64(1) << (step.from + 1);
        reach.reached |= bit;
        if (said == Verdict::AtClose)
            reach.pending |= bit;
    }
    reach.within = parent.within | reach.definite();
    return reach;
}
