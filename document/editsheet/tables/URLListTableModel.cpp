/*
 * Shows a source box's URL list in one column and changes it by cell edits or by drops. An edit
 * replaces one row, or starts the list when it is empty, and stores the text as typed. A drop
 * tries the first URL object in the data and then the plain text; whichever URLMan accepts goes
 * through appendURL, which announces the new row to the view.
 */
#include "document/editsheet/tables/URLListTableModel.h"

#include <QMimeData>
#include <QUrl>

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/FileURLStrings.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/URLMan.h"

namespace {
const QString URLsColumn = QStringLiteral("URLs");
}

URLListTableModel::URLListTableModel(QObject* parent)
    : EditSheetTableModel({URLsColumn}, parent) { }

int URLListTableModel::listCount() const
{
    const auto box = copyAs<BoxSourceObject>();
    return box ? int(box->urlArray().size()) : 0;
}

QVariant URLListTableModel::cellText(int row, const QString&) const
{
    const auto box = copyAs<BoxSourceObject>();
    if (!box)
        return {};
    const QVariantList urls = box->urlArray();
    // The list may have become shorter since the caller took its row number, and at() requires a
    // valid index.
    if (row >= urls.size()) {
        Console::log(
            "WKLEditWindowController", "tableView:objectValueForTableColumn", Console::Error,
            cocoaFormat(
                QStringLiteral(
                    "WKLEditSourceTypeURLListTableView:Range Error:rowIndex:%d urlArrayCount:%d"),
                {row, int(urls.size())}));
        return {};
    }
    return urls.at(row);
}

void URLListTableModel::setCellText(int row, const QString& column, const QString& text)
{
    const auto box = copyAs<BoxSourceObject>();
    if (!box)
        return;
    // The column is checked before the list is touched, so an unknown identifier changes nothing.
    if (column != URLsColumn) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("WKLEditWindowController:tableView:setObjectValue:"
                                       "WKLEditSourceTypeURLListTableView:ERROR:UNKNOWN TABLE "
                                       "COLUMN IDENTIFIER:%@"),
                        {column}),
            LogPriority::Quiet);
        return;
    }
    QVariantList urls = box->urlArray();
    // An empty list takes the text as its first entry whatever row was asked for. The base class
    // then sees the count go from 0 to 1 and reloads the view.
    if (urls.isEmpty()) {
        box->setUrlArray({text});
        return;
    }
    if (row >= urls.size()) {
        Console::log(
            "WKLEditWindowController", "tableView:setObjectValue:WKLEditSourceTypeURLListTableView",
            Console::Error,
            cocoaFormat(
                QStringLiteral("Range error, asked for rowIndex:%d only have %d items in urlArray"),
                {row, int(urls.size())}));
        return;
    }
    // The entries are variants, so they are compared as text; an unchanged one does not reach the
    // setter.
    if (urls.at(row).toString() == text)
        return;
    urls[row] = text;
    box->setUrlArray(urls);
}

QStringList URLListTableModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

bool URLListTableModel::canDropMimeData(const QMimeData*, Qt::DropAction, int, int,
                                        const QModelIndex&) const
{
    // Everything is admitted while the drag hovers; the content is judged in dropMimeData, which
    // answers false if nothing in it can be used.
    return true;
}

void URLListTableModel::appendURL(BoxSourceObject& box, const QString& text)
{
    QVariantList urls = box.urlArray();
    const int row = int(urls.size());
    // The begin and end calls must enclose the change, as the view relies on them to follow the
    // row count. With 3 URLs, row 3 is announced before setUrlArray brings listCount to 4.
    beginInsertRows(QModelIndex(), row, row);
    urls.append(text);
    box.setUrlArray(urls);
    endInsertRows();
}

bool URLListTableModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                     const QModelIndex&)
{
    const auto box = copyAs<BoxSourceObject>();
    if (!box || !data)
        return false;
    if (data->hasUrls() && !data->urls().isEmpty()) {
        // Only the first of several dropped URLs is used. One that is not a local file is stored
        // percent-encoded, so a space in it becomes "%20".
        const QUrl url = data->urls().constFirst();
        // A file is stored as the canvas's drop stores it, the path unescaped, which is how
        // the source loads it.
        const QString text = url.isLocalFile()
            ? FileURLStrings::fileURLStringWithPath(url.toLocalFile())
            : url.toString(QUrl::FullyEncoded);
        if (URLMan::validURL(text)) {
            appendURL(*box, text);
            return true;
        }
        // A refused URL does not end the drop: control goes on to the plain text below.
        Console::log("WKLEditWindowController", "tableView:acceptDrop", Console::Error,
                     QStringLiteral("URLMan says invalid URL:") + text);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Source URL List:Table View:Drag & Drop:WARNING:Unable to get URL "
                           "Object from Pasteboard Data."),
            LogPriority::Verbose);
    }
    // The text gets its own attempt, both when there was no URL object and when the object was
    // refused. It passes a different URLMan check and is appended exactly as it came.
    if (data->hasText()) {
        const QString text = data->text();
        if (URLMan::validateURL(text)) {
            appendURL(*box, text);
            return true;
        }
    }
    return false;
}
