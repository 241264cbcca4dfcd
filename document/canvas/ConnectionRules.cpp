/*
 * Judges a proposed connection by the types of its two boxes and by the connection lists they
 * already have, without changing either box. Tests on types and direct neighbours run first, and
 * the walk of everything upstream comes last. Both the connecting and the inserting check look
 * boxes up by identity.
 */
#include "document/canvas/ConnectionRules.h"

#include "engine/BoxTypeKeys.h"

namespace {

// Compares addresses, so two boxes with equal titles stay distinct. An empty list gives false.
bool holds(const BoxList& boxes, const BoxBaseObj& box)
{
    for (const BoxPtr& each : boxes) {
        if (each.get() == &box)
            return true;
    }
    return false;
}

} // namespace

QString ConnectionRules::refusalForConnecting(const BoxBaseObj& source, const BoxBaseObj& target)
{
    if (target.type() == WCKObjTypeKeySource)
        return QStringLiteral("Sorry, can't in-connect to a Source");
    if (source.type() == WCKObjTypeKeyResults)
        return QStringLiteral("Sorry, currently, you can't connect a Results Object's output "
                              "to any other object");
    if (source.type() == WCKObjTypeKeyExport)
        return QStringLiteral("Sorry, you can't connect an Export Object's output to any other "
                              "object");
    if (source.type() == WCKObjTypeKeyReport && target.type() == WCKObjTypeKeyReport)
        return QStringLiteral("Sorry, you can't connect the output of a report to the input of "
                              "another report...");
    if (holds(source.outConnections(), target))
        return QStringLiteral("Already connected to this object %1").arg(target.title());
    // Testing the direct predecessors before the longer walk lets this refusal name the box.
    if (holds(source.inConnections(), target))
        return QStringLiteral("Sorry, can't add an outgoing connection to an object already in "
                              "the incoming connections (%1).")
            .arg(target.title());
    BoxList upstream;
    source.upstreamConnectionsIntoArray(upstream);
    // With A → B → C, the walk from C collects B and A, so C → A is refused.
    if (holds(upstream, target))
        return QStringLiteral("Sorry, can't add an outgoing connection to something already in "
                              "the object's upstream connections.");
    return {};
}

bool ConnectionRules::insertionMakesLoop(const BoxBaseObj& box, const BoxBaseObj& upstream,
                                         const BoxBaseObj& downstream)
{
    // The insertion adds upstream → box → downstream. Given box → X → upstream, box turns up in
    // above; given downstream → X → box, it turns up in below.
    BoxList above;
    upstream.upstreamConnectionsIntoArray(above);
    if (holds(above, box))
        return true;
    BoxList below;
    downstream.downstreamConnectionsIntoArray(below);
    return holds(below, box);
}

QString ConnectionRules::loopText()
{
    return QStringLiteral("The requested connection would create an infinite loop, so it was "
                          "ignored.");
}
