/*
 * Pairs the choice of tables, the table number and the cell position with their box keys, and
 * enters the sheet under its view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditTableView.h"

namespace {

// The tables of a page, all or one, whole or one cell.
class TableSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditTableView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& tb = m_form;
        // The table number, row and column have keys apart from the choices that go with them, so
        // changing a choice doesn't by itself discard a typed number.
        return {Bind::row<Box>("tableExtractAll", tb.WKLEditTableMethodRadioButtons),
                Bind::row<Box>("tableSpecific", tb.WKLEditTableSpecificTableEntryField),
                Bind::row<Box>("tableMakeHTMLIntoArray", tb.WKLEditTableMakeHTMLIntoArrayCheckbox),
                Bind::row<Box>("tableExtractRowCol", tb.WKLEditTableSpecificRowColCheckbox),
                Bind::row<Box>("tableSpecificRow", tb.WKLEditTableSpecificRowEntryField),
                Bind::row<Box>("tableSpecificCol", tb.WKLEditTableSpecificColEntryField)};
    }
};

const SheetEntry<TableSheet> tableSheetEntry("WKLEditTableView");

} // namespace
