#pragma once

#include <QHash>
#include <QVariant>

#include <deque>
#include <memory>
#include <optional>
#include <variant>

#include "engine/processors/StepMadeAhead.h"

class BoxDataObj;

// What a processor's step made ahead of the box's run, one entry per input in the order the
// inputs arrived (BoxProcessorObject::workAheadOn). The run takes them in its input order,
// mostly the same: each entry is then found where the last one taken was. A long run holds
// an entry per page, so an entry is small: the input held weakly (an address used again never
// finds another's result) and mostly the value alone; the rest (bytes, lines, what the step
// threw) is held aside for a step that made it.
class MadeAheadTable
{
public:
    void add(const std::shared_ptr<BoxDataObj>& input, StepMadeAhead made);
    // What was made of `input`, moved out; nothing when nothing was.
    std::optional<StepMadeAhead> take(const std::shared_ptr<BoxDataObj>& input);
    void clear();

private:
    struct Entry
    {
        std::weak_ptr<BoxDataObj> input;
        std::variant<QVariant, std::shared_ptr<StepMadeAhead>> made;
    };
    // The entry for `input` at or after the next one in order, else anywhere; nullptr if none.
    Entry* find(const std::shared_ptr<BoxDataObj>& input);

    // Chunked: a long run's table grows without copies and without room held in reserve,
    // and the entries already taken go from its front while the run takes the rest.
    std::deque<Entry> m_entries;
    // Places count from the first entry added: m_entries starts at m_first.
    std::size_t m_first = 0;
    std::size_t m_next = 0;
    // Made on the first input taken out of order (loads that finished in another order than
    // the list's): the place of each entry, by input.
    std::optional<QHash<const BoxDataObj*, std::size_t>> m_places;
};
