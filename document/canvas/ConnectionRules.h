#pragma once

#include <QString>

#include "engine/BoxBaseObj.h"

// Which connections the mouse may make. The rules are checked in order and the first that
// applies refuses the connection with its text; a dragged box inserted into a connection
// is refused only when it would close a loop.
class ConnectionRules
{
public:
    // The refusal text for source → target, or a null string when the connection is allowed.
    static QString refusalForConnecting(const BoxBaseObj& source, const BoxBaseObj& target);
    // Whether putting box between upstream and downstream would make a loop.
    static bool insertionMakesLoop(const BoxBaseObj& box, const BoxBaseObj& upstream,
                                   const BoxBaseObj& downstream);
    static QString loopText();
};
