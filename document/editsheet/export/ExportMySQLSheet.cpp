/*
 * Edits the connection, target table and row layout of a database export. Each control is paired
 * with one stored value, and the resulting list serves both to show a box and to take the user's
 * changes back. There are no handlers, so the sheet keeps no state beyond its controls.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/exports/BoxExportObject.h"

#include "ui_WKLEditExportMySQLView.h"

namespace {

// Rows written to a table of a database server.
class ExportMySQLSheet : public FormSheet<BoxExportObject, Ui::WKLEditExportMySQLView>
{
public:
    using FormSheet::FormSheet;

    // No row here passes enabling options, so a checkbox such as the source URL one does not
    // switch its column name field on or off. The two are stored separately, and a name can be
    // kept while its column is left out.
    QList<FieldBinding<Box>> bindings() override
    {
        auto& my = m_form;
        // Written in this order: the box keeps the password in the keychain under its current
        // user, so the user goes in first.
        return {
            Bind::row<Box>("exportMySQLHost", my.WKLEditExportMySQLHostField),
            Bind::row<Box>("exportMySQLPort", my.WKLEditExportMySQLPortField),
            Bind::row<Box>("exportMySQLSocket", my.WKLEditExportMySQLSocketField),
            Bind::row<Box>("exportMySQLUser", my.WKLEditExportMySQLUserField),
            Bind::row<Box>("exportMySQLPassword", my.WKLEditExportMySQLPasswordField),
            Bind::row<Box>("exportMySQLBatchSize", my.QUILEditExportMySQLBatchSizeField),
            Bind::row<Box>("exportMySQLDB", my.WKLEditExportMySQLDBField),
            Bind::row<Box>("exportMySQLTable", my.WKLEditExportMySQLTableField),
            Bind::row<Box>("exportMySQLIncludeURL", my.WKLEditExportMySQLSourceURLCheckbox),
            Bind::row<Box>("exportMySQLIncludeURLField", my.WKLEditExportMySQLSourceURLField),
            Bind::row<Box>("exportMySQLIncludeProcPath", my.WKLEditExportMySQLProcPathCheckbox),
            Bind::row<Box>("exportMySQLIncludeProcPathField", my.WKLEditExportMySQLProcPathField),
            Bind::row<Box>("exportMySQLEntryMethod", my.WKLEditExportMySQLEntryMethod),
            Bind::row<Box>("exportMySQLSingleDelimMethod",
                           my.WKLEditExportMySQLSingleDelimiterMethodSelector),
            Bind::row<Box>("exportMySQLMultipleMismatchMethod",
                           my.WKLEditExportMySQLMultipleMismatchMethodSelector),
            Bind::row<Box>("QUIL Export Object MySQL Quote Values Setting",
                           my.QUILEditExportMySQLShouldQuoteCheckbox)};
    }
};

// The string matches the name of the generated form class, as in the other export sheets; keep the
// two together when renaming the view.
const SheetEntry<ExportMySQLSheet> exportMySQLSheetEntry("WKLEditExportMySQLView");

} // namespace
