#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <utility>

// What one export or report box received during a run, filed under the title of the box
// that delivered it. Each delivery is kept as handed in (normally a list of data objects,
// QVariants holding std::shared_ptr<BoxDataObj>); a source is a data object's boxSourceURL,
// compared as exact text.
class ResultsMan
{
public:
    ResultsMan() = default;

    // Appends the delivery to the input's list, making the list on first use.
    void addResultFrom(const QVariant& delivery, const QString& input);

    // Input name -> QVariantList of its deliveries in arrival order.
    QVariantMap results() const;
    // Replaces the store; a value that is not a list becomes a one-delivery list.
    void setResults(const QVariantMap& results);

    // The input names in order of first delivery (key order after setResults).
    QStringList inputs() const { return m_inputOrder; }
    // The distinct sources over all inputs, in order of first appearance.
    QStringList sources() const;
    // Every element of every list delivery of the input, in order; empty for an unknown name.
    QVariantList resultsFromInput(const QString& input) const;
    // The data objects of the input whose source equals the one given.
    QVariantList resultsFromInputAndSource(const QString& input, const QString& source) const;
    // Input name -> its one data object with that source; inputs with none or several absent.
    QVariantMap dictOfResultsForSource(const QString& source) const;
    // Input name -> a row with one entry per source in sources() order: the data object when
    // the input has exactly one for that source, otherwise the QVariantList of its matches.
    QVariantMap dictOfResultsByInput() const;
    // True when every input has exactly one data object for every source (vacuously true
    // for an empty store).
    bool gridOfResultsBySourcesIsBalanced() const;

    QString description() const;

private:
    // Every element of the input's list deliveries; non-list deliveries are skipped, with a
    // console line when asked.
    QVariantList flattened(const QString& input, bool reportNonLists) const;
    // The input's elements with its data objects found by source: the elements in order
    // (the delivery's own list when there is only one) and the places of the data objects
    // among them, ordered by source and then place. Made once per input until the store
    // changes: an export asks it once for every source, and making it anew each time made a
    // combined export of n pages cost n times n. A long run has a source a page, so a
    // source's group is a range of places, not a list or an entry of its own.
    struct Grouping
    {
        QVariantList elements;
        QList<qsizetype> bySource;
        QString sourceAt(qsizetype place) const;
        // The source's places in bySource, in order; an empty range for none.
        std::pair<QList<qsizetype>::const_iterator, QList<qsizetype>::const_iterator>
        placesOf(const QString& source) const;
        // The data objects of the source, in order.
        QVariantList of(const QString& source) const;
    };
    std::shared_ptr<const Grouping> groupedBySource(const QString& input) const;

    QStringList m_inputOrder;
    QMap<QString, QVariantList> m_results;
    mutable QHash<QString, std::shared_ptr<const Grouping>> m_groupsByInput;
};
