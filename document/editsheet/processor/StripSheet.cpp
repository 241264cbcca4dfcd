/*
 * Pairs six independent checkboxes and one text field with the keys of a strip box, and enters the
 * sheet under its view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditStripView.h"

namespace {

// Tags, returns, tabs, a character or blank lines taken out.
class StripSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditStripView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& st = m_form;
        // The switch for stripping a character and the character text are separate keys. No row
        // here clears the text when the switch is off, so it is there again when switched on.
        return {Bind::row<Box>("stripTags", st.WKLEditStripTagsCheckbox),
                Bind::row<Box>("stripReturns", st.WKLEditStripReturnsCheckbox),
                Bind::row<Box>("stripTabs", st.WKLEditStripTabsCheckbox),
                Bind::row<Box>("stripChar", st.WKLEditStripCharCheckbox),
                Bind::row<Box>("stripBlankLines", st.WKLEditStripBlankLinesCheckbox),
                Bind::row<Box>("stripTrim", st.WKLEditStripTrimCheckbox),
                Bind::row<Box>("stripCharString", st.WKLEditStripCharEntryField)};
    }
};

const SheetEntry<StripSheet> stripSheetEntry("WKLEditStripView");

} // namespace
