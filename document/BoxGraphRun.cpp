/*
 * Runs a document's boxes in three stages: sort the receiving boxes into lists, walk the boxes in
 * order and run each enabled source, then send the end messages. A source is processed, its values
 * are handed to the boxes it feeds, and the results boxes hear that its pass is over before the
 * next source starts. Processors are not started by the walk itself; data reaches them through the
 * hand-off or the arrival callback. Cancelling stops further processing but not the closing
 * messages.
 */
#include "document/BoxGraphRun.h"

#include "engine/BoxHandOff.h"
#include "engine/BoxTypeKeys.h"

namespace {

// Keeps a reference to the rules, not a copy, so the rules must outlive it; run() ensures this by
// using it as a local.
class Walk
{
public:
    explicit Walk(const BoxGraphRun::Rules& rules) : m_rules(rules) { }

    // The results boxes, enabled or not, that act on the end of each source's pass.
    void setPassListeners(BoxList boxes) { m_passListeners = std::move(boxes); }

    bool cancelled() const { return m_rules.cancelled && m_rules.cancelled(); }
    void note(BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target = {}) const
    {
        if (m_rules.note)
            m_rules.note(step, box, target);
    }

    void runSource(const BoxPtr& source) const
    {
        note(BoxGraphRun::Step::Source, source);
        const BoxList outs = source->outConnections();
        if (outs.isEmpty() && !m_rules.passAfterUnconnectedSource)
            return;
        if (!outs.isEmpty()) {
            // A cancelled run skips only process(). The notes, the hand-off call and the pass
            // messages still follow, and the hand-off gets the same test through its own
            // `cancelled` rule.
            if (!cancelled()) {
                const bool watched = m_rules.releaseHandedValues && m_rules.workAheadOnArrivals
                    && watchArrivals(source, outs);
                source->process();
                // The callback is meant for this process() call alone, so it is taken off before
                // the values are handed on.
                if (watched)
                    source->setArrival({});
            }
            note(BoxGraphRun::Step::SourceProcessed, source);
            BoxHandOff::Rules handOff;
            handOff.procPathName = source->title() + QStringLiteral("-");
            handOff.resultKinds = {WCKObjTypeKeyResults, WCKObjTypeKeyExport, WCKObjTypeKeyReport};
            handOff.resultsWithoutTitle = !m_rules.resultsHearTheSourceTitle;
            handOff.unknownKind = [&](const BoxPtr& target) {
                note(BoxGraphRun::Step::UnknownTarget, source, target);
            };
            handOff.handingOff = [&](const BoxPtr& target) {
                note(BoxGraphRun::Step::HandOff, source, target);
            };
            handOff.cancelled = [this] { return cancelled(); };
            handOff.releaseValues = m_rules.releaseHandedValues;
            // The values are fetched before the source is told to release them; the other way
            // round there could be nothing left to hand on. The list is then moved, so this
            // function keeps no second hold on the data.
            QVariantList values = source->valueArray();
            if (m_rules.releaseHandedValues && !BoxHandOff::valuesReadAtEnd(*source))
                source->releaseHandedOnValues();
            BoxHandOff::handOff(outs, std::move(values), source->title(), handOff);
        }
        note(BoxGraphRun::Step::PassFinished, source);
        for (const BoxPtr& box : m_passListeners)
            box->handleSourceObjectDidFinishPass();
    }

private:
    // Has the source hand each load to the one processor it feeds, as the load arrives,
    // when that processor can work on it then; answers whether it does.
    static bool watchArrivals(const BoxPtr& source, const BoxList& outs)
    {
        if (outs.size() != 1 || outs.first()->type() != WCKObjTypeKeyProcessor
            || !outs.first()->canWorkAhead())
            return false;
        // The callback holds the processor weakly, so it does not keep the box alive. If the box
        // is gone, it answers false for that load.
        return source->setArrival(
            [processor = std::weak_ptr(outs.first())](const std::shared_ptr<BoxDataObj>& load) {
                const BoxPtr taker = processor.lock();
                return taker && taker->workAheadOn(load);
            });
    }

    BoxList m_passListeners;
    const BoxGraphRun::Rules& m_rules;
};

} // namespace

BoxList BoxGraphRun::run(BoxList boxes, const Rules& rules)
{
    Walk walk(rules);
    // Every enabled receiving box hears the end of the run, cancelled or not, so none keeps
    // a half-made result into the next run.
    BoxList resultsList, exports, reports, sources, passListeners;
    // Results boxes join the pass listeners before the enabled test, so disabled ones hear each
    // pass too, but only enabled ones get the end message. The lists are filled before any source
    // runs, so the listeners are complete for the first pass.
    for (const BoxPtr& box : std::as_const(boxes)) {
        const QString type = box->type();
        if (type == WCKObjTypeKeyResults)
            passListeners.append(box);
        if (!box->isEnabled())
            continue;
        if (type == WCKObjTypeKeyResults)
            resultsList.append(box);
        else if (type == WCKObjTypeKeyExport)
            exports.append(box);
        else if (type == WCKObjTypeKeyReport)
            reports.append(box);
    }
    walk.setPassListeners(std::move(passListeners));
    for (const BoxPtr& box : std::as_const(boxes)) {
        // Tested before cancellation, so a disabled box is noted as disabled even in a cancelled
        // run.
        if (!box->isEnabled()) {
            walk.note(Step::DisabledBox, box);
            continue;
        }
        if (walk.cancelled()) {
            walk.note(Step::CancelledBeforeBox, box);
            continue;
        }
        const QString type = box->type();
        if (type == WCKObjTypeKeySource) {
            // Added before it runs, so a source during which the run is cancelled is still in the
            // answer, while later ones are not.
            sources.append(box);
            walk.runSource(box);
        } else if (type != WCKObjTypeKeyProcessor && type != WCKObjTypeKeyResults
                   && type != WCKObjTypeKeyExport && type != WCKObjTypeKeyReport) {
            walk.note(Step::UnknownBoxType, box);
        }
    }
    // Reports hear the end first, then results, then exports, whatever their order in the
    // document.
    for (const BoxPtr& box : std::as_const(reports)) {
        box->handleDocumentSourcesFinishedLoading();
        if (rules.reportsHearTheEnd)
            box->handleDocumentDidEndProcessing();
    }
    for (const BoxPtr& box : std::as_const(resultsList))
        box->handleDocumentDidEndProcessing();
    for (const BoxPtr& box : std::as_const(exports))
        box->handleDocumentDidEndProcessing();
    return sources;
}
