/*
 * Edits a transfer source's settings along two paths. Plain fields, popups and the checkbox go
 * through the bindings, which fill them from the box and write them back. The header lines and
 * form data are tables whose add and remove buttons change the copy under edit at once: the
 * handler takes the list out, alters it, sets it back and reloads the table. showCopy hands both
 * tables the copy they display.
 */
#include <QTableView>

#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "document/editsheet/tables/CURLFormDataTableModel.h"
#include "document/editsheet/tables/CURLHeaderLinesTableModel.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_WKLEditSourceCURLView.h"

namespace {

// A transfer with its own user agent, cookie, header lines and form data.
class CURLSheet : public FormSheet<BoxSourceObject, Ui::WKLEditSourceCURLView>
{
public:
    explicit CURLSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        QTableView* headerLines = m_form.WKLEditSourceTypeCURLHeaderLinesTable;
        PanelControls::setTableModel(headerLines, new CURLHeaderLinesTableModel(headerLines));
        QTableView* formData = m_form.WKLEditSourceTypeCURLFormDataTable;
        PanelControls::setTableModel(formData, new CURLFormDataTableModel(formData));
        // Each table's two buttons share a handler, which tells them apart by their text, so a
        // changed caption changes what a press does.
        PanelControls::onClicks({m_form.WKLEditSourceTypeCURLHeaderLinesAddButton,
                                 m_form.WKLEditSourceTypeCURLHeaderLinesRemoveButton},
                                [this](QAbstractButton* sender) { headerLineClicked(sender); });
        PanelControls::onClicks({m_form.WKLEditSourceTypeCURLFormDataAddButton,
                                 m_form.WKLEditSourceTypeCURLFormDataRemoveButton},
                                [this](QAbstractButton* sender) { formDataClicked(sender); });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& cu = m_form;
        // The password row also names the URL and user fields among its controls, so it is tied to
        // all three and not to its own field alone.
        return {
            Bind::row<Box>("sourceCURLURL", cu.WKLEditSourceTypeCURLURLField),
            Bind::row<Box>("sourceCURLUser", cu.WKLEditSourceTypeCURLUserField),
            withControls(
                Bind::row<Box>("sourceCURLPassword", cu.WKLEditSourceTypeCURLPasswordField),
                {cu.WKLEditSourceTypeCURLURLField, cu.WKLEditSourceTypeCURLUserField}),
            Bind::row<Box>("sourceCURLWhatDataReturned", cu.WKLEditSourceTypeCURLReturnDataPopUp),
            Bind::row<Box>("sourceCURLShouldFollow", cu.WKLEditSourceTypeCURLShouldFollowCheckbox),
            Bind::row<Box>("sourceCURLUserAgent", cu.WKLEditSourceTypeCURLUserAgentField),
            Bind::row<Box>("sourceCURLCookie", cu.WKLEditSourceTypeCURLCookieField),
            Bind::row<Box>("sourceCURLReferer", cu.WKLEditSourceTypeCURLRefererField),
            Bind::row<Box>("sourceCURLHeaderLines", cu.WKLEditSourceTypeCURLHeaderLinesTable),
            Bind::row<Box>("sourceCURLWhichFormMethod", cu.WKLEditSourceTypeCURLMethodPopUp),
            Bind::row<Box>("sourceCURLFormData", cu.WKLEditSourceTypeCURLFormDataTable)};
    }

protected:
    void showCopy(const std::shared_ptr<BoxBaseObj>& copy) override
    {
        PanelControls::showCopyInTable(m_form.WKLEditSourceTypeCURLHeaderLinesTable, copy);
        PanelControls::showCopyInTable(m_form.WKLEditSourceTypeCURLFormDataTable, copy);
    }

private:
    void headerLineClicked(QAbstractButton* sender)
    {
        BoxSourceObject* box = copyUnderEdit();
        if (!box)
            return;
        QTableView* table = m_form.WKLEditSourceTypeCURLHeaderLinesTable;
        // A copy of the list: nothing reaches the box until the setter, which runs only when
        // applyListButton reports a change.
        QVariantList lines = box->sourceCURLHeaderLines();
        if (PanelControls::applyListButton(lines, sender->text(), QStringLiteral("X-Quillmere: "),
                                           PanelControls::selectedTableRow(table)))
            box->setSourceCURLHeaderLines(lines);
        PanelControls::reloadTable(table);
    }

    void formDataClicked(QAbstractButton* sender)
    {
        BoxSourceObject* box = copyUnderEdit();
        if (!box)
            return;
        const QString title = sender->text();
        QTableView* table = m_form.WKLEditSourceTypeCURLFormDataTable;
        QVariantList pairs = box->sourceCURLFormData();
        // One row of form data is itself a list of two strings, and goes in as a single item.
        const QVariantList added{QStringLiteral("arg"), QStringLiteral("val")};
        if (PanelControls::applyListButton(pairs, title, added,
                                           PanelControls::selectedTableRow(table)))
            box->setSourceCURLFormData(pairs);
        PanelControls::reloadTable(table);
        // The new row is selected after the reload, so that the view already has it: with three
        // pairs in the list, row 2 is picked.
        if (title == QLatin1String("+"))
            PanelControls::selectTableRow(table, int(pairs.size()) - 1);
    }
};

const SheetEntry<CURLSheet> curlSheetEntry("WKLEditSourceCURLView");

} // namespace
