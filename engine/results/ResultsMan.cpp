/*
 * Keeps what was delivered per input and answers questions about it by source, the URL a data
 * object carries. addResultFrom and setResults write m_results and m_inputOrder together, so both
 * hold the same inputs. Source questions go through groupedBySource, which builds a sorted index
 * of an input on first use and caches it in m_groupsByInput until a write makes it stale.
 * sources() supplies the common column order for dictOfResultsByInput and the balance check.
 */
#include "engine/results/ResultsMan.h"

#include <algorithm>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/scripting/ValueDescription.h"

void ResultsMan::addResultFrom(const QVariant& delivery, const QString& input)
{
    // The cached index describes the old deliveries, so it goes before the new one is added. Other
    // inputs keep theirs, and a caller still holding the old Grouping can go on using it.
    m_groupsByInput.remove(input);
    auto found = m_results.find(input);
    // An input enters m_inputOrder only at its first delivery, so it is listed once and keeps its
    // place.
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
    // The order of arrival is not in the map, so inputs are ordered by key from here on: "b" and
    // "a" come back as "a", "b".
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        m_inputOrder.append(it.key());
        // A bare value is still one delivery, so nothing handed in is lost.
        m_results.insert(it.key(),
                         it.value().typeId() == QMetaType::QVariantList ? it.value().toList()
                                                                        : QVariantList{it.value()});
    }
}

// Joins an input's deliveries into one list, opening one level: [1, 2] and [3] give 1, 2, 3. A
// delivery that is not a list is left out, and logged only when reportNonLists is set. An unknown
// input gives an empty list.
QVariantList ResultsMan::flattened(const QString& input, bool reportNonLists) const
{
    QVariantList flat;
    for (const QVariant& delivery : m_results.value(input)) {
        if (delivery.typeId() == QMetaType::QVariantList) {
            // A first list is shared, not copied: a run of many pages is one delivery.
            if (flat.isEmpty())
                flat = delivery.toList();
            else
                flat.append(delivery.toList());
        } else if (reportNonLists) {
            Console::log(
                "ResultsMan", "resultsFromInput",
                cocoaFormat("%@:NOT AN ARRAY:%@", {input, ValueDescription::className(delivery)}));
        }
    }
    return flat;
}

// Indexes the elements by source without moving them: bySource holds places in elements, sorted by
// the source found there. For sources b, a, b the places are 1, 0, 2. Elements that are not data
// objects stay in elements but get no place.
std::shared_ptr<const ResultsMan::Grouping> ResultsMan::groupedBySource(const QString& input) const
{
    if (const auto made = m_groupsByInput.constFind(input); made != m_groupsByInput.cend())
        return *made;
    auto grouping = std::make_shared<Grouping>();
    grouping->elements = flattened(input, false);
    const QVariantList& elements = grouping->elements;
    QList<qsizetype>& places = grouping->bySource;
    places.reserve(elements.size());
    for (qsizetype place = 0; place < elements.size(); ++place) {
        if (BoxDataObj::fromVariant(elements.at(place)))
            places.append(place);
    }
    // In place order within a source: the places start in order, and the sort keeps it.
    std::stable_sort(places.begin(), places.end(), [&](qsizetype left, qsizetype right) {
        return grouping->sourceAt(left) < grouping->sourceAt(right);
    });
    m_groupsByInput.insert(input, grouping);
    return grouping;
}

// Only for places taken from bySource: they are known to hold data objects, and the pointer is
// used unchecked.
QString ResultsMan::Grouping::sourceAt(qsizetype place) const
{
    return BoxDataObj::fromVariant(elements.at(place))->boxSourceURL();
}

// The two binary searches rely on bySource being sorted with the same comparison. With places 1,
// 0, 2 for sources b, a, b, asking for "b" gives the range 0, 2; an unknown source gives an empty
// range.
std::pair<QList<qsizetype>::const_iterator, QList<qsizetype>::const_iterator>
ResultsMan::Grouping::placesOf(const QString& source) const
{
    const auto first = std::lower_bound(
        bySource.cbegin(), bySource.cend(), source,
        [this](qsizetype place, const QString& wanted) { return sourceAt(place) < wanted; });
    const auto last = std::upper_bound(
        first, bySource.cend(), source,
        [this](const QString& wanted, qsizetype place) { return wanted < sourceAt(place); });
    return {first, last};
}

QVariantList ResultsMan::Grouping::of(const QString& source) const
{
    const auto [first, last] = placesOf(source);
    QVariantList found;
    found.reserve(last - first);
    for (auto place = first; place != last; ++place)
        found.append(elements.at(*place));
    return found;
}

QVariantList ResultsMan::resultsFromInput(const QString& input) const
{
    return flattened(input, true);
}

// Lists each source once, by first appearance, going through inputs in m_inputOrder and elements
// in place order. Sources b, a, b in the first input and c, a in the second give b, a, c.
QStringList ResultsMan::sources() const
{
    QStringList found;
    QList<std::shared_ptr<const Grouping>> earlier;
    for (const QString& input : m_inputOrder) {
        std::shared_ptr<const Grouping> grouping = groupedBySource(input);
        const QVariantList& elements = grouping->elements;
        for (qsizetype place = 0; place < elements.size(); ++place) {
            const auto object = BoxDataObj::fromVariant(elements.at(place));
            if (!object)
                continue;
            // A source is new at its first place in the first input that has it.
            const QString source = object->boxSourceURL();
            // Safe to dereference: this element is a data object, so its own place is in the
            // range. The stable sort puts the lowest place first, so later repeats fail this test.
            if (*grouping->placesOf(source).first != place)
                continue;
            const bool seen = std::any_of(earlier.cbegin(), earlier.cend(), [&](const auto& other) {
                const auto [first, last] = other->placesOf(source);
                return first != last;
            });
            if (!seen)
                found.append(source);
        }
        earlier.append(std::move(grouping));
    }
    return found;
}

QVariantList ResultsMan::resultsFromInputAndSource(const QString& input,
                                                   const QString& source) const
{
    return groupedBySource(input)->of(source);
}

// An input appears only if it has exactly one element from the source; with none or several it is
// left out of the map.
QVariantMap ResultsMan::dictOfResultsForSource(const QString& source) const
{
    QVariantMap byInput;
    for (const QString& input : m_inputOrder) {
        const std::shared_ptr<const Grouping> grouping = groupedBySource(input);
        if (const auto [first, last] = grouping->placesOf(source); last - first == 1)
            byInput.insert(input, grouping->elements.at(*first));
    }
    return byInput;
}

QVariantMap ResultsMan::dictOfResultsByInput() const
{
    const QStringList allSources = sources();
    QVariantMap rows;
    for (const QString& input : m_inputOrder) {
        const std::shared_ptr<const Grouping> grouping = groupedBySource(input);
        QVariantList row;
        for (const QString& source : allSources) {
            const QVariantList matches = grouping->of(source);
            // Every row has one cell per source, so cells line up across inputs. A single match
            // stands bare, while none gives an empty list and several give a list of them.
            row.append(matches.size() == 1 ? matches.first() : QVariant(matches));
        }
        rows.insert(input, row);
    }
    return rows;
}

// Balanced means each input has exactly one element for every source, so one missing or doubled
// element is enough to fail. With no sources there is nothing to miss and the answer is true. The
// loops run to the end so that each element of the wrong class is logged.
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
        const std::shared_ptr<const Grouping> grouping = groupedBySource(input);
        for (const QString& source : allSources) {
            if (const auto [first, last] = grouping->placesOf(source); last - first != 1)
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
