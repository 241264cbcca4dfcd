#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_WKLEditSourceMySQLView.h"

namespace {

// A query on a database server.
class MySQLSourceSheet : public FormSheet<BoxSourceObject, Ui::WKLEditSourceMySQLView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        // The keyring files a password under the user and server: those come first, and a
        // changed user or server writes the password again under them.
        auto& my = m_form;
        return {
            Bind::row<Box>("mysqlUser", my.WKLEditSourceTypeMySQLUserField),
            Bind::row<Box>("mysqlHost", my.WKLEditSourceTypeMySQLHostField),
            Bind::row<Box>("mysqlPort", my.WKLEditSourceTypeMySQLPortField),
            Bind::row<Box>("mysqlSocket", my.WKLEditSourceTypeMySQLSocketField),
            withControls(Bind::row<Box>("mysqlPassword", my.WKLEditSourceTypeMySQLPasswordField),
                         {my.WKLEditSourceTypeMySQLUserField, my.WKLEditSourceTypeMySQLHostField,
                          my.WKLEditSourceTypeMySQLPortField}),
            Bind::row<Box>("mysqlQuery", my.WKLEditSourceTypeMySQLQueryTextView),
            Bind::row<Box>("mysqlReturnArray", my.WKLEditSourceTypeMySQLReturnArrayCheckbox)};
    }
};

const SheetEntry<MySQLSourceSheet> mysqlSourceSheetEntry("WKLEditSourceMySQLView");

} // namespace
