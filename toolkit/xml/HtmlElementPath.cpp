/*
 * Reads an XPath text from left to right into steps and bit masks that can be tested node by node
 * as a page is read. Each path of a union takes a run of bits, one for the document node and one
 * more per element step. The bit it ends on goes into the mask for elements, child text or text
 * within, or into an attribute target. An expression outside the accepted forms gives nothing as
 * soon as that shows, so no half-read path gets out.
 */
#include "toolkit/xml/HtmlElementPath.h"

#include "toolkit/xml/XPathPredicateScan.h"
#include "toolkit/xml/XmlErrorCapture.h"

#include <QStringView>

#include <bit>

namespace {

// The predicates from `at` (moved past them), or nothing when one is not streamable.
std::optional<std::vector<HtmlElementPath::Step::Predicate>> predicatesAt(QStringView text,
                                                                          qsizetype& at)
{
    std::vector<HtmlElementPath::Step::Predicate> predicates;
    while (at < text.size() && text[at] == u'[') {
        // The matching bracket, past nested ones and string literals.
        int depth = 0;
        qsizetype close = at;
        // In "[a[1]]" the depth runs 1, 2, 1, 0 and the last bracket ends the predicate. In
        // "[.=']']" the jump to the closing quote keeps the quoted bracket from counting.
        for (; close < text.size(); ++close) {
            const QChar c = text[close];
            if (c == u'\'' || c == u'"') {
                close = text.indexOf(c, close + 1);
                if (close < 0)
                    return std::nullopt;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        if (close >= text.size())
            return std::nullopt;
        const QStringView inside = text.sliced(at + 1, close - at - 1);
        const std::optional<bool> atClose = xpathPredicateAtClose(inside);
        if (!atClose)
            return std::nullopt;
        HtmlElementPath::Step::Predicate predicate;
        predicate.atClose = *atClose;
        bool plainNumber = !inside.isEmpty();
        for (const QChar c : inside)
            plainNumber = plainNumber && isXPathDigit(c);
        // toInt() gives 0 for digits too large for an int, so such a number, like "[0]", is
        // compiled as an expression instead of becoming a position.
        const int number = plainNumber ? inside.toInt() : 0;
        if (number > 0) {
            predicate.position = number;
        } else {
            // Compiled quietly: an expression that does not compile is left to the whole
            // tree, which reports it.
            const XmlErrorCapture quiet;
            const QByteArray utf8 = inside.toUtf8();
            xmlXPathCompExprPtr compiled =
                xmlXPathCompile(reinterpret_cast<const xmlChar*>(utf8.constData()));
            if (!compiled || quiet.hasError()) {
                xmlXPathFreeCompExpr(compiled);
                return std::nullopt;
            }
            // Copies of a step share this one compiled expression, which is freed with the last of
            // them.
            predicate.expression.reset(compiled, &xmlXPathFreeCompExpr);
        }
        predicates.push_back(std::move(predicate));
        at = close + 1;
    }
    return predicates;
}

} // namespace

std::optional<HtmlElementPath> HtmlElementPath::compile(const QString& xpath)
{
    std::optional<HtmlElementPath> path = compileStreamable(xpath);
    if (path && !path->plain())
        return std::nullopt;
    return path;
}

// Each path of a union sets its own start bit, so exactly one start bit means there is no union.
bool HtmlElementPath::plain() const
{
    return std::popcount(m_startBits) == 1 && m_predicateCount == 0 && m_attributes.empty()
        && m_childTextBits == 0 && m_textWithinBits == 0;
}

// For "//tr/td | //th" the first path has bits 0 (document), 1 (tr) and 2 (td), the second 3
// (document) and 4 (th). The start bits are then 1 + 8 = 9 and the element bits 4 + 16 = 20.
std::optional<HtmlElementPath> HtmlElementPath::compileStreamable(const QString& xpath)
{
    HtmlElementPath path;
    const QStringView text(xpath);
    qsizetype at = 0;
    const qsizetype end = text.size();
    int bit = 0;
    while (true) {
        // One path of the union, from its document bit.
        if (bit >= MaximumBits)
            return std::nullopt;
        path.m_startBits |= quint64(1) << bit;
        const std::size_t firstStep = path.m_steps.size();
        bool closing = false; // the last element step reads subtrees
        bool ended = false; // a text() or attribute step came
        while (at < end && text[at] == u'/') {
            if (ended)
                return std::nullopt;
            const bool anyDepth = at + 1 < end && text[at + 1] == u'/';
            at += anyDepth ? 2 : 1;
            if (at < end && text[at] == u'@') {
                ++at;
                AttributeTarget target{quint64(1) << bit, anyDepth, {}};
                if (at < end && text[at] == u'*')
                    ++at;
                else if ((target.name = xpathAsciiNameAt(text, at)).isEmpty())
                    return std::nullopt;
                path.m_attributes.push_back(target);
                ended = true;
                continue;
            }
            if (text.sliced(at).startsWith(u"text()")) {
                at += 6;
                (anyDepth ? path.m_textWithinBits : path.m_childTextBits) |= quint64(1) << bit;
                ended = true;
                continue;
            }
            // An element that waits for its close is not definite, so childReach() would not carry
            // it to a further step. The bit limit keeps every shift below 64, which leaves a
            // single path at most 63 steps.
            if (closing || bit + 1 >= MaximumBits)
                return std::nullopt;
            Step step;
            step.from = bit;
            step.anyDepth = anyDepth;
            if (at < end && text[at] == u'*')
                ++at;
            else if ((step.name = xpathAsciiNameAt(text, at)).isEmpty())
                return std::nullopt;
            std::optional<std::vector<Step::Predicate>> predicates = predicatesAt(text, at);
            if (!predicates)
                return std::nullopt;
            step.predicates = std::move(*predicates);
            // Predicates are numbered through all steps and paths, so each has a counter of its
            // own: in "//a[1][2]/b[3]" a starts at 0, b at 2, and the count ends at 3.
            step.firstCounter = path.m_predicateCount;
            path.m_predicateCount += int(step.predicates.size());
            for (const Step::Predicate& predicate : step.predicates)
                closing = closing || predicate.atClose;
            path.m_steps.push_back(std::move(step));
            ++bit;
        }
        if (!ended) {
            // No step and no ending was read, as for a relative path or nothing after a "|".
            if (path.m_steps.size() == firstStep)
                return std::nullopt;
            path.m_elementBits |= quint64(1) << bit;
        } else if (path.m_steps.size() == firstStep) {
            // Text or attributes of the document node itself: only its descendants have any.
            const bool within = (path.m_textWithinBits >> bit) & 1
                || (!path.m_attributes.empty() && path.m_attributes.back().bit == quint64(1) << bit
                    && path.m_attributes.back().anyDepth);
            if (!within)
                return std::nullopt;
        }
        // What reads a subtree at the close waits for nothing within it.
        if (closing
            && (((path.m_textWithinBits >> bit) & 1)
                || (!path.m_attributes.empty() && path.m_attributes.back().anyDepth
                    && path.m_attributes.back().bit == quint64(1) << bit)))
            return std::nullopt;
        ++bit;
        // Another path of the union, between spaces.
        qsizetype next = at;
        while (next < end && isXPathSpace(text[next]))
            ++next;
        // Spaces count only around a "|": after "//td " next is at the end but at is not, so the
        // expression is refused.
        if (next == end && at == end)
            return path;
        if (next == end || text[next] != u'|')
            return std::nullopt;
        ++next;
        while (next < end && isXPathSpace(text[next]))
            ++next;
        at = next;
    }
}

// After "//" the target asks whether a holder or the element itself was reached, after "/" only
// the element. Bits still pending count as reached, so the caller must hold such attributes until
// the element closes. A null name matches only "*", whose target name is empty.
quint64 HtmlElementPath::attributeBits(quint64 reached, quint64 within, const char* name) const
{
    quint64 bits = 0;
    for (const AttributeTarget& target : m_attributes) {
        if (!((target.anyDepth ? within : reached) & target.bit))
            continue;
        if (target.name.isEmpty() || (name && target.name == name))
            bits |= target.bit;
    }
    return bits;
}
