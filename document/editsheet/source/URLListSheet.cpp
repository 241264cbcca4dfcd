/*
 * Edits the URL list of a source box and picks its user agent. The table shows the copy handed
 * over by showCopy, and the four list buttons share one handler that works on that same copy and
 * then reloads the table. Reading and writing list files is left to UrlListFile. The user agent is
 * one entry inside baseSettingsDict and not a row of its own, so its binding fills and writes the
 * pop-up by hand.
 */
#include <QDir>
#include <QTableView>

#include "document/dialogs/FileChooser.h"
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "document/editsheet/source/UrlListFile.h"
#include "document/editsheet/tables/URLListTableModel.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"

#include "ui_WKLEditSourceURLListView.h"

namespace {

// Selected in the pop-up when the box has no stored agent or the stored one is not among the
// titles offered.
const QString URLListDefaultUserAgent = QStringLiteral("Quillmere");

// The list of addresses, loaded from and saved to text files, and the user agent its loads
// name themselves by.
class URLListSheet : public FormSheet<BoxSourceObject, Ui::WKLEditSourceURLListView>
{
public:
    explicit URLListSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        QTableView* urls = m_form.WKLEditSourceTypeURLListTableView;
        // The sheet itself prepares the drops and the cell-edit guard of the URL list.
        PanelControls::setTableModel(urls, new URLListTableModel(urls));
        // The file buttons are told apart by these titles.
        m_form.WKLEditSourceTypeURLListLoadButton->setText(PanelControls::localizedText("Load..."));
        // buttonClicked compares against the same localized keys, so a key changed here must be
        // changed there as well.
        m_form.WKLEditSourceTypeURLListSaveButton->setText(PanelControls::localizedText("Save..."));
        PanelControls::onClicks(
            {m_form.WKLEditSourceTypeURLListAddButton, m_form.WKLEditSourceTypeURLListRemoveButton,
             m_form.WKLEditSourceTypeURLListLoadButton, m_form.WKLEditSourceTypeURLListSaveButton},
            [this](QAbstractButton* sender) { buttonClicked(sender); });
        QObject::connect(m_form.WKLEditSourceTypeURLListDetailsButton, &QAbstractButton::toggled,
                         m_form.WKLEditSourceTypeURLListDetailsButton,
                         [this](bool on) { detailsToggled(on); });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        // The lambdas below run after this call has returned, so they hold this pointer by value.
        QComboBox* agents = m_form.QUILEditSourceTypeURLListUserAgentPopUp;
        return {Bind::row<Box>("urlArray", m_form.WKLEditSourceTypeURLListTableView),
                {"baseSettingsDict",
                 {agents},
                 [=](const Box& box) {
                     // The panel can be filled more than once; without the clear each fill would
                     // add the agents again.
                     agents->clear();
                     // Without a controller the pop-up stays empty, its index is -1, and the write
                     // half below leaves the stored agent alone.
                     if (AppControllerServices* controller = PanelControls::appController())
                         agents->addItems(controller->userAgents().keys());
                     const QString stored =
                         box.baseSettingsDict().value(QUILSourceObjKeyURLListUserAgent).toString();
                     // The stored title is tried first; selectTitle reports whether it was found,
                     // and only a miss leads to the default.
                     if (stored.isEmpty() || !PanelControls::selectTitle(agents, stored))
                         PanelControls::selectTitle(agents, URLListDefaultUserAgent);
                 },
                 [=](Box& box) {
                     // Without user agents to choose from, the stored choice stays as it is.
                     if (agents->currentIndex() < 0)
                         return;
                     // The whole dictionary is read, one entry replaced and the result set back,
                     // so the other base settings survive.
                     QVariantMap base = box.baseSettingsDict();
                     base.insert(QUILSourceObjKeyURLListUserAgent, agents->currentText());
                     box.setBaseSettingsDict(base);
                 }}};
    }

protected:
    void showCopy(const std::shared_ptr<BoxBaseObj>& copy) override
    {
        PanelControls::showCopyInTable(m_form.WKLEditSourceTypeURLListTableView, copy);
    }

private:
    // Handles all four list buttons by title. Each branch but the one for a missing copy goes on
    // to the reload at the end, even when the list did not change.
    void buttonClicked(QAbstractButton* sender)
    {
        BoxSourceObject* box = copyUnderEdit();
        QTableView* table = m_form.WKLEditSourceTypeURLListTableView;
        const QString title = sender->text();
        // Returning here also protects the end of the method, which uses box again to select an
        // added row.
        if (!box) {
            return;
        } else if (title == QLatin1String("+")) {
            // With 4 URLs the list grows to 5, and row 4, the new empty one, is selected at the
            // end.
            QVariantList urls = box->urlArray();
            urls << PanelControls::EmptyRow;
            box->setUrlArray(urls);
        } else if (title == QLatin1String("-")) {
            QVariantList urls = box->urlArray();
            // removeAt needs an index inside the list, so the row is checked first. A row outside
            // it, as in an empty list, is logged and nothing is removed.
            const int row = PanelControls::selectedTableRow(table);
            if (row >= 0 && row < urls.size()) {
                urls.removeAt(row);
                box->setUrlArray(urls);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("WKLEditWindowController:doHandleSourceURLListButtonClick:"
                                       "DEBUG:WARNING:Invalid index to delete:%d"),
                        {row}),
                    LogPriority::Quiet);
            }
        } else if (title == PanelControls::localizedText("Load...")) {
            // A null path means that no file was chosen. loadFile looks the copy up again and does
            // not use the pointer taken before the dialog.
            const QString path = FileChooser::shared().openFileName(
                m_sheet.sheetWindow(), PanelControls::localizedText("Load..."), QString());
            if (!path.isNull())
                loadFile(path);
        } else if (title == PanelControls::localizedText("Save...")) {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Source Object:URL List:Save..."), LogPriority::Quiet);
            saveFile();
        } else {
            // An unexpected title is logged with the button's object name, which is not localized
            // as the title may be.
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral(
                        "Edit Window:Handle Source URL Button Click:ERROR:Unknown Sender:%@"),
                    {sender->objectName()}),
                LogPriority::Quiet);
        }
        PanelControls::reloadTable(table);
        // The reload clears the selection: the added row is selected after it.
        if (title == QLatin1String("+"))
            PanelControls::selectTableRow(table, int(box->urlArray().size()) - 1);
    }

    void loadFile(const QString& path)
    {
        BoxSourceObject* box = copyUnderEdit();
        if (!box)
            return;
        // The file's URLs are added after those already listed. If the file gives none, the same
        // list is set back.
        box->setUrlArray(UrlListFile::appendFromFile(box->urlArray(), path));
        PanelControls::reloadTable(m_form.WKLEditSourceTypeURLListTableView);
    }

    void saveFile()
    {
        BoxSourceObject* box = copyUnderEdit();
        if (!box)
            return;
        // The dialog starts in the home folder and offers text files.
        QString path = FileChooser::shared().saveFileName(
            m_sheet.sheetWindow(), PanelControls::localizedText("Save..."), QDir::homePath(),
            QStringLiteral("Text (*.txt)"));
        if (path.isNull())
            return;
        // A name without the extension gets it, so "urls" is saved as "urls.txt" while "urls.txt"
        // stays as it is.
        if (!path.endsWith(QLatin1String(".txt")))
            path += QLatin1String(".txt");
        // The result is not needed here because save logs both outcomes itself.
        UrlListFile::save(box->urlArray(), path);
    }

    void detailsToggled(bool on)
    {
        Console::log(
            "WKLEditWindowController", "doHandleShowHideURLListDetails",
            cocoaFormat(QStringLiteral("sender:%@ state:%d"),
                        {m_form.WKLEditSourceTypeURLListDetailsButton->objectName(), on ? 1 : 0}));
        // The toggle state goes to the sheet alone; the box is not touched.
        m_sheet.testAnimation(on);
    }
};

const SheetEntry<URLListSheet> urlListSheetEntry("WKLEditSourceURLListView");

} // namespace
