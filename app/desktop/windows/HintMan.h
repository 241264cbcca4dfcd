#pragma once

#include <QString>
#include <QStringList>

// The start-up hints: one of a fixed set of string keys, chosen at random.
class HintMan
{
public:
    // The text of one hint, drawn from the process's generator (seeded once at start-up).
    static QString hint();
    static const QStringList& hintKeys();
};
