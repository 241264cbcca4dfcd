#include "engine/BoxHandOff.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "engine/BoxTypeKeys.h"

namespace BoxHandOff {

namespace {

// One giver's hand-off: its targets, the next one to deliver to, and what runs after the
// last.
struct Frame
{
    BoxList targets;
    qsizetype next = 0;
    QVariantList values;
    QString fromTitle;
    Rules rules;
    std::function<void()> then;
};

// The work list of one outermost hand-off. A deque, so a frame stays where it is while
// frames are pushed behind it during a delivery.
struct Walk
{
    std::deque<Frame> frames;
    // The target whose process() runs now; its handOn() is queued here.
    const BoxBaseObj* delivering = nullptr;
    // Whether the delivery now running releases the values handed (see handsValuesOver).
    bool deliveringForGood = false;
    bool releaseValues = false;
};

thread_local Walk* t_walk = nullptr;

bool cancelledBy(const Rules& rules)
{
    return rules.cancelled && rules.cancelled();
}

void processTarget(Walk& walk, const BoxPtr& target)
{
    walk.delivering = target.get();
    target->process();
    walk.delivering = nullptr;
}

void handOffTo(Walk& walk, const BoxPtr& target, Frame& frame)
{
    const Rules& rules = frame.rules;
    target->setProcPathName(rules.procPathName);
    const QString kind = target->type();
    const bool isProcessor = kind == WCKObjTypeKeyProcessor;
    if (!isProcessor && !rules.resultKinds.contains(kind)) {
        if (rules.unknownKind)
            rules.unknownKind(target);
        if (rules.processUnknownKinds)
            processTarget(walk, target);
        return;
    }
    if (rules.handingOff)
        rules.handingOff(target);
    if (cancelledBy(rules))
        return;
    {
        const bool last = frame.next == frame.targets.size();
        const QVariantList values =
            rules.releaseValues && last ? std::exchange(frame.values, {}) : frame.values;
        if (isProcessor)
            target->setValueArray(values);
        else if (kind == WCKObjTypeKeyResults && rules.resultsWithoutTitle)
            target->addResult(QVariant(values));
        else
            target->addResultFrom(QVariant(values), frame.fromTitle);
    }
    walk.deliveringForGood = rules.releaseValues;
    processTarget(walk, target);
    walk.deliveringForGood = false;
}

// Runs the frame and every frame its targets queue, depth first, before returning.
void walkFrom(Frame first)
{
    Walk walk;
    Walk* const outer = t_walk;
    t_walk = &walk;
    struct Restore
    {
        Walk* outer;
        ~Restore() { t_walk = outer; }
    } restore{outer};
    walk.releaseValues = first.rules.releaseValues;
    walk.frames.push_back(std::move(first));
    while (!walk.frames.empty()) {
        Frame& top = walk.frames.back();
        if (top.next < top.targets.size() && !cancelledBy(top.rules)) {
            // Held here: the target's run may drop the last other owner.
            const BoxPtr target = top.targets.at(top.next++);
            handOffTo(walk, target, top);
            // Served: only `then` is left to run, after the frames now above. A long chain
            // keeps a frame per box until its end, so none holds its path or values.
            if (top.next == top.targets.size()) {
                top.targets = {};
                top.values = {};
                top.rules = {};
            }
            continue;
        }
        std::function<void()> then = std::move(top.then);
        walk.frames.pop_back();
        if (then)
            then();
    }
}

} // namespace

void handOff(BoxList targets, QVariantList values, const QString& fromTitle, const Rules& rules)
{
    walkFrom(Frame{std::move(targets), 0, std::move(values), fromTitle, rules, {}});
}

bool handsValuesOver(const BoxBaseObj& box)
{
    return t_walk && t_walk->delivering == &box && t_walk->deliveringForGood;
}

bool valuesReadAtEnd(const BoxBaseObj& giver)
{
    const BoxList targets = giver.outConnections();
    return std::any_of(targets.cbegin(), targets.cend(),
                       [](const BoxPtr& target) { return target->readsInputValuesAtEnd(); });
}

void handOn(BoxBaseObj& giver, BoxList targets, QVariantList values, const Rules& rules,
            std::function<void()> then)
{
    Frame frame{std::move(targets), 0, std::move(values), giver.title(), rules, std::move(then)};
    const bool queued = t_walk && t_walk->delivering == &giver;
    if (queued)
        frame.rules.releaseValues = frame.rules.releaseValues || t_walk->releaseValues;
    if (frame.rules.releaseValues && !valuesReadAtEnd(giver)) {
        giver.valueArray().clear();
        // Its path grows with the chain; only an export reads the path of a box that feeds it.
        if (std::none_of(frame.targets.cbegin(), frame.targets.cend(),
                         [](const BoxPtr& box) { return box->type() == WCKObjTypeKeyExport; }))
            giver.setProcPathName({});
    }
    if (queued) {
        // Once per delivery: the giver's run ends with this call.
        t_walk->delivering = nullptr;
        t_walk->frames.push_back(std::move(frame));
        return;
    }
    walkFrom(std::move(frame));
}

} // namespace BoxHandOff
