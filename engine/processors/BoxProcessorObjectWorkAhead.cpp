// The text step run on an input as it arrives, ahead of the box's own run (a command-line
// run only; see workAheadOn).
#include "engine/processors/BoxProcessorObject.h"

#include <exception>
#include <utility>

#include "engine/processors/ProcessorRegistry.h"
#include "engine/processors/workers/TextWorker.h"

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/logging/LineRecorder.h"
#include "toolkit/scripting/NSObjectClassTests.h"

namespace {

// The subtype's text worker when its step may run ahead; nullptr for every other subtype.
const TextWorker* workerRunningAhead(const QString& kind)
{
    const ProcessorRegistry::Entry* entry =
        SubtypeRegistry::find(ProcessorRegistry::subtypes(), kind);
    const auto* worker = entry ? dynamic_cast<const TextWorker*>(entry->worker.get()) : nullptr;
    return worker && worker->runsAhead() ? worker : nullptr;
}

} // namespace

bool BoxProcessorObject::canWorkAhead() const
{
    // A disabled box or one without outgoing connections runs no step at all.
    return isEnabled() && !outConnections().isEmpty() && workerRunningAhead(subtype());
}

bool BoxProcessorObject::workAheadOn(const std::shared_ptr<BoxDataObj>& input)
{
    if (!input || !canWorkAhead())
        return false;
    // A text held as Latin-1 bytes goes to the step as those: the page is then never widened
    // to UTF-16 by a step that works on the bytes, which change in place.
    TextWorker::StepText text;
    if (QByteArray latin1 = input->latin1TextPayload(); !latin1.isNull()) {
        text = std::move(latin1);
    } else {
        const QVariant payload = input->boxDataObject();
        if (!isString(payload))
            return false;
        text = payload.toString();
    }
    // The text is held here from now on: a page is not held twice over while the step works.
    input->setBoxDataObject(QVariant());
    StepMadeAhead made;
    {
        LineRecorder recorder;
        try {
            made.result = workerRunningAhead(subtype())->step(*this, std::move(text));
        } catch (...) {
            // Thrown again at the input's place in the box's run, as it would have been.
            made.failure = std::current_exception();
        }
        made.lines = recorder.finish();
    }
    m_madeAhead.add(input, std::move(made));
    return true;
}

std::optional<StepMadeAhead>
BoxProcessorObject::takeStepMadeAhead(const std::shared_ptr<BoxDataObj>& input)
{
    return m_madeAhead.take(input);
}
