// The text step run on an input as it arrives, ahead of the box's own run (a command-line
// run only; see workAheadOn).
#include "engine/processors/BoxProcessorObject.h"

#include <exception>

#include "engine/processors/ProcessorRegistry.h"
#include "engine/processors/workers/TextWorker.h"

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogWithhold.h"
#include "toolkit/scripting/NSObjectClassTests.h"

namespace {

// Counts the console lines written while it lives, instead of writing them.
class ConsoleWithheld
{
public:
    ConsoleWithheld() : m_previous(Console::setSink([this](const QString&) { ++m_count; })) { }
    ~ConsoleWithheld() { Console::setSink(std::move(m_previous)); }
    ConsoleWithheld(const ConsoleWithheld&) = delete;
    ConsoleWithheld& operator=(const ConsoleWithheld&) = delete;
    int count() const { return m_count; }

private:
    int m_count = 0;
    Console::Sink m_previous;
};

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
    const TextWorker* worker = workerRunningAhead(subtype());
    // A text held as Latin-1 bytes is worked on as those when the step can: the page is then
    // never widened to UTF-16, and the bytes taken out change in place.
    const bool asLatin1 = !input->latin1TextPayload().isNull() && worker->runsOnLatin1(*this);
    QString text;
    QByteArray latin1;
    if (asLatin1) {
        latin1 = input->latin1TextPayload();
    } else {
        const QVariant payload = input->boxDataObject();
        if (!isString(payload))
            return false;
        text = payload.toString();
    }
    // The text is held here from now on: a page held as its Latin-1 bytes is not held twice
    // over while the step works on it. It goes back as it was when the step cannot run now
    // (a step that changes the bytes writes no line and leaves them when it throws).
    const bool heldAsLatin1 = !input->latin1TextPayload().isNull();
    input->setBoxDataObject(QVariant());
    const auto giveBack = [&] {
        if (asLatin1)
            input->setLatin1TextPayload(latin1);
        else if (heldAsLatin1)
            input->setLatin1TextPayload(text.toLatin1());
        else
            input->setBoxDataObject(text);
        return false;
    };
    TextStepResult result;
    {
        const ConsoleWithheld console;
        const LogWithhold log;
        try {
            if (asLatin1)
                result = worker->transformLatin1(*this, latin1);
            else
                result.value = worker->step(*this, text);
        } catch (const std::exception&) {
            // The run does it again in its place, and fails there as it would have.
            return giveBack();
        }
        if (console.count() > 0 || log.count() > 0)
            return giveBack();
    }
    m_madeAhead.insert(input.get(), {input, std::move(result)});
    return true;
}

std::optional<TextStepResult>
BoxProcessorObject::takeResultMadeAhead(const std::shared_ptr<BoxDataObj>& input)
{
    const auto found = m_madeAhead.find(input.get());
    if (found == m_madeAhead.end())
        return std::nullopt;
    std::optional<TextStepResult> result;
    // Moved out, so that the bytes of a Latin-1 result are held once.
    if (found->input.lock() == input)
        result = std::move(found->result);
    m_madeAhead.erase(found);
    return result;
}
