/*
 * Shows and edits a list of argument strings in a single column, which is why the column
 * identifier is ignored. Each call fetches the list from the box again, and a write puts the whole
 * changed list back. A row past the end is logged and otherwise left alone.
 */
#include "document/editsheet/tables/ProcessorArgsTableModel.h"

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

ProcessorArgsTableModel::ProcessorArgsTableModel(QObject* parent)
    : EditSheetTableModel({QStringLiteral("Args")}, parent)
{
}

int ProcessorArgsTableModel::listCount() const
{
    const auto box = copyAs<BoxProcessorObject>();
    return box ? int(box->unixCMDArgs().size()) : 0;
}

QVariant ProcessorArgsTableModel::cellText(int row, const QString&) const
{
    const auto box = copyAs<BoxProcessorObject>();
    // listCount is 0 without a fitting box, so a view normally asks for no cell then; a direct
    // call to objectValueForTableColumnRow can still get here.
    if (!box) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("WKLEditWindowController:tableView:objectValueForTableColumn:"
                           "WKLEditUNIXCommandArgsTable:ERROR:wrong kind of objectToEdit"),
            LogPriority::Quiet);
        return {};
    }
    const QStringList args = box->unixCMDArgs();
    // The base class already stops negative rows, so only the upper bound is tested.
    if (row >= args.size()) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("WKLEditWindowController:tableView:objectValueForTableColumn:"
                           "WKLEditUNIXCommandArgsTable:ERROR:rowIndex out of range"),
            LogPriority::Quiet);
        return {};
    }
    return args.at(row);
}

void ProcessorArgsTableModel::setCellText(int row, const QString&, const QString& text)
{
    const auto box = copyAs<BoxProcessorObject>();
    if (!box)
        return;
    QStringList args = box->unixCMDArgs();
    if (row >= args.size()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Edit Window Controller:UNIX Command argument:rowIndex "
                                       "out of range:%d (is there a leftover empty argument?)"),
                        {row}),
            LogPriority::Quiet);
        return;
    }
    // An editor closed without a change writes the same text back; the setter is skipped for it.
    if (args.at(row) == text)
        return;
    args[row] = text;
    box->setUnixCMDArgs(args);
}
