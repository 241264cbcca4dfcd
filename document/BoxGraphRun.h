#pragma once

#include <functional>

#include "engine/BoxBaseObj.h"

// The walk that the document's run and the command-line run share: the boxes in array
// order, each enabled source processed and its data handed to the boxes it feeds, the pass
// message to every results box, then the end messages. The two runs differ only in the
// rules below and in the lines they write, which they write from `note`.
class BoxGraphRun
{
public:
    enum class Step {
        DisabledBox, // box: not enabled, skipped
        CancelledBeforeBox, // box: skipped because the run was cancelled
        Source, // box: an enabled source is reached
        SourceProcessed, // box: the source's process returned
        HandOff, // box hands its data to target (not yet handed)
        UnknownTarget, // target's type is none of the receiving kinds
        PassFinished, // box: the results boxes are about to hear the pass
        UnknownBoxType, // box's type is none of the five kinds
    };
    using Note = std::function<void(Step step, const BoxPtr& box, const BoxPtr& target)>;

    struct Rules
    {
        // Results boxes get the source's title with the data (addResultFrom), not addResult.
        bool resultsHearTheSourceTitle = false;
        // A source without outgoing connections still ends a pass for the results boxes.
        bool passAfterUnconnectedSource = false;
        // Report boxes also hear handleDocumentDidEndProcessing, right after their
        // handleDocumentSourcesFinishedLoading.
        bool reportsHearTheEnd = false;
        // Each box lets go of its values once the boxes it feeds have taken them: in a
        // command-line run nobody looks at them afterwards (see BoxHandOff::Rules).
        bool releaseHandedValues = false;
        // A source that feeds only a processor lets it work on each load as the load
        // arrives, where the processor can do so without a change to what anyone sees
        // (BoxProcessorObject::workAheadOn): the loads need not wait, whole, for the last.
        // Only with releaseHandedValues, as the loads lose their data to it.
        bool workAheadOnArrivals = false;
        // Tested between steps; empty for a run that cannot be cancelled.
        std::function<bool()> cancelled;
        Note note;
    };

    // Runs the boxes (the list is held for the whole run, so boxes removed from their
    // document meanwhile stay alive). Answers the enabled sources it reached.
    static BoxList run(BoxList boxes, const Rules& rules);
};
