#pragma once

#include "core/CoreExport.h"

// Run messages that are not part of the box base class. A box kind that wants them (report
// boxes, boxes made for tests) implements this beside BoxBaseObj; results boxes get theirs
// through their own class.
class QUILL_CORE_EXPORT RunMessageReceiver
{
public:
    virtual ~RunMessageReceiver() = default;
    virtual void handleSourceObjectDidFinishPass() { }
    virtual void handleDocumentSourcesFinishedLoading() { }
    virtual void emptyContents() { }
};
