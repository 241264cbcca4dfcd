/*
 * Checks which connections between boxes are refused, and with which exact text, on small graphs
 * built by hand. The two helpers make boxes and wire them directly, without asking the rules, so a
 * test can set up any graph before it queries one. Refusals come back as a string that is null
 * when the connection is allowed, whereas the check for inserting a box into an existing
 * connection answers with a bool and has a separate text.
 */
#include "document/canvas/ConnectionRules.h"

#include "engine/BoxTypeKeys.h"

#include <gtest/gtest.h>

namespace {

BoxPtr box(const QString& title, const QString& type)
{
    auto made = std::make_shared<BoxBaseObj>();
    made->setTitle(title);
    made->setType(type);
    return made;
}

// Records the connection on both boxes, so the graph can be followed downstream as well as
// upstream.
void link(const BoxPtr& from, const BoxPtr& to)
{
    from->addOutConnection(to);
    to->addInConnection(from);
}

TEST(ConnectionRules, RefusesUnderTheFirstRuleThatAppliesWithItsText)
{
    const BoxPtr source = box("Fetch", WCKObjTypeKeySource);
    const BoxPtr p = box("P", WCKObjTypeKeyProcessor);
    const BoxPtr q = box("Q", WCKObjTypeKeyProcessor);
    const BoxPtr r = box("R", WCKObjTypeKeyProcessor);
    const BoxPtr results = box("Kept", WCKObjTypeKeyResults);
    const BoxPtr exported = box("File", WCKObjTypeKeyExport);
    const BoxPtr report = box("Report", WCKObjTypeKeyReport);
    const BoxPtr report2 = box("Other report", WCKObjTypeKeyReport);
    link(source, p);
    link(p, q);
    link(q, r);

    struct Case
    {
        BoxPtr from;
        BoxPtr to;
        QString text; // null: allowed
    };
    // The graph is Fetch → P → Q → R. Several rows break more than one rule, and the text shows
    // which comes first: P is directly upstream of Q, so Q to P gets the narrower message, while R
    // to P, two steps apart, gets the general one. Fetch to Q is allowed, because a second path in
    // the same direction closes no loop.
    const Case cases[] = {
        {p, source, "Sorry, can't in-connect to a Source"},
        // The source rule comes first even for a results box's output.
        {results, source, "Sorry, can't in-connect to a Source"},
        {results, p,
         "Sorry, currently, you can't connect a Results Object's output to any "
         "other object"},
        {exported, p, "Sorry, you can't connect an Export Object's output to any other object"},
        {report, report2,
         "Sorry, you can't connect the output of a report to the input of "
         "another report..."},
        {p, q, "Already connected to this object Q"},
        {q, p,
         "Sorry, can't add an outgoing connection to an object already in the incoming "
         "connections (P)."},
        {r, p,
         "Sorry, can't add an outgoing connection to something already in the object's "
         "upstream connections."},
        {r, results, QString()},
        {p, report, QString()},
        {report, exported, QString()},
        {source, q, QString()},
    };
    for (const Case& c : cases) {
        const QString refusal = ConnectionRules::refusalForConnecting(*c.from, *c.to);
        EXPECT_EQ(refusal, c.text)
            << c.from->title().toStdString() << " -> " << c.to->title().toStdString();
        // Qt compares a null and an empty QString as equal, so the check above can't tell them
        // apart.
        EXPECT_EQ(refusal.isNull(), c.text.isNull());
    }
}

TEST(ConnectionRules, InsertingIsRefusedOnlyWhenItMakesALoop)
{
    const BoxPtr a = box("A", WCKObjTypeKeySource);
    const BoxPtr z = box("Z", WCKObjTypeKeyProcessor);
    const BoxPtr s = box("S", WCKObjTypeKeyProcessor);
    const BoxPtr far = box("Far", WCKObjTypeKeyResults);
    link(a, z);
    // The arguments are the box to insert, then the upstream and downstream ends of the connection
    // it would split.
    EXPECT_FALSE(ConnectionRules::insertionMakesLoop(*s, *a, *z));
    link(z, s); // S below Z: A → S → Z would close Z → S → Z
    EXPECT_TRUE(ConnectionRules::insertionMakesLoop(*s, *a, *z));

    const BoxPtr b = box("B", WCKObjTypeKeyProcessor);
    const BoxPtr c = box("C", WCKObjTypeKeyProcessor);
    link(b, c);
    link(s, far);
    link(far, b); // S above B
    // The loop here runs through another box: B → S would close S → Far → B → S.
    EXPECT_TRUE(ConnectionRules::insertionMakesLoop(*s, *b, *c));
    EXPECT_EQ(ConnectionRules::loopText(),
              "The requested connection would create an infinite loop, so it was ignored.");
}

TEST(ConnectionRules, ATitleWithPlaceholdersIsQuotedAsItStands)
{
    const BoxPtr p = box("P", WCKObjTypeKeyProcessor);
    // With chained QString::arg calls, a %1 inside an inserted title would be taken as a marker
    // for the next argument.
    const BoxPtr q = box("50% %1 done", WCKObjTypeKeyProcessor);
    link(p, q);
    EXPECT_EQ(ConnectionRules::refusalForConnecting(*p, *q),
              "Already connected to this object 50% %1 done");
}

} // namespace
