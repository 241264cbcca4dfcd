/*
 * Presents run records and their items as a tree of two levels. reload copies the records and
 * flattens their items into two parallel lists, from which counts and cell contents are read, so a
 * change to the shared list shows only after the next reload. The internal id of an index carries
 * its level: 0 for a record, the record's row plus 1 for an item. parent and itemAt work back from
 * that number.
 */
#include "document/editsheet/results/ResultsOutlineModel.h"

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QLocale>

namespace {

bool isListValue(const QVariant& value)
{
    // Qt gives a QStringList a type id of its own, so both have to be named; toList() converts
    // either.
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

void childDiagnostic(int row, const QString& item, const QString& reason)
{
    Console::log("WKLEditWindowController", "outlineView",
                 cocoaFormat(QStringLiteral("child:%d:ofItem:%@:ERROR:%@"), {row, item, reason}));
}

} // namespace

void ResultsOutlineModel::setResults(const SharedWickleResultList& results)
{
    m_results = results;
    reload();
}

void ResultsOutlineModel::reload()
{
    // The reset makes attached views drop their old indexes, and with them the selection and the
    // expanded rows.
    beginResetModel();
    m_records.clear();
    m_items.clear();
    if (m_results) {
        for (const WickleResultPtr& record : *m_results) {
            m_records << record;
            // A null record still gets an empty list, so that a row number means the same record
            // in both lists.
            m_items << (record ? itemsOfRecord(*record) : QVariantList());
        }
    }
    endResetModel();
}

QVariantList ResultsOutlineModel::itemsOfRecord(const WickleResultObject& record)
{
    // A results box files what one delivery brought as an entry: an array entry holds the
    // delivered list, a text entry its text. Elements that are no entry stand for themselves.
    QVariantList items;
    // Example: an array entry of two elements, a text entry and a bare data object give four
    // items, in that order.
    for (const QVariant& element : record.dataArray()) {
        const WickleResultPtr entry = element.value<WickleResultPtr>();
        if (!entry) {
            items << element;
        } else if (entry->type() == QLatin1String("String")) {
            items << QVariant(entry->data());
        } else {
            // This appends the elements one by one; a list inside the delivered list stays a
            // single item.
            items += entry->dataArray();
        }
    }
    return items;
}

QString ResultsOutlineModel::columnIdentifier(int column)
{
    switch (column) {
    case ResultColumn: return QStringLiteral("Result");
    case DateColumn: return QStringLiteral("Date");
    case SizeColumn: return QStringLiteral("Size");
    default: return {};
    }
}

QVariant ResultsOutlineModel::itemAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    // For a row past the end this is a valid variant holding a null pointer, so callers have to
    // test the pointer and not the variant.
    if (index.internalId() == 0)
        return QVariant::fromValue(m_records.value(index.row()));
    // An id of 3 leads to the record at row 2. value() turns a position that no longer exists into
    // an invalid variant.
    const int record = int(index.internalId()) - 1;
    return m_items.value(record).value(index.row());
}

QModelIndex ResultsOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid()) {
        // A missing list is told apart from a row out of range only for the log; both give an
        // invalid index.
        if (!m_results) {
            childDiagnostic(row, QStringLiteral("(root)"),
                            QStringLiteral("copy missing or no results box"));
            return {};
        }
        if (row < 0 || row >= m_records.size()) {
            childDiagnostic(row, QStringLiteral("(root)"), QStringLiteral("index out of range"));
            return {};
        }
        return createIndex(row, column, quintptr(0));
    }
    // The parent is itself an item, and items have no children.
    if (parent.internalId() != 0) {
        childDiagnostic(row, parent.data().toString(), QStringLiteral("item of another kind"));
        return {};
    }
    const QVariantList& items = m_items.at(parent.row());
    if (items.isEmpty()) {
        childDiagnostic(row, parent.data().toString(), QStringLiteral("record without items"));
        return {};
    }
    if (row < 0 || row >= items.size()) {
        childDiagnostic(row, parent.data().toString(), QStringLiteral("index out of range"));
        return {};
    }
    // The 1 is added because 0 already marks records: items of the first record carry the id 1.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex ResultsOutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent index lies in column 0, the column under which rowCount reports children.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int ResultsOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_records.size());
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const qsizetype count = m_items.value(parent.row()).size();
    if (count == 0)
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral(
                "WKLEditWindowController:outlineView:numberOfChildrenOfItem (WickleResultObject):"
                "WARNING:0 elements in item dataArray"),
            LogPriority::Quiet);
    return int(count);
}

int ResultsOutlineModel::columnCount(const QModelIndex&) const
{
    return 3;
}

// A record counts as expandable without a look at its items, so an empty run gets an expander too,
// and asking does not set off the warning in rowCount.
bool ResultsOutlineModel::hasChildren(const QModelIndex& parent) const
{
    // Runs expand; their items never do.
    return !parent.isValid() ? !m_records.isEmpty()
                             : parent.internalId() == 0 && parent.column() == 0;
}

QVariant ResultsOutlineModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const QVariant item = itemAt(index);
    if (index.internalId() == 0) {
        const WickleResultPtr record = item.value<WickleResultPtr>();
        if (!record)
            return {};
        if (index.column() == ResultColumn)
            return record->title();
        // The C locale keeps digits and the AM/PM mark the same on every system. The hour runs to
        // 12: 15:05 shows as 03:05 PM.
        if (index.column() == DateColumn)
            return QLocale::c().toString(record->datestamp(), QStringLiteral("MM/dd/yy hh:mm AP"));
        return {};
    }
    if (const auto object = BoxDataObj::fromVariant(item)) {
        if (index.column() == ResultColumn)
            return object->boxSourceURL();
        if (index.column() == SizeColumn)
            return QString::number(object->boxDataSize());
        return {};
    }
    if (item.typeId() == QMetaType::QString) {
        if (index.column() == ResultColumn)
            return item.toString();
        // The size of a text counts UTF-16 units, so a character outside the basic plane counts as
        // 2.
        if (index.column() == SizeColumn)
            return QString::number(item.toString().size());
        return {};
    }
    if (isListValue(item) && index.column() == ResultColumn)
        return cocoaFormat(QStringLiteral("Array (%d items)"), {item.toList().size()});
    return {};
}

QVariant ResultsOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnIdentifier(section);
    return {};
}

Qt::ItemFlags ResultsOutlineModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
