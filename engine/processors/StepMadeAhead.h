#pragma once

#include <exception>
#include <utility>

#include "engine/processors/TextStepResult.h"
#include "toolkit/logging/LineRecorder.h"

// A text step run on an input before the box's run reached it: what it made, the lines it
// wrote meanwhile (recorded, not written) and what it threw, if it threw.
struct StepMadeAhead
{
    TextStepResult result;
    RecordedLines lines;
    std::exception_ptr failure;

    // At the place where the box's run applies the step: writes the step's lines there, then
    // throws what the step threw, or answers what it made.
    TextStepResult replay() &&
    {
        lines.replay();
        if (failure)
            std::rethrow_exception(failure);
        return std::move(result);
    }
};
