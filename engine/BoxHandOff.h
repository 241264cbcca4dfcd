#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

#include "engine/BoxBaseObj.h"

// How a box hands its values to the boxes it feeds. The document's run, a processor's
// doneProcessing and a report's delivery all hand off here; they differ only in the rules.
// Each target in turn: it takes the given processing path; a processor takes the values as
// its own (setValueArray); a kind in `resultKinds` takes them as a result, with the giver's
// title (addResultFrom) or, for a results box under `resultsWithoutTitle`, without
// (addResult); then the target processes. A target of any other kind is only reported.
namespace BoxHandOff {

struct Rules
{
    // The processing path every target gets first, whatever its kind.
    QString procPathName;
    // The kinds that take the values as a result; a processor is always known.
    QStringList resultKinds;
    // A results box takes the values without the giver's title.
    bool resultsWithoutTitle = false;
    // A target of an unknown kind is still told to process (after `unknownKind`).
    bool processUnknownKinds = false;
    // Told about a target of an unknown kind.
    std::function<void(const BoxPtr& target)> unknownKind;
    // Told just before a target of a known kind takes the values.
    std::function<void(const BoxPtr& target)> handingOff;
    // Tested before each target and again just before it takes the values; true stops the
    // hand-off there. Empty for a hand-off that cannot be cancelled.
    std::function<bool()> cancelled;
    // Nobody looks at a box's values once it has handed them on (a command-line run): the
    // giver of handOn() keeps none, and the last target gets the list itself, so values
    // live only until the next box has made its own. The hand-offs queued by targets
    // follow the rule of the one delivering to them.
    bool releaseValues = false;
};

// Hands `values`, coming from the box titled `fromTitle`, to each of `targets` in order,
// and returns when every target's branch is done.
// Both lists are taken by value (shared, not copied), so a target's run may edit the
// giver's connections or values safely, and every target gets the same list data.
void handOff(BoxList targets, QVariantList values, const QString& fromTitle, const Rules& rules);

// The same for a box handing on at the end of its own run, then `then` (the rest of that
// run) once every target's branch is done. When `giver` is itself a target of a hand-off
// that is delivering to it, its targets are queued in front of that hand-off's next target
// and the call returns at once: the caller must do nothing after it but return. So a chain
// of boxes runs in the same depth-first order as nested calls would, without a stack frame
// per box.
// Whether `box` is being processed now by a hand-off that releases the values it hands
// (Rules::releaseValues): nobody looks at the box's inputs once it has made its outputs.
bool handsValuesOver(const BoxBaseObj& box);

// Whether a box that `giver` feeds reads the giver's values at the end of the run
// (BoxBaseObj::readsInputValuesAtEnd): then the giver keeps them, whatever the rules.
bool valuesReadAtEnd(const BoxBaseObj& giver);

void handOn(BoxBaseObj& giver, BoxList targets, QVariantList values, const Rules& rules,
            std::function<void()> then);

} // namespace BoxHandOff
