#include "engine/results/ResultsMan.h"

#include <QSet>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/scripting/ValueDescription.h"

void ResultsMan::addResultFrom(const QVariant& delivery, const QString& input)
{
    m_groupsByInput.remove(input);
    auto found = m_results.find(input);
    if (found == m_results.end()) {
        m_inputOrder.append(input);
        found = m_results.insert(input, QVariantList());
    }
    found->append(delivery);
}

QVariantMap ResultsMan::results() const
{
    QVariantMap copy;
    for (auto it = m_results.cbegin(); it != m_results.cend(); ++it)
        copy.insert(it.key(), it.value());
    return copy;
}

void ResultsMan::setResults(const QVariantMap& results)
{
    m_results.clear();
    m_inputOrder.clear();
    m_groupsByInput.clear();
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        m_inputOrder.append(it.key());
        // A bare value is still one delivery, so nothing handed in is lost.
        m_results.insert(it.key(),
                         it.value().typeId() == QMetaType::QVariantList ? it.value().toList()
                                                                        : QVariantList{it.value()});
    }
}

QVariantList ResultsMan::flattened(const QString& input, bool reportNonLists) const
{
    QVariantList flat;
    for (const QVariant& delivery : m_results.value(input)) {
        if (delivery.typeId() == QMetaType::QVariantList) {
            flat.append(delivery.toList());
        } else if (reportNonLists) {
            Console::log(
                "ResultsMan", "resultsFromInput",
                cocoaFormat("%@:NOT AN ARRAY:%@", {input, ValueDescription::className(delivery)}));
        }
    }
    return flat;
}

QHash<QString, QVariantList> ResultsMan::groupedBySource(const QString& input) const
{
    if (const auto made = m_groupsByInput.constFind(input); made != m_groupsByInput.cend())
        return *made;
    QHash<QString, QVariantList> groups;
    for (const QVariant& element : flattened(input, false)) {
        if (const auto object = BoxDataObj::fromVariant(element))
            groups[object->boxSourceURL()].append(element);
    }
    return *m_groupsByInput.insert(input, std::move(groups));
}

QVariantList ResultsMan::resultsFromInput(const QString& input) const
{
    return flattened(input, true);
}

QStringList ResultsMan::sources() const
{
    QStringList found;
    QSet<QString> seen;
    for (const QString& input : m_inputOrder) {
        for (const QVariant& element : flattened(input, false)) {
            const auto object = BoxDataObj::fromVariant(element);
            if (object && !seen.contains(object->boxSourceURL())) {
                seen.insert(object->boxSourceURL());
                found.append(object->boxSourceURL());
            }
        }
    }
    return found;
}

QVariantList ResultsMan::resultsFromInputAndSource(const QString& input,
                                                   const QString& source) const
{
    return groupedBySource(input).value(source);
}

QVariantMap ResultsMan::dictOfResultsForSource(const QString& source) const
{
    QVariantMap byInput;
    for (const QString& input : m_inputOrder) {
        const QVariantList matches = groupedBySource(input).value(source);
        if (matches.size() == 1)
            byInput.insert(input, matches.first());
    }
    return byInput;
}

QVariantMap ResultsMan::dictOfResultsByInput() const
{
    const QStringList allSources = sources();
    QVariantMap rows;
    for (const QString& input : m_inputOrder) {
        const QHash<QString, QVariantList> groups = groupedBySource(input);
        QVariantList row;
        for (const QString& source : allSources) {
            const QVariantList matches = groups.value(source);
            row.append(matches.size() == 1 ? matches.first() : QVariant(matches));
        }
        rows.insert(input, row);
    }
    return rows;
}

bool ResultsMan::gridOfResultsBySourcesIsBalanced() const
{
    const QStringList allSources = sources();
    bool balanced = true;
    for (const QString& input : m_inputOrder) {
        for (const QVariant& element : flattened(input, false)) {
            if (!BoxDataObj::fromVariant(element)) {
                Console::log("ResultsMan", "gridOfResultsBySourceIsBalanced", Console::Error,
                             cocoaFormat("thisGridLocResult not Box Data Obj:%@",
                                         {ValueDescription::className(element)}));
            }
        }
        const QHash<QString, QVariantList> groups = groupedBySource(input);
        for (const QString& source : allSources) {
            if (groups.value(source).size() != 1)
                balanced = false;
        }
    }
    return balanced;
}

QString ResultsMan::description() const
{
    return cocoaFormat("ResultsMan:results:\n\n\t\t%@\n\n",
                       {ValueDescription::describe(QVariant(results()))});
}
