#pragma once

class BoxExportObject;

// The worker of one export subtype: it writes what the box has gathered in the run (its
// input: the current result and the results by input) to the subtype's destination. An
// export writes on each pass of a run, at the end of it, or (as its settings say) at either.
// Errors set the box's error flag and go to the log and the console, as the run has always
// reported them.
class ExportWorker
{
public:
    virtual ~ExportWorker() = default;

    // A pass of the run, after a result came in; most exports write only at the end.
    virtual void pass(BoxExportObject& box) const;
    // The end of the run.
    virtual void atEnd(BoxExportObject& box) const = 0;
    // Whether pass writes out the latest delivery's record.
    virtual bool writesOnPass(const BoxExportObject& box) const;
    // Whether atEnd reads the value arrays of the upstream boxes (not the box's results).
    virtual bool readsInputValuesAtEnd(const BoxExportObject& box) const;
};
