/*
 * Lists the titles of a box's incoming connections and lets a drag within the table reorder them.
 * The copy under edit only decides whether there is anything to show; the rows come from the box
 * given to setEditedBox, so both must be set. mimeData packs the dragged row number,
 * canDropMimeData admits only that format, and dropMimeData decodes it, stores the reordered
 * connections in the box and marks a document modified.
 */
#include "document/editsheet/tables/ReportInputsTableModel.h"

#include <QMimeData>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"

ReportInputsTableModel::ReportInputsTableModel(QObject* parent)
    : EditSheetTableModel({QStringLiteral("Inputs")}, parent)
{
}

void ReportInputsTableModel::setEditedBox(const BoxPtr& realBox)
{
    // The rows come from this box, so changing it needs a reset of its own, apart from the one in
    // setObjectToEdit.
    beginResetModel();
    m_editedBox = realBox;
    endResetModel();
}

int ReportInputsTableModel::listCount() const
{
    // Having no copy is normal between edits and stays silent; a copy without its real box is
    // logged below.
    if (!objectToEdit())
        return 0;
    const BoxPtr real = editedBox();
    if (!real) {
        Console::log("WKLEditWindowController", "numberOfRowsInTableView",
                     QStringLiteral(
                         "editing BASIC REPORT and have objectToEdit, but not inObjToEditPtr !!!"));
        return 0;
    }
    return int(real->inConnections().size());
}

QVariant ReportInputsTableModel::cellText(int row, const QString&) const
{
    if (!objectToEdit())
        return {};
    const BoxPtr real = editedBox();
    if (!real) {
        Console::log(
            "WKLEditWindowController", "tableView",
            QStringLiteral(
                "objectValueForTableColumn:BASIC REPORT:have objToEdit but not its pointer!!!"));
        return {};
    }
    const BoxList inputs = real->inConnections();
    return row < inputs.size() ? QVariant(inputs.at(row)->title()) : QVariant();
}

Qt::ItemFlags ReportInputsTableModel::flags(const QModelIndex& index) const
{
    // The view asks the invalid index about drops between rows and below the last one, so the drop
    // flag has to be given here.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return EditSheetTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList ReportInputsTableModel::mimeTypes() const
{
    return {ReportBasicCustomPboardType};
}

QMimeData* ReportInputsTableModel::mimeData(const QModelIndexList& indexes) const
{
    // The indexes come one per selected cell. -1 means no row seen yet, and a second, different
    // row refuses the drag.
    int row = -1;
    for (const QModelIndex& index : indexes) {
        if (row >= 0 && index.row() != row)
            return nullptr;
        row = index.row();
    }
    if (row < 0)
        return nullptr;
    auto* data = new QMimeData;
    data->setData(ReportBasicCustomPboardType, QByteArray::number(row));
    return data;
}

bool ReportInputsTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                             const QModelIndex&) const
{
    return data && data->hasFormat(ReportBasicCustomPboardType);
}

bool ReportInputsTableModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                          const QModelIndex& parent)
{
    if (!canDropMimeData(data, Qt::CopyAction, row, 0, parent))
        return false;
    const BoxPtr real = editedBox();
    if (!real)
        return false;
    // The drag type may come from another program: only an index of this list is moved.
    bool isNumber = false;
    // toInt answers 0 for text that is no number, and 0 is a valid row, so isNumber has to be
    // checked along with the range.
    const int from = data->data(ReportBasicCustomPboardType).trimmed().toInt(&isNumber);
    BoxList inputs = real->inConnections();
    if (!isNumber || from < 0 || from >= inputs.size())
        return false;
    // A drop onto a row puts the input at that row.
    const int dropRow = row >= 0 ? row : parent.isValid() ? parent.row() : -1;
    // Taking the input out moves the later ones up by one, and dropRow is not adjusted for that.
    // With A B C D, moving row 0 to drop row 2 leaves B C D and then gives B C A D; drop row 3
    // equals the remaining count and appends.
    const BoxPtr moved = inputs.takeAt(from);
    if (dropRow < 0 || dropRow >= inputs.size())
        inputs.append(moved);
    else
        inputs.insert(dropRow, moved);
    if (dropRow < 0)
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("WKLEditWindowController:tableView:acceptDrop:END OF "
                                       "TABLE:droppedRowData:%d"),
                        {from}),
            LogPriority::Verbose);
    else
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Basic Report Object:Rearrange input order, put %d at %d"),
                        {from, dropRow}),
            LogPriority::Verbose);
    // Several rows may change their titles at once, so the whole table is reset around the store.
    beginResetModel();
    real->setInConnections(inputs);
    endResetModel();
    // The new order is no undo step; marking the document keeps closing from losing it.
    MyDocument* document =
        m_document ? m_document.data() : dynamic_cast<MyDocument*>(real->myDocument());
    // The box's own document is asked only when none was set or the set one has been destroyed;
    // there may be neither.
    if (document)
        document->setModified(true);
    // Drags are offered as copies, so the view does not remove the source row afterwards; the move
    // is already complete.
    return true;
}
