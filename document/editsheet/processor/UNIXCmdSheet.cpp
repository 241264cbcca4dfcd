/*
 * Edits a command box in two ways. The command text and its two options go through ordinary rows,
 * while the argument list lives in a table whose buttons change the edit copy at once. The table
 * model holds that copy, so showCopy must run before the buttons have any effect.
 */
#include <QPushButton>
#include <QTableView>

#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/tables/ProcessorArgsTableModel.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditUNIXCmdView.h"

namespace {

// A command the text is piped through, with its arguments.
class UNIXCmdSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditUNIXCmdView>
{
public:
    explicit UNIXCmdSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        QTableView* table = m_form.WKLEditUNIXCommandArgsTable;
        // The table is the model's parent and deletes it, so the sheet must not.
        m_arguments = new ProcessorArgsTableModel(table);
        table->setModel(m_arguments);
        // Whole rows must be selected, because selectedRows, which the remove button relies on,
        // skips partly selected ones.
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        // With the table as context, the connection ends when the table is destroyed. The lambda
        // holds this, so the sheet must live as long as the table.
        QObject::connect(m_form.WKLEditUNIXCommandArgsAddButton, &QPushButton::clicked, table,
                         [this] { argumentButtonClicked(true); });
        QObject::connect(m_form.WKLEditUNIXCommandArgsRemoveButton, &QPushButton::clicked, table,
                         [this] { argumentButtonClicked(false); });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& ux = m_form;
        return {Bind::row<Box>("unixCMDStr", ux.WKLEditUNIXCommandCmdField),
                Bind::row<Box>("unixCMDUnifyLF", ux.WKLEditUNIXCommandForceLF),
                Bind::row<Box>("unixCMDForceASCII", ux.QUILEditUNIXCommandForceASCII)};
    }

protected:
    // The argument table reads the copy's list afresh from now on.
    void showCopy(const std::shared_ptr<BoxBaseObj>& copy) override
    {
        m_arguments->setObjectToEdit(copy);
    }

private:
    // "+" appends an empty argument to the copy's list, "-" removes the selected one.
    void argumentButtonClicked(bool add)
    {
        // Null when no copy is set or it is of another class; the click then does nothing.
        const auto box = std::dynamic_pointer_cast<Box>(m_arguments->objectToEdit());
        if (!box)
            return;
        QStringList arguments = box->unixCMDArgs();
        const QModelIndexList selected =
            m_form.WKLEditUNIXCommandArgsTable->selectionModel()->selectedRows();
        if (add)
            arguments.append(QStringLiteral(""));
        else if (!selected.isEmpty() && selected.first().row() < arguments.size())
            arguments.removeAt(selected.first().row());
        box->setUnixCMDArgs(arguments);
        // The model has to be told, since the list was changed in the box and not through the
        // model.
        m_arguments->reload();
    }

    ProcessorArgsTableModel* m_arguments = nullptr;
};

const SheetEntry<UNIXCmdSheet> unixCmdSheetEntry("WKLEditUNIXCmdView");

} // namespace
