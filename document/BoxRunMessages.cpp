/*
 * Delivers each run message by testing with dynamic_cast what the box is. Results and report boxes
 * are called on their concrete classes, other listeners through RunMessageReceiver, and a box that
 * matches neither is passed over in silence. The remaining functions handle the values and loads a
 * source gathers during a run.
 */
#include "document/BoxRunMessages.h"

#include "document/RunMessageReceiver.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"

namespace BoxRunMessages {

void handleSourceObjectDidFinishPass(const BoxPtr& box)
{
    // The concrete class is tried first and the interface only in the else, so a box that matched
    // both would still get the message once.
    if (auto* results = dynamic_cast<BoxResultObject*>(box.get()))
        results->handleSourceObjectDidFinishPass();
    else if (auto* receiver = dynamic_cast<RunMessageReceiver*>(box.get()))
        receiver->handleSourceObjectDidFinishPass();
}

bool hearsSourcePass(const BoxPtr& box)
{
    // A results box keeps nothing per pass (its handler is empty).
    return !dynamic_cast<BoxResultObject*>(box.get())
        && dynamic_cast<RunMessageReceiver*>(box.get());
}

void handleDocumentSourcesFinishedLoading(const BoxPtr& box)
{
    // The report box lives in the engine, which cannot know the receiver interface.
    if (auto* report = dynamic_cast<BoxReportObject*>(box.get()))
        report->handleDocumentSourcesFinishedLoading();
    else if (auto* receiver = dynamic_cast<RunMessageReceiver*>(box.get()))
        receiver->handleDocumentSourcesFinishedLoading();
}

void emptyContents(const BoxPtr& box)
{
    if (auto* results = dynamic_cast<BoxResultObject*>(box.get()))
        results->emptyContents();
    else if (auto* receiver = dynamic_cast<RunMessageReceiver*>(box.get()))
        receiver->emptyContents();
}

void dropSourceData(const BoxPtr& box)
{
    // The value array is reset for whatever box is passed; only the URL text needs a source.
    box->setValueArray({});
    if (auto* source = dynamic_cast<BoxSourceObject*>(box.get()))
        source->setUrlData(QStringLiteral(""));
}

void releaseSourceValues(const BoxPtr& box)
{
    // Empties the array through its accessor instead of setting a new one, and leaves the URL text
    // alone, unlike dropSourceData.
    box->valueArray().clear();
    if (auto* source = dynamic_cast<BoxSourceObject*>(box.get()))
        source->setPendingLoads({});
}

int pendingLoadCount(const BoxPtr& box)
{
    if (auto* source = dynamic_cast<BoxSourceObject*>(box.get()))
        return int(source->pendingLoads().size());
    return 0;
}

} // namespace BoxRunMessages
