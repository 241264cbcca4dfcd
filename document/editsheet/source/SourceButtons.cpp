/*
 * Handles the clicks of the source sheets' buttons: editing the URL list and the argument tables,
 * choosing files and folders, marking a range in a base URL and opening the web-command help.
 * connectButtons sends a click either to a shared handler, which gets the clicked button, or to a
 * method without arguments. The list handlers fetch the box through copyUnderEdit at the click,
 * change a local list, store it in the box and then reload the table. SOAP parameters differ: they
 * are changed in m_soapParameters. The path choosers touch a text field and leave the box alone.
 */
#include "document/editsheet/source/SourcePanel.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QUrl>

#include "document/dialogs/FileChooser.h"
#include "document/dialogs/UrlOpener.h"
#include "document/editsheet/EditSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "document/editsheet/source/UrlListFile.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// A new row's text: empty, never null, since the archive has no null element in a list.
const QString EmptyRow = QStringLiteral("");

// Button titles are set and later compared through this lookup, so both sides have to use the same
// key.
QString localizedText(const char* key)
{
    return StringTable::localizedString(QLatin1String(key));
}

// The list with an entry appended for "+" or the selected row removed for "-"; any other
// title, or "-" without a row inside the list, leaves it as it is. Answers whether it changed.
bool applyListButton(QVariantList& list, const QString& title, const QVariant& added, int selected)
{
    if (title == QLatin1String("+")) {
        // The entry arrives as one QVariant, so a pair passed in as a QVariantList becomes a
        // single nested element: a list of 2 rows grows to 3, not to 4.
        list << added;
        return true;
    }
    // removeAt needs an index inside the list. With 3 entries, 0 to 2 pass; 3 and the -1 that
    // selectedRow gives for no selection do not.
    if (title == QLatin1String("-") && selected >= 0 && selected < list.size()) {
        list.removeAt(selected);
        return true;
    }
    return false;
}
} // namespace

// The controls must exist before this runs, since they are dereferenced here. Call it once per set
// of controls: a second call would connect the lambdas again and run each action twice per click.
// The button is also the context object, so its connection ends with it, while the captured this
// has to stay valid as long as the buttons can be clicked.
void SourcePanel::connectButtons()
{
    // The URL list's file buttons are told apart by these titles.
    m_urlList->WKLEditSourceTypeURLListLoadButton->setText(localizedText("Load..."));
    m_urlList->WKLEditSourceTypeURLListSaveButton->setText(localizedText("Save..."));
    // The casts give the braced list one element type, which the loop needs to deduce it. The
    // lambda captures the pointer by value because the handler reads the button's title and object
    // name.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(m_urlList->WKLEditSourceTypeURLListAddButton),
          static_cast<QAbstractButton*>(m_urlList->WKLEditSourceTypeURLListRemoveButton),
          static_cast<QAbstractButton*>(m_urlList->WKLEditSourceTypeURLListLoadButton),
          static_cast<QAbstractButton*>(m_urlList->WKLEditSourceTypeURLListSaveButton)})
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, button] { urlListButtonClicked(button); });
    // toggled reports the new checked state and also fires when code changes that state, not just
    // on a click.
    QObject::connect(m_urlList->WKLEditSourceTypeURLListDetailsButton, &QAbstractButton::toggled,
                     m_urlList->WKLEditSourceTypeURLListDetailsButton,
                     [this](bool on) { urlListDetailsToggled(on); });

    // These ten buttons share one handler. It finds the table by comparing button pointers and the
    // action by the title, so the titles must read exactly "+" and "-".
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(m_expertURL->WKLEditSourceTypeExpertURLArgsAddButton),
          static_cast<QAbstractButton*>(m_expertURL->WKLEditSourceTypeExpertURLArgsRemoveButton),
          static_cast<QAbstractButton*>(m_unixCommand->WKLEditSourceTypeUNIXCommandArgsAddButton),
          static_cast<QAbstractButton*>(
              m_unixCommand->WKLEditSourceTypeUNIXCommandArgsRemoveButton),
          static_cast<QAbstractButton*>(m_curl->WKLEditSourceTypeCURLHeaderLinesAddButton),
          static_cast<QAbstractButton*>(m_curl->WKLEditSourceTypeCURLHeaderLinesRemoveButton),
          static_cast<QAbstractButton*>(m_curl->WKLEditSourceTypeCURLFormDataAddButton),
          static_cast<QAbstractButton*>(m_curl->WKLEditSourceTypeCURLFormDataRemoveButton),
          static_cast<QAbstractButton*>(m_soap->QUILEditSourceTypeSOAPParametersAddButton),
          static_cast<QAbstractButton*>(m_soap->QUILEditSourceTypeSOAPParametersRemoveButton)})
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, button] { argumentButtonClicked(button); });

    // Wraps a member function without parameters, which lets the clicked signal's checked argument
    // drop away.
    const auto onClick = [this](QAbstractButton* button, void (SourcePanel::*action)()) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, action] { (this->*action)(); });
    };
    onClick(m_urlListFile->QUILEditSourceTypeURLListFileChooseButton,
            &SourcePanel::chooseURLListFile);
    onClick(m_directory->WKLEditSourceTypeDirFilesButton, &SourcePanel::chooseDirectory);
    onClick(m_urlGenerator->WKLEditSourceTypeURLGenListFileButton,
            &SourcePanel::chooseURLGenListFile);
    onClick(m_urlGenerator->WKLEditSourceTypeURLGenRangeButton,
            &SourcePanel::setURLGenRangeFromSelection);
    onClick(m_yubNub->QUILEditSourceYubNubHelpButton, &SourcePanel::openWebCommandHelp);
}

// ---- URL list ----

void SourcePanel::urlListButtonClicked(QAbstractButton* sender)
{
    // Fetched anew for this click; without a box the handler returns before it changes or reloads
    // anything.
    BoxSourceObject* box = copyUnderEdit();
    QTableView* table = m_urlList->WKLEditSourceTypeURLListTableView;
    // The title selects the branch. "+" and "-" are compared as literals, the file buttons with
    // the localized texts that connectButtons gave them; a title changed on one side alone would
    // end in the unknown-sender branch.
    const QString title = sender->text();
    if (!box) {
        return;
    } else if (title == QLatin1String("+")) {
        // urls is a local list, so the appended row reaches the box through setUrlArray and not
        // before.
        QVariantList urls = box->urlArray();
        urls << EmptyRow;
        box->setUrlArray(urls);
    } else if (title == QLatin1String("-")) {
        QVariantList urls = box->urlArray();
        const int row = selectedRow(table);
        // Without a selection the row is -1; that, or a row past the end, is logged and the list
        // stays as it was.
        if (row >= 0 && row < urls.size()) {
            urls.removeAt(row);
            box->setUrlArray(urls);
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("WKLEditWindowController:doHandleSourceURLListButtonClick:DEBUG:"
                                   "WARNING:Invalid index to delete:%d"),
                    {row}),
                LogPriority::Quiet);
        }
    } else if (title == localizedText("Load...")) {
        // A null path skips the load, so the list keeps its rows.
        const QString path = FileChooser::shared().openFileName(
            m_sheet.sheetWindow(), localizedText("Load..."), QString());
        if (!path.isNull())
            loadURLListFile(path);
    } else if (title == localizedText("Save...")) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Source Object:URL List:Save..."), LogPriority::Quiet);
        saveURLListFile();
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral(
                            "Edit Window:Handle Source URL Button Click:ERROR:Unknown Sender:%@"),
                        {sender->objectName()}),
            LogPriority::Quiet);
    }
    // Runs after every branch, whether or not the list changed; a load has by then already
    // reloaded the table once. After "+" on a list of 4 URLs the size is 5, so row 4 is the one to
    // select.
    reloadTable(table);
    // The reload clears the selection: the added row is selected after it.
    if (title == QLatin1String("+"))
        selectRow(table, int(box->urlArray().size()) - 1);
}

// Fetches the box and reloads the table itself, so it does not depend on the click handler around
// it. The current URLs go in together with the path, and the result replaces the box's whole list.
void SourcePanel::loadURLListFile(const QString& path)
{
    BoxSourceObject* box = copyUnderEdit();
    if (!box)
        return;
    box->setUrlArray(UrlListFile::appendFromFile(box->urlArray(), path));
    reloadTable(m_urlList->WKLEditSourceTypeURLListTableView);
}

void SourcePanel::saveURLListFile()
{
    BoxSourceObject* box = copyUnderEdit();
    if (!box)
        return;
    QString path =
        FileChooser::shared().saveFileName(m_sheet.sheetWindow(), localizedText("Save..."),
                                           QDir::homePath(), QStringLiteral("Text (*.txt)"));
    // This test has to come before the suffix is added: a null path would otherwise turn into
    // ".txt" and be saved under that name.
    if (path.isNull())
        return;
    // The comparison is case-sensitive: "urls" becomes "urls.txt", "urls.txt" stays, and
    // "urls.TXT" becomes "urls.TXT.txt".
    if (!path.endsWith(QLatin1String(".txt")))
        path += QLatin1String(".txt");
    UrlListFile::save(box->urlArray(), path);
}

void SourcePanel::urlListDetailsToggled(bool on)
{
    Console::log(
        "WKLEditWindowController", "doHandleShowHideURLListDetails",
        cocoaFormat(QStringLiteral("sender:%@ state:%d"),
                    {m_urlList->WKLEditSourceTypeURLListDetailsButton->objectName(), on ? 1 : 0}));
    m_sheet.testAnimation(on);
}

// ---- Files and folders ----

void SourcePanel::chooseURLListFile()
{
    // A null path keeps the field's old text. setText emits textChanged but not textEdited, so a
    // slot that has to notice a chosen path must listen to the former.
    const QString path =
        FileChooser::shared().openFileName(m_sheet.sheetWindow(), QString(), QString());
    if (!path.isNull())
        m_urlListFile->QUILEditSourceTypeURLListFilePathField->setText(path);
}

namespace {
// Asks for a folder or a file for a path field; both choices are logged, cancelled or not.
void choosePathInto(QLineEdit* field, bool folder, const char* cancelledKey, const char* chosenKey,
                    QWidget* window)
{
    // cancelledKey names a plain message, while chosenKey names a format string that receives the
    // path as its one argument.
    FileChooser& chooser = FileChooser::shared();
    const QString path = folder ? chooser.existingFolder(window, QString(), QString())
                                : chooser.openFileName(window, QString(), QString());
    if (path.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(localizedText(cancelledKey),
                                                     LogPriority::Verbose);
        // Leaves before setText, so the path already in the field survives a cancelled choice.
        return;
    }
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(localizedText(chosenKey), {path}),
                                                 LogPriority::Verbose);
    field->setText(path);
}
} // namespace

void SourcePanel::chooseDirectory()
{
    // true asks for an existing folder instead of a file.
    choosePathInto(m_directory->WKLEditSourceTypeDirFilesPathField, true,
                   "LogVerboseSetDirectorySourceCancel", "LogVerboseSetDirectorySource",
                   m_sheet.sheetWindow());
}

void SourcePanel::chooseURLGenListFile()
{
    choosePathInto(m_urlGenerator->WKLEditSourceTypeURLGenListFileField, false,
                   "LogVerboseSetURLGenListFilePathCancel", "LogVerboseSetURLGenListFilePath",
                   m_sheet.sheetWindow());
}

// ---- URL generator range ----

void SourcePanel::setURLGenRangeFromSelection()
{
    // The base URL field is its own editor: its selection is the range the user marked.
    const QLineEdit* base = m_urlGenerator->WKLEditSourceTypeURLGenBaseURLField;
    // selectionStart is -1 when nothing is selected, so the cursor position stands in. A cursor at
    // 12 without a selection gives location 12 and length 0.
    const int location = base->hasSelectedText() ? base->selectionStart() : base->cursorPosition();
    const int length = int(base->selectedText().size());
    m_urlGenerator->WKLEditSourceTypeURLGenRangeInfoField->setText(
        PanelControls::rangeText(location, length));
    // The info field and the coloured view get the same two numbers, so they describe the same
    // range.
    showURLGenSelection(base->text(), location, length);
}

void SourcePanel::showURLGenSelection(const QString& baseURL, int location, int length)
{
    QTextEdit* view = m_urlGenerator->WKLEditSourceTypeURLGenURLSelectionView;
    // The text goes in before the cursor is placed, because replacing it afterwards would discard
    // the positions and the colouring.
    view->setPlainText(baseURL);
    // Both ends are clamped to the text, as the location and length may not fit baseURL. For 10
    // characters, location 8 and length 5 give 8 to 10; location 20 gives 10 to 10, an empty
    // range. Bounding the end below by start keeps the range from running backwards.
    const int start = qBound(0, location, int(baseURL.size()));
    const int end = qBound(start, location + length, int(baseURL.size()));
    QTextCursor cursor(view->document());
    cursor.setPosition(start);
    // KeepAnchor leaves the anchor at start, so the cursor now spans start to end; a plain
    // setPosition would move both and select nothing.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    // Merging changes the foreground and keeps the other character properties. The cursor is local
    // and is not set on the view, so the range turns red without appearing as the view's
    // selection.
    cursor.mergeCharFormat(red);
}

// ---- Argument lists ----

void SourcePanel::argumentButtonClicked(QAbstractButton* sender)
{
    // The check guards the SOAP branch too, although that branch does not use the box.
    BoxSourceObject* box = copyUnderEdit();
    if (!box)
        return;
    const QString title = sender->text();
    const auto isOneOf = [sender](QAbstractButton* add, QAbstractButton* remove) {
        return sender == add || sender == remove;
    };
    if (isOneOf(m_expertURL->WKLEditSourceTypeExpertURLArgsAddButton,
                m_expertURL->WKLEditSourceTypeExpertURLArgsRemoveButton)) {
        QTableView* table = m_expertURL->WKLEditSourceTypeExpertURLArgsTableView;
        QVariantList args = box->expertURLArgs();
        const int row = selectedRow(table);
        // This just logs: applyListButton below refuses the negative row by itself and leaves args
        // alone.
        if (title == QLatin1String("-") && row < 0)
            LogMessageSender::sendLogMessageWithPriority(
                localizedText("LogVerboseExpertURLArgsNoneToRemove"), LogPriority::Verbose);
        if (applyListButton(args, title, EmptyRow, row))
            box->setExpertURLArgs(args);
        reloadTable(table);
    } else if (isOneOf(m_unixCommand->WKLEditSourceTypeUNIXCommandArgsAddButton,
                       m_unixCommand->WKLEditSourceTypeUNIXCommandArgsRemoveButton)) {
        QTableView* table = m_unixCommand->WKLEditSourceTypeUNIXCommandArgsTableView;
        QVariantList args = box->srcUNIXCommandArgs();
        // The answer is not used here: the list is stored even when unchanged, which puts back the
        // same entries.
        applyListButton(args, title, EmptyRow, selectedRow(table));
        box->setSrcUNIXCommandArgs(args);
        reloadTable(table);
    } else if (isOneOf(m_curl->WKLEditSourceTypeCURLHeaderLinesAddButton,
                       m_curl->WKLEditSourceTypeCURLHeaderLinesRemoveButton)) {
        QTableView* table = m_curl->WKLEditSourceTypeCURLHeaderLinesTable;
        QVariantList lines = box->sourceCURLHeaderLines();
        // An added header line starts with a name, colon and space instead of EmptyRow, leaving
        // the value to be typed.
        if (applyListButton(lines, title, QStringLiteral("X-Quillmere: "), selectedRow(table)))
            box->setSourceCURLHeaderLines(lines);
        reloadTable(table);
    } else if (isOneOf(m_curl->WKLEditSourceTypeCURLFormDataAddButton,
                       m_curl->WKLEditSourceTypeCURLFormDataRemoveButton)) {
        QTableView* table = m_curl->WKLEditSourceTypeCURLFormDataTable;
        QVariantList pairs = box->sourceCURLFormData();
        // A form-data row is a list of two strings, "arg" at index 0 and "val" at index 1, and is
        // appended as one element.
        const QVariantList added{QStringLiteral("arg"), QStringLiteral("val")};
        if (applyListButton(pairs, title, added, selectedRow(table)))
            box->setSourceCURLFormData(pairs);
        reloadTable(table);
        // pairs already holds the new row: 2 pairs become 3, and row 2 is selected, after the
        // reload because that clears the selection.
        if (title == QLatin1String("+"))
            selectRow(table, int(pairs.size()) - 1);
    } else {
        QTableView* table = m_soap->QUILEditSourceTypeSOAPParametersTableView;
        // Takes any button not matched above, so a further pair connected to this handler needs
        // its own branch before this one. A row here is a map with the keys "name" and "value",
        // and the change stays in m_soapParameters without a call to a box setter.
        const QVariantMap added{{QStringLiteral("name"), EmptyRow},
                                {QStringLiteral("value"), EmptyRow}};
        applyListButton(m_soapParameters, title, added, selectedRow(table));
        reloadTable(table);
    }
}

// ---- Web-command help ----

void SourcePanel::openWebCommandHelp()
{
    // Read at the click, so a changed preference counts from the next click on. A missing or empty
    // value falls back to the default address.
    QString address =
        UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyWebCommandHelpURL);
    if (address.isEmpty())
        address = QUILDefaultWebCommandHelpURL;
    UrlOpener::shared().open(QUrl(address));
}

// ---- Tables ----

int SourcePanel::selectedRow(const QTableView* table)
{
    // A view without a model has no selection model, and -1 then means the same as no selected
    // row.
    const QItemSelectionModel* selection = table->selectionModel();
    if (!selection)
        return -1;
    // selectedRows lists rows selected across all their columns, so a single selected cell in a
    // wider table does not count. If several rows are selected, just the first in the returned
    // list is used.
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SourcePanel::selectRow(QTableView* table, int row)
{
    // Callers pass size - 1, which is -1 for an empty list; that is ignored here.
    if (table->model() && row >= 0)
        table->selectRow(row);
}
