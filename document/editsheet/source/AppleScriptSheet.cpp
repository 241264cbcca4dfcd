/*
 * Ties the script text view to the box's sourceAppleScript through a single row, so the base
 * class's constructor serves as it is and no other control takes part.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_QUILEditSourceAppleScriptView.h"

namespace {

// A script whose result is the source's text.
class AppleScriptSheet : public FormSheet<BoxSourceObject, Ui::QUILEditSourceAppleScriptView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        return {Bind::row<Box>("sourceAppleScript", m_form.QUILEditSourceTypeAppleScriptTextView)};
    }
};

const SheetEntry<AppleScriptSheet> appleScriptSheetEntry("QUILEditSourceAppleScriptView");

} // namespace
