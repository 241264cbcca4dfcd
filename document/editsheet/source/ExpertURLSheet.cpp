/*
 * Splits a stored address into six controls and joins them again at OK, as a single binding,
 * because all six make up one string. The password takes another way: writeURL leaves it out of
 * the string and hands it to storePassword, which puts it in the keyring under the host and the
 * decoded user name. Arguments are edited in a table whose buttons change the copy under edit at
 * once, without waiting for the bindings. User and path move through the fields in escaped form so
 * that joining gives back what was split.
 */
#include <QTableView>
#include <QUrl>

#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "document/editsheet/tables/ExpertURLArgsTableModel.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/logging/LogMessageSender.h"

#include "ui_WKLEditSourceExpertURLView.h"

namespace {

const QString ExpertURLHeaderPartsFillLine = QStringLiteral(
    "WKLEditWindowController:doHandleEditSource:DEBUG:WARNING:expertURLHeaderParts IGNORED...");
const QString ExpertURLHeaderPartsOKLine =
    QStringLiteral("WKLEditWindowController:doHandleSourceObjectEdits:ExpertURL:WARNING:"
                   "expertURLHeaderParts UNHANDLED");

// An address typed in its parts, with its method and arguments; its password is kept in the
// keyring, never in the address.
class ExpertURLSheet : public FormSheet<BoxSourceObject, Ui::WKLEditSourceExpertURLView>
{
public:
    explicit ExpertURLSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        QTableView* args = m_form.WKLEditSourceTypeExpertURLArgsTableView;
        PanelControls::setTableModel(args, new ExpertURLArgsTableModel(args));
        PanelControls::onClicks({m_form.WKLEditSourceTypeExpertURLArgsAddButton,
                                 m_form.WKLEditSourceTypeExpertURLArgsRemoveButton},
                                [this](QAbstractButton* sender) { argumentButtonClicked(sender); });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& ex = m_form;
        QList<QWidget*> urlParts{ex.WKLEditSourceTypeExpertURLProtocolSelector,
                                 ex.WKLEditSourceTypeExpertURLUsernameField,
                                 ex.WKLEditSourceTypeExpertURLPasswordField,
                                 ex.WKLEditSourceTypeExpertURLHostnameField,
                                 ex.WKLEditSourceTypeExpertURLPortNumberField,
                                 ex.WKLEditSourceTypeExpertURLPathField};
        return {{"expertURLString", urlParts, [this](const Box& box) { fillURL(box); },
                 [this](Box& box) { writeURL(box); }},
                Bind::row<Box>("expertURLMethod", ex.WKLEditSourceTypeExpertURLMethodSelector),
                Bind::row<Box>("expertURLIncludeResultHeader",
                               ex.WKLEditSourceTypeExpertURLIncludeHeaderCheckbox),
                Bind::row<Box>("expertURLArgs", ex.WKLEditSourceTypeExpertURLArgsTableView),
                // The header parts have no control; every fill and OK says so.
                {"expertURLHeaderParts",
                 {},
                 [](const Box&) { Console::logRaw(ExpertURLHeaderPartsFillLine); },
                 [](Box&) {
                     Console::logRaw(ExpertURLHeaderPartsOKLine);
                     PanelControls::logLine(ExpertURLHeaderPartsOKLine, LogPriority::Quiet);
                 }}};
    }

protected:
    void showCopy(const std::shared_ptr<BoxBaseObj>& copy) override
    {
        PanelControls::showCopyInTable(m_form.WKLEditSourceTypeExpertURLArgsTableView, copy);
    }

private:
    // Shows the parts of the stored address, with defaults for what it lacks, so writing it back
    // may spell them out: an address without port or path comes back with ":80" and "/".
    void fillURL(const BoxSourceObject& box)
    {
        auto& ex = m_form;
        const QUrl url(box.expertURLString());
        if (!url.isValid() || url.isEmpty()) {
            // The stored text may hold a password, so that is cut out before the line is logged.
            Console::log("WKLEditWindowController", "doHandleEditSource", Console::Debug,
                         QStringLiteral("WARNING:Couldn't make NSURL from expertURLString:")
                             + URLText::stringWithoutPassword(box.expertURLString()));
            // Empty rather than another box's parts: the URL stays as stored unless the user
            // types new parts.
            PanelControls::selectTitle(ex.WKLEditSourceTypeExpertURLProtocolSelector,
                                       QStringLiteral("http://"));
            for (QLineEdit* part : {ex.WKLEditSourceTypeExpertURLHostnameField,
                                    ex.WKLEditSourceTypeExpertURLUsernameField,
                                    ex.WKLEditSourceTypeExpertURLPasswordField,
                                    ex.WKLEditSourceTypeExpertURLPortNumberField,
                                    ex.WKLEditSourceTypeExpertURLPathField})
                part->clear();
            return;
        }
        PanelControls::selectTitle(ex.WKLEditSourceTypeExpertURLProtocolSelector,
                                   url.scheme().isEmpty() ? QStringLiteral("http://")
                                                          : url.scheme() + QStringLiteral("://"));
        ex.WKLEditSourceTypeExpertURLHostnameField->setText(url.host());
        // Escapes stay as stored, so "%40" in a user or "%20" in a path survive OK unchanged.
        ex.WKLEditSourceTypeExpertURLUsernameField->setText(url.userName(QUrl::FullyEncoded));
        // Decoded, unlike user and path: this text goes to the keyring and not back into an
        // address, so a stored "%40" shows as "@".
        ex.WKLEditSourceTypeExpertURLPasswordField->setText(url.password());
        // QUrl reports -1 when the address names no port.
        ex.WKLEditSourceTypeExpertURLPortNumberField->setText(
            url.port() < 0 ? QStringLiteral("80") : QString::number(url.port()));
        const QString path = url.path(QUrl::FullyEncoded);
        ex.WKLEditSourceTypeExpertURLPathField->setText(path.isEmpty() ? QStringLiteral("/")
                                                                       : path);
    }

    // Joins the parts in address order: user "ann" adds "ann@", and port "8080" adds ":8080" after
    // the host. The address is stored before the password is dealt with, so a keyring failure does
    // not hold it back.
    void writeURL(BoxSourceObject& box)
    {
        auto& ex = m_form;
        // The password never goes into the URL text: it is kept in the keyring instead.
        QString url = ex.WKLEditSourceTypeExpertURLProtocolSelector->currentText();
        const QString user = ex.WKLEditSourceTypeExpertURLUsernameField->text();
        if (!user.isEmpty())
            url += user + QLatin1Char('@');
        const QString host = ex.WKLEditSourceTypeExpertURLHostnameField->text();
        url += host;
        const QString port = ex.WKLEditSourceTypeExpertURLPortNumberField->text();
        // An empty port is left out, while one that reads as zero, such as "0", turns into 80.
        if (!port.isEmpty())
            url += QLatin1Char(':')
                + (PanelControls::leadingInt(port) != 0 ? port : QStringLiteral("80"));
        const QString path = ex.WKLEditSourceTypeExpertURLPathField->text();
        url += path.isEmpty() ? QStringLiteral("/") : path;
        box.setExpertURLString(url);
        storePassword(user, host, ex.WKLEditSourceTypeExpertURLPasswordField->text());
    }

    // Saves a password that differs from the one the keyring has for this host and user. Nothing
    // is returned to the caller; the outcome is told only through log messages.
    static void storePassword(const QString& user, const QString& host, const QString& password)
    {
        // Empty means no new password, not removal: since OK leaves it out of the address, a
        // reopened sheet shows the field empty while the keyring still has it.
        if (password.isEmpty())
            return;
        // The field holds the user escaped, but the keyring goes by the plain name: "ann%40home"
        // is looked up and stored as "ann@home".
        const QString account = QUrl::fromPercentEncoding(user.toUtf8());
        if (account.isEmpty() || host.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Expert URL:The password was not kept: it needs a user and a "
                               "host to be stored in the keyring."),
                LogPriority::Quiet);
            return;
        }
        // An unchanged password ends here, with no write and no message.
        if (Locksmith::getInternetPasswordForServerAccount(host, account) == password)
            return;
        // Path and port are passed as empty and 0 and the protocol as ProtocolHTTP whatever the
        // form holds; the lookup above goes by host and account alone.
        if (Locksmith::createNewInternetKeychainItemAccountServerLabelPathProtocolPort(
                password, account, host,
                cocoaFormat(QStringLiteral("Quillmere Expert URL Source (%@)"), {account}),
                QString(), Locksmith::ProtocolHTTP, 0))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Stored the Expert URL password for %@ on %@ in the "
                                           "keyring."),
                            {account, host}),
                LogPriority::Info);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("FAILED to store the Expert URL password for %@ on "
                                           "%@ in the keyring."),
                            {account, host}),
                LogPriority::Quiet);
    }

    void argumentButtonClicked(QAbstractButton* sender)
    {
        BoxSourceObject* box = copyUnderEdit();
        if (!box)
            return;
        const QString title = sender->text();
        QTableView* table = m_form.WKLEditSourceTypeExpertURLArgsTableView;
        // Works on its own copy of the list; the box gets it back only when applyListButton
        // reports a change.
        QVariantList args = box->expertURLArgs();
        const int row = PanelControls::selectedTableRow(table);
        // A remove with no row selected is reported, then still goes on to applyListButton with
        // the negative row.
        if (title == QLatin1String("-") && row < 0)
            LogMessageSender::sendLogMessageWithPriority(
                PanelControls::localizedText("LogVerboseExpertURLArgsNoneToRemove"),
                LogPriority::Verbose);
        if (PanelControls::applyListButton(args, title, PanelControls::EmptyRow, row))
            box->setExpertURLArgs(args);
        PanelControls::reloadTable(table);
    }
};

const SheetEntry<ExpertURLSheet> expertURLSheetEntry("WKLEditSourceExpertURLView");

} // namespace
