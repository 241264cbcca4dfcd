/*
 * Ties one stored value, the script text, to one text view, so filling the form and writing it
 * back both run through a single binding.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/exports/BoxExportObject.h"

#include "ui_QUILEditExportAppleScriptView.h"

namespace {

// A script handed the results.
class ExportAppleScriptSheet : public FormSheet<BoxExportObject, Ui::QUILEditExportAppleScriptView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        return {Bind::row<Box>("exportAppleScript", m_form.QUILEditExportAppleScriptTextView)};
    }
};

// Constructed before main runs; the class is local to this file, so the program reaches it through
// this entry.
const SheetEntry<ExportAppleScriptSheet>
    exportAppleScriptSheetEntry("QUILEditExportAppleScriptView");

} // namespace
