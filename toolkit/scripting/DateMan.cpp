/*
 * Turns a span in seconds into whole days and picks the first phrase whose upper bound holds them.
 */
#include "toolkit/scripting/DateMan.h"

#include "toolkit/foundation/StringTable.h"

#include <cmath>

QString DateMan::daysToNearestMonthOrSo(double seconds)
{
    // floor runs before fabs, so 32.5 days count as 32 but -32.5 days as 33.
    const double days = std::fabs(std::floor(seconds / 86400.0));
    const char* phrase = "more than a year.";
    if (days <= 32)
        phrase = "less than a month.";
    else if (days <= 61)
        phrase = "more than a month.";
    else if (days <= 92)
        phrase = "a few months.";
    else if (days <= 181)
        phrase = "almost six months.";
    else if (days <= 364)
        phrase = "more than six months.";
    return StringTable::localizedString(QString::fromLatin1(phrase));
}
