/*
 * Shows the runs of a results box in an outline and lets the user open, preview, export and delete
 * them. fill hands the box's shared result list to the model and brings up the view; clicks then
 * work on the selected row, which can be a run record, a data object, a text or a list. A double
 * click opens an item in a results window, while the buttons act on data objects and whole runs.
 * Deleting changes the shared list itself, and the model, which works from a snapshot, is reloaded
 * afterwards.
 */
#include "document/editsheet/results/ResultsPanel.h"

#include "document/MyDocument.h"
#include "document/dialogs/Alerts.h"
#include "document/dialogs/FileChooser.h"
#include "document/editsheet/EditSheet.h"
#include "document/editsheet/results/ResultsOutlineModel.h"
#include "document/resultwindows/PreviewPage.h"
#include "document/resultwindows/ResultsWindowController.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/files/FileMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/ValueDescription.h"

#include "ui_WKLEditResultsView.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

namespace {

// The view is added to the sheet and later shown under this name, so both calls have to use the
// same one.
const QString kViewName = QStringLiteral("WKLEditResultsView");

QString localized(const char* key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

bool isStyled(const QVariant& value)
{
    // StyledText is no built-in Qt type and has no QMetaType constant, so its id is looked up.
    return value.typeId() == qMetaTypeId<StyledText>();
}

// The raw bytes of a payload as text: in the default encoding, else as ASCII; null when
// neither reads them.
QString decodedBytes(const QByteArray& bytes, int encoding)
{
    const QString text = StringEncodings::decode(bytes, quint32(encoding));
    // Null means that the bytes could not be read. An empty text is not null, so empty data does
    // not lead to a second attempt.
    if (!text.isNull())
        return text;
    return StringEncodings::decode(bytes, StringEncodings::ASCII);
}

} // namespace

ResultsPanel::ResultsPanel(EditSheet& sheet)
    : m_sheet(sheet), m_model(std::make_unique<ResultsOutlineModel>())
{
    m_view = new QWidget;
    // The ui object only hands out pointers and may go at the end of the constructor; the widgets
    // themselves belong to m_view.
    Ui::WKLEditResultsView ui;
    ui.setupUi(m_view);
    m_outline = ui.WKLEditResultsOutlineView;
    m_previewButton = ui.WKLEditResultsPreviewButton;
    m_exportButton = ui.WKLEditResultsExportButton;
    m_deleteButton = ui.WKLEditResultsDeleteButton;
    // The click handler recognises a button by its text, so these labels and its comparisons have
    // to use the same keys.
    m_previewButton->setText(localized("Preview"));
    m_exportButton->setText(localized("Export..."));
    m_deleteButton->setText(localized("Delete"));
    m_outline->setModel(m_model.get());
    // The result (a URL or a text) needs the room; the date and the size need little.
    m_outline->header()->resizeSection(ResultsOutlineModel::ResultColumn, 330);
    m_outline->header()->resizeSection(ResultsOutlineModel::DateColumn, 140);

    for (QPushButton* button : {m_previewButton, m_exportButton, m_deleteButton}) {
        // With m_view as the context, the connection ends when the view is destroyed. The button
        // is captured instead of its text, because the label of the delete button changes later.
        QObject::connect(button, &QPushButton::clicked, m_view, [this, button] {
            // On a Mac, Qt by default reports the Command key as ControlModifier, hence the name
            // commandDown in the handler.
            handleResultsButtonClick(
                button->text(), QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
        });
    }
    // Only a mouse double click opens an item; keys never do.
    QObject::connect(m_outline, &QTreeView::doubleClicked, m_view,
                     [this] { handleResultsOutlineClick(); });
    // The view was created without a parent; from here on the sheet takes care of it.
    m_sheet.addPanel(kViewName, m_view);
}

ResultsPanel::~ResultsPanel()
{
    // The sheet owns the view; the outline must let go of the model first.
    if (m_outline)
        m_outline->setModel(nullptr);
}

void ResultsPanel::fill(BoxBaseObj& copy)
{
    // A copy of another kind gives a null list, which empties the outline instead of leaving the
    // runs of the previous box in it.
    auto* results = dynamic_cast<BoxResultObject*>(&copy);
    m_model->setResults(results ? results->results() : SharedWickleResultList());

    // The oldest run shows collapsed, the newest opened to every level and scrolled to.
    if (m_model->rowCount() > 0) {
        const QModelIndex first = m_model->index(0, 0);
        if (!first.isValid())
            Console::log(
                "WKLEditWindowController", "doHandleEditResults", Console::Debug,
                QStringLiteral("error while expanding item at row 0 (root item), anItem == nil"));
        else
            m_outline->collapse(first);
    }
    // With a single run, the first and the last row are the same: it is collapsed above and
    // expanded here, so it ends up open.
    const int rows = m_model->rowCount();
    if (rows > 0) {
        const QModelIndex last = m_model->index(rows - 1, 0);
        if (!last.isValid()) {
            Console::log(
                "WKLEditWindowController", "doHandleEditResults", Console::Debug,
                cocoaFormat(QStringLiteral("error while expanding item at row %d, anItem == nil"),
                            {rows - 1}));
        } else {
            m_outline->expandRecursively(last);
            // The target is the last item of the newest run, or the run's own row when it has no
            // items.
            const int children = m_model->rowCount(last);
            m_outline->scrollTo(children > 0 ? m_model->index(children - 1, 0, last) : last);
        }
    }
    // commandKeyChanged may have left "Delete All" on the button, so each fill starts from the
    // plain label.
    m_deleteButton->setText(localized("Delete"));
    m_sheet.showPanel(kViewName);
}

// Only the label changes here. Whether all runs go is decided by the key state at the moment of
// the click.
void ResultsPanel::commandKeyChanged(bool down)
{
    m_deleteButton->setText(localized(down ? "Delete All" : "Delete"));
}

void ResultsPanel::documentDidFinishProcessing()
{
    // Runs that were added during processing show up through this reload. It resets the model, so
    // the user's selection is lost.
    m_model->reload();
}

QVariant ResultsPanel::selectedItem() const
{
    // Of several selected rows only the first in this list counts. Without a selection the result
    // is an invalid variant, which the callers have to expect.
    const QModelIndexList rows = m_outline->selectionModel()->selectedRows();
    return rows.isEmpty() ? QVariant() : m_model->itemAt(rows.first());
}

// Hands the new window to the document, or keeps it in m_ownWindows when there is none. Callers
// get a plain pointer to set up and show, not to delete.
ResultsWindowController* ResultsPanel::newResultWindow()
{
    auto* window = new ResultsWindowController;
    if (MyDocument* document = m_sheet.creatorDoc())
        document->addResultsWindowController(window);
    else
        m_ownWindows.emplace_back(window);
    return window;
}

void ResultsPanel::handleResultsOutlineClick()
{
    const QVariant item = selectedItem();
    // A run record has no window of its own, so a double click on it ends here. The kinds of items
    // are told apart below.
    if (item.value<WickleResultPtr>())
        return;

    if (isList(item)) {
        const QVariantList array = item.toList();
        ResultsWindowController* window = newResultWindow();
        const ArrayMan shape(array);
        // The shape decides what happens: a list of texts or a two-dimensional one opens in a
        // parallel window, while other lists open none.
        if (shape.arrayIs3D()) {
            // Three-dimensional results have no window that shows them.
        } else if (shape.arrayContainsOnlyStrings() || shape.arrayIs2D()) {
            LogMessageSender::sharedLogMessageSender()->sendLogMessage(cocoaFormat(
                QStringLiteral("WKLEditWindowController:handleResultsOutlineClick:result has array "
                               "data: %d elements"),
                {array.size()}));
            // The type is set first, then the content, and the window is shown last; the branches
            // for texts and data objects keep the same order.
            window->setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
            window->setResultArray(array);
            window->showWindow();
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral(
                    "WKLEditWindowController:handleResultsOutlineClick:ERROR:Unknown Array Type or "
                    "Mismatched Elements"),
                LogPriority::Quiet);
        }
        window->handleMessageFromAnotherObject(
            QStringLiteral("hello from WKLEditWindowController handleResultsTableClick"));
        return;
    }
    if (item.typeId() == QMetaType::QString) {
        ResultsWindowController* window = newResultWindow();
        LogMessageSender::sharedLogMessageSender()->sendLogMessage(
            cocoaFormat(QStringLiteral("WKLEditWindowController:handleResultsOutlineClick:"
                                       "result has string data: %d bytes"),
                        {item.toString().size()}));
        window->setResultWindowType(ResultsWindowController::ResultWindowTypeSerial);
        window->setResultString(item.toString());
        window->showWindow();
        return;
    }
    // A data object can itself hold bytes, a text or a list, so the choice of window is left to
    // openDataObject.
    if (const auto object = BoxDataObj::fromVariant(item)) {
        openDataObject(*newResultWindow(), *object);
        return;
    }
    LogMessageSender::sendLogMessageWithPriority(
        QStringLiteral(
            "Edit Window:Results Outline:Doubleclick on unknown kind of object in results."),
        LogPriority::Quiet);
}

void ResultsPanel::openDataObject(ResultsWindowController& window, const BoxDataObj& object)
{
    const QVariant payload = object.boxDataObject();
    // The size is tested before the payload's type, so an object without data is only logged,
    // whatever type its payload has.
    if (object.boxDataSize() == 0) {
        LogMessageSender::sendLogMessageWithPriority(localized("LogQuietClickOnResultWithNoData"),
                                                     LogPriority::Quiet);
    } else if (payload.typeId() == QMetaType::QByteArray) {
        const int encoding = PreviewPage::defaultStringEncoding();
        const QString text = decodedBytes(payload.toByteArray(), encoding);
        // A failed decoding does not end the branch: after the log line, the window still gets the
        // null text and the source address.
        if (text.isNull())
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral(
                        "Sorry, Couldn't Convert the Data from %@ into either your default (%@) "
                        "or ASCII String Encodings."),
                    {object.boxSourceURL(), StringEncodings::localizedName(quint32(encoding))}),
                LogPriority::Error);
        window.setResultWindowType(ResultsWindowController::ResultWindowTypeSerial);
        window.setResultString(text);
        window.setResultSourceURL(object.boxSourceURL());
    } else if (payload.typeId() == QMetaType::QString || isStyled(payload)) {
        window.setResultWindowType(ResultsWindowController::ResultWindowTypeSerial);
        // The variant is passed on as it is, so styled text is not reduced to a plain string here.
        window.setResultString(payload);
        window.setResultSourceURL(object.boxSourceURL());
    } else if (isList(payload)) {
        window.setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
        window.setResultArray(payload.toList());
        window.setResultSourceURL(object.boxSourceURL());
    } else {
        const QString kind = ValueDescription::className(payload);
        Console::log("WKLEditWindowController", "handleResultsOutlineClick", Console::Error,
                     QStringLiteral("data object holding this kind of data is not handled:")
                         + kind);
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Edit Window:Results Outline:A result holding ") + kind
                + QStringLiteral(" is not handled."),
            LogPriority::Quiet);
    }
    // This runs after each of the branches, so the window also appears when the object had no data
    // or an unhandled kind and nothing was put into it.
    window.showWindow();
}

void ResultsPanel::handleResultsButtonClick(const QString& title, bool commandDown)
{
    // Titles are compared in their localized form, since the buttons carry the localized text.
    // "Delete All" has to be accepted as well, because the label may have changed under the held
    // key.
    const bool preview = title == localized("Preview");
    const bool exporting = title == localized("Export...");
    const bool deleting = title == localized("Delete") || title == localized("Delete All");
    if (!preview && !exporting && !deleting)
        return;
    // This comes before the selection is read, so deleting all runs needs no selected row. The key
    // decides, not the label: "Delete All" without the key goes on to delete the selected run.
    if (deleting && commandDown) {
        doDeleteAllResults();
        return;
    }
    const QVariant item = selectedItem();
    // The selection is tried as a record and as a data object; the branches below go by which of
    // the two pointers is set.
    const WickleResultPtr record = item.value<WickleResultPtr>();
    const auto object = BoxDataObj::fromVariant(item);
    if (object) {
        if (preview)
            doPreviewResult(*object);
        else if (exporting)
            doExportResult(*object);
        else
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral(
                    "VAZ:Can't delete an individual elements, only the complete root results "
                    "collection object"),
                LogPriority::Quiet);
    } else if (record) {
        if (deleting)
            doDeleteResult(record);
        else
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("VAZ:Can't Preview or Export the complete collection of results, "
                               "only individual "
                               "elements"),
                LogPriority::Quiet);
    } else if (deleting) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Result Object Edit Window:ERROR:There was nothing selected to delete."),
            LogPriority::Quiet);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Result Object Edit Window:ERROR:There was nothing selected on which to "
                           "take action."),
            LogPriority::Quiet);
    }
}

void ResultsPanel::doDeleteResult(const WickleResultPtr& record)
{
    const SharedWickleResultList results = m_model->results();
    // The record comes from the model's snapshot, so the shared list is asked whether it still
    // holds that run; it may have been removed since the last reload.
    if (!results || !record || !results->contains(record)) {
        Console::log("WKLEditWindowController", "handleResultsButtonClick", Console::Warning,
                     QStringLiteral("VAZ:Can only delete a root collection of results"));
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("VAZ:Can only delete a root collection of results"), LogPriority::Quiet);
        return;
    }
    // The run goes with the alert's default button.
    const QMessageBox::StandardButton answer =
        Alerts::shared().ask(m_sheet.sheetWindow(), QMessageBox::Warning, localized("Delete"),
                             cocoaFormat(localized("SureDeleteResult"), {record->title()}),
                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    // Only an explicit yes goes on; cancelling leaves the list and the document's modified state
    // untouched.
    if (answer != QMessageBox::Yes)
        return;
    LogMessageSender::sendLogMessageWithPriority(
        QStringLiteral("Result Object:Deleting result:") + record->title(), LogPriority::Verbose);
    // The list is shared with the box, so the run disappears there too. The caller's pointer keeps
    // the record itself alive until this method returns.
    results->removeAll(record);
    resultsDeleted();
}

void ResultsPanel::doDeleteAllResults()
{
    // All runs go only with the alert's other button; its default keeps them.
    const QMessageBox::StandardButton answer =
        Alerts::shared().ask(m_sheet.sheetWindow(), QMessageBox::Warning, localized("Delete"),
                             localized("SureDeleteAllResults"),
                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return;
    // The list is emptied in place, not replaced, so the box that shares it sees the change.
    if (const SharedWickleResultList results = m_model->results())
        results->clear();
    resultsDeleted();
}

void ResultsPanel::resultsDeleted()
{
    // The runs are the real box's: the document has changed, and no undo brings them back.
    if (MyDocument* document = m_sheet.creatorDoc())
        document->setModified(true);
    // Until this reload the model's own lists still hold the deleted runs, and the outline would
    // go on showing them.
    m_model->reload();
}

void ResultsPanel::doExportResult(const BoxDataObj& object)
{
    QString path =
        FileChooser::shared().saveFileName(m_sheet.sheetWindow(), localized("Export..."),
                                           QDir::homePath(), QStringLiteral("Text (*.txt)"));
    // An empty path means that the user cancelled the chooser.
    if (path.isEmpty())
        return;
    // A name typed without the ending gets it here: "notes" becomes "notes.txt", while "notes.txt"
    // stays as it is.
    if (!path.endsWith(QLatin1String(".txt")))
        path += QStringLiteral(".txt");
    // The object's text form is written in the default encoding, with no second attempt in ASCII;
    // a failure is only logged.
    if (!FileMan::writeStringUsingEncodingToFileReplacing(
            object.stringValue(), static_cast<unsigned long>(PreviewPage::defaultStringEncoding()),
            path, true))
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("ERROR: Export result failed."),
                                                     LogPriority::Quiet);
}

void ResultsPanel::doPreviewResult(const BoxDataObj& object)
{
    const QVariant payload = object.boxDataObject();
    const QString heading = PreviewPage::heading(object.boxSourceURL());
    // The page stays null unless one of the branches below can build it, and that null is the sign
    // for having nothing to preview.
    QString page;
    if (payload.typeId() == QMetaType::QByteArray) {
        // Only the default encoding is tried here, without the ASCII attempt of decodedBytes.
        // Bytes it cannot read leave the page null.
        const QString text = StringEncodings::decode(payload.toByteArray(),
                                                     quint32(PreviewPage::defaultStringEncoding()));
        if (!text.isNull())
            page = heading + QStringLiteral("<hr>") + text;
    } else if (payload.typeId() == QMetaType::QString) {
        page = heading + QStringLiteral("<hr>") + payload.toString();
    } else if (isList(payload)) {
        page = heading + QStringLiteral("<hr>") + PreviewPage::table(payload.toList());
    } else if (isStyled(payload)) {
        // Styled text makes up the whole page by itself; the heading with the source address is
        // not put before it.
        page = PreviewPage::styled(payload.value<StyledText>());
    }
    // Both unreadable bytes and a payload of an unhandled type end here, before a file is written.
    if (page.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("ERROR:dataToPreview was NIL"),
                                                     LogPriority::Quiet);
        return;
    }
    const PreviewPage::WriteResult written = PreviewPage::write(page);
    if (!written.written) {
        // The flag only chooses the message; in both cases there is no file to open and the
        // preview ends.
        if (written.fileExisted)
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Preview Unavailable due to Error writing to already existing "
                               "temporary file at path:")
                    + written.path,
                LogPriority::Quiet);
        else
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral(
                    "Error writing to non-existent temporary file, Preview unavailable."),
                LogPriority::Quiet);
        return;
    }
    // The page is opened from the path that write returned. A failure here is only logged, and the
    // written file stays where it is.
    if (!PreviewPage::open(written.path))
        Console::logRaw(QStringLiteral(
            "Edit Window Controller:Error opening preview using shared workspace open url call."));
}

std::unique_ptr<KindPanel> makeResultsPanel(EditSheet& sheet)
{
    return std::make_unique<ResultsPanel>(sheet);
}
