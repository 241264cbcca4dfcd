#include "engine/BoxHandOff.h"

#include "engine/BoxTypeKeys.h"

namespace BoxHandOff {

namespace {

bool cancelledBy(const Rules& rules)
{
    return rules.cancelled && rules.cancelled();
}

void handOffTo(const BoxPtr& target, const QVariantList& values, const QString& fromTitle,
               const Rules& rules)
{
    target->setProcPathName(rules.procPathName);
    const QString kind = target->type();
    const bool isProcessor = kind == WCKObjTypeKeyProcessor;
    if (!isProcessor && !rules.resultKinds.contains(kind)) {
        if (rules.unknownKind)
            rules.unknownKind(target);
        if (rules.processUnknownKinds)
            target->process();
        return;
    }
    if (rules.handingOff)
        rules.handingOff(target);
    if (cancelledBy(rules))
        return;
    if (isProcessor)
        target->setValueArray(values);
    else if (kind == WCKObjTypeKeyResults && rules.resultsWithoutTitle)
        target->addResult(QVariant(values));
    else
        target->addResultFrom(QVariant(values), fromTitle);
    target->process();
}

} // namespace

void handOff(BoxList targets, QVariantList values, const QString& fromTitle, const Rules& rules)
{
    for (const BoxPtr& target : std::as_const(targets)) {
        if (cancelledBy(rules))
            break;
        handOffTo(target, values, fromTitle, rules);
    }
}

} // namespace BoxHandOff
