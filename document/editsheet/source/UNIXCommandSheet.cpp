/*
 * Edits a command path, its argument list and an ASCII switch. The three settings go through
 * bindings, while the add and remove buttons change the argument list of the copy under edit at
 * once. The table shows the copy that showCopy hands it, so it has to be reloaded after a button
 * has changed that copy.
 */
#include <QTableView>

#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "document/editsheet/tables/SourceArgsTableModel.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_WKLEditSourceUNIXCommandView.h"

namespace {

// A command run with its arguments; its output is the source's text.
class UNIXCommandSheet : public FormSheet<BoxSourceObject, Ui::WKLEditSourceUNIXCommandView>
{
public:
    explicit UNIXCommandSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        QTableView* args = m_form.WKLEditSourceTypeUNIXCommandArgsTableView;
        PanelControls::setTableModel(args, new SourceArgsTableModel(args));
        PanelControls::onClicks({m_form.WKLEditSourceTypeUNIXCommandArgsAddButton,
                                 m_form.WKLEditSourceTypeUNIXCommandArgsRemoveButton},
                                [this](QAbstractButton* sender) { argumentButtonClicked(sender); });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& ux = m_form;
        return {Bind::row<Box>("srcUNIXCommandPath", ux.WKLEditSourceTypeUNIXCommandPathField),
                Bind::row<Box>("srcUNIXCommandArgs", ux.WKLEditSourceTypeUNIXCommandArgsTableView),
                Bind::row<Box>("srcUNIXCommandForceASCII",
                               ux.QUILEditSourceTypeUNIXCommandForceASCIICheckbox)};
    }

protected:
    void showCopy(const std::shared_ptr<BoxBaseObj>& copy) override
    {
        // The argument model finds its rows in the copy, so it must be given the new one whenever
        // the copy changes.
        PanelControls::showCopyInTable(m_form.WKLEditSourceTypeUNIXCommandArgsTableView, copy);
    }

private:
    void argumentButtonClicked(QAbstractButton* sender)
    {
        // Without a copy under edit there is no list to change and the click is ignored.
        BoxSourceObject* box = copyUnderEdit();
        if (!box)
            return;
        QTableView* table = m_form.WKLEditSourceTypeUNIXCommandArgsTableView;
        QVariantList args = box->srcUNIXCommandArgs();
        // The button's title is what selects the change, so the titles in the form are part of the
        // behaviour and not mere labels.
        PanelControls::applyListButton(args, sender->text(), PanelControls::EmptyRow,
                                       PanelControls::selectedTableRow(table));
        // args is a local list; the copy sees the change only through this setter.
        box->setSrcUNIXCommandArgs(args);
        // The change went past the model, so the table has to be told to read the list again.
        PanelControls::reloadTable(table);
    }
};

const SheetEntry<UNIXCommandSheet> unixCommandSheetEntry("WKLEditSourceUNIXCommandView");

} // namespace
