/*
 * Reads a predicate's text once from left to right, token by token, without building a tree or
 * evaluating anything. Two flags carry context from one token to the next, whether an attribute
 * test is due and whether a value has just ended, and a third gathers the answer. The scan gives
 * up with nothing at the first token it cannot place. Names are read in ASCII only, by a helper
 * that moves the scan's position forward.
 */
#include "toolkit/xml/XPathPredicateScan.h"

namespace {

bool isXPathNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// Hyphens and dots continue a name, so a-1 is one name, while a - 1 is a subtraction.
bool isXPathNameCharacter(QChar c)
{
    return isXPathNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

} // namespace

bool isXPathDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isXPathSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Needs at to be no greater than the text's size. When no name starts there, at does not move, so
// a caller's loop must stop on an empty result.
QByteArray xpathAsciiNameAt(QStringView text, qsizetype& at)
{
    const qsizetype start = at;
    if (at == text.size() || !isXPathNameStart(text[at]))
        return {};
    while (at < text.size() && isXPathNameCharacter(text[at]))
        ++at;
    return text.sliced(start, at - start).toLatin1();
}

std::optional<bool> xpathPredicateAtClose(QStringView text)
{
    // Only goes from false to true: one part that needs the subtree settles it, but the scan goes
    // on because a later part may still be refused. Empty text gives false.
    bool atClose = false;
    bool attributeNext = false;
    // Whether what came before ends a value, so that "*" multiplies and a name is an operator.
    bool afterValue = false;
    qsizetype at = 0;
    const qsizetype end = text.size();
    while (at < end) {
        const QChar c = text[at];
        if (isXPathSpace(c)) {
            ++at;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            const qsizetype close = text.indexOf(c, at + 1);
            if (close < 0)
                return std::nullopt;
            at = close + 1;
            afterValue = true;
            continue;
        }
        // Tested before the lone dot: .5 is a number, whereas . is the element itself.
        if (isXPathDigit(c) || (c == u'.' && at + 1 < end && isXPathDigit(text[at + 1]))) {
            while (at < end && (isXPathDigit(text[at]) || text[at] == u'.'))
                ++at;
            afterValue = true;
            continue;
        }
        if (c == u'.') {
            if (at + 1 < end && text[at + 1] == u'.')
                return std::nullopt; // the parent
            ++at;
            atClose = true;
            afterValue = true;
            continue;
        }
        if (c == u'$')
            return std::nullopt;
        if (c == u'/') {
            if (!afterValue)
                return std::nullopt; // from the root
            at += (at + 1 < end && text[at + 1] == u'/') ? 2 : 1;
            atClose = true;
            afterValue = false;
            continue;
        }
        if (c == u'@') {
            ++at;
            attributeNext = true;
            afterValue = false;
            continue;
        }
        // In position() * 2 the star follows a value and multiplies, so an operand is due next. In
        // @* it stands for attributes and leaves the answer alone; by itself it means child
        // elements, which need the close. Both of these end a value, hence the flip.
        if (c == u'*') {
            ++at;
            if (!afterValue) {
                atClose = atClose || !attributeNext;
                attributeNext = false;
            }
            afterValue = !afterValue;
            continue;
        }
        if (c == u')' || c == u']') {
            ++at;
            afterValue = true;
            continue;
        }
        if (QStringView(u"([,|+-=<>!").contains(c)) {
            ++at;
            afterValue = false;
            continue;
        }
        const QByteArray name = xpathAsciiNameAt(text, at);
        if (name.isEmpty()
            || (at < end && text[at] == u':' && !(at + 1 < end && text[at + 1] == u':')))
            return std::nullopt; // not a name this reader knows, or a prefixed one
        // In div div 2 the first div is a child element and ends a value, so the second can only
        // be the operator.
        if (afterValue) {
            if (name != "and" && name != "or" && name != "mod" && name != "div")
                return std::nullopt;
            afterValue = false;
            continue;
        }
        // Spaces may precede :: or the parenthesis, so the look ahead has its own index and at
        // stays put until the kind of name is known.
        qsizetype next = at;
        while (next < end && isXPathSpace(text[next]))
            ++next;
        if (next + 1 < end && text[next] == u':' && text[next + 1] == u':') {
            if (name == "attribute")
                attributeNext = true;
            else if (name == "child" || name == "descendant" || name == "descendant-or-self"
                     || name == "self")
                atClose = true;
            else
                return std::nullopt;
            at = next + 2;
            continue;
        }
        if (next < end && text[next] == u'(') {
            qsizetype after = next + 1;
            while (after < end && isXPathSpace(text[after]))
                ++after;
            const bool noArguments = after < end && text[after] == u')';
            static const char* const subtree[] = {"text", "node", "comment",
                                                  "processing-instruction"};
            // Without arguments these read the element's own text: string-length() > 3 gives true,
            // but string-length(@id) > 3 gives false.
            static const char* const ofTheContext[] = {"string", "string-length", "normalize-space",
                                                       "number"};
            static const char* const others[] = {
                "position",        "true",      "false",       "not",       "boolean",
                "concat",          "contains",  "starts-with", "substring", "substring-before",
                "substring-after", "translate", "sum",         "count",     "floor",
                "ceiling",         "round",     "lang",        "name",      "local-name",
                "namespace-uri"};
            const auto known = [&name](const auto& names) {
                for (const char* known : names) {
                    if (name == known)
                        return true;
                }
                return false;
            };
            if (known(subtree) && !attributeNext) {
                atClose = true;
                afterValue = false; // its parentheses follow
            } else if (known(ofTheContext)) {
                atClose = atClose || noArguments;
            } else if (!known(others)) {
                return std::nullopt; // last(), id(), or a function of no standard
            }
            attributeNext = false;
            // Stops on the parenthesis, not past it, so the main loop scans the arguments:
            // count(@a) gives false, count(a) true.
            at = next;
            continue;
        }
        // A name test: an attribute's, or a child's.
        atClose = atClose || !attributeNext;
        attributeNext = false;
        afterValue = true;
    }
    return atClose;
}
