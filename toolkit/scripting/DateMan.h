#pragma once

#include <QString>

// Coarse phrases for how long something has lasted.
class DateMan
{
public:
    // A time span in seconds, of either sign, as "less than a month." ... "more than a
    // year.", looked up in the string table.
    static QString daysToNearestMonthOrSo(double seconds);
};
