#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditFindReplaceView.h"

namespace {

// A text found and replaced, plainly or by a pattern.
class FindReplaceSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditFindReplaceView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& fr = m_form;
        // Shown with control characters escaped, so that one line can show and take them.
        return {
            Bind::row<Box>("findString", fr.WKLEditFindEntryField, {.escaped = true}),
            Bind::row<Box>("replaceString", fr.WKLEditReplaceEntryField, {.escaped = true}),
            Bind::row<Box>("findReplaceShouldUseRegex", fr.QUILEditFindReplaceUseRegexCheckbox)};
    }
};

const SheetEntry<FindReplaceSheet> findReplaceSheetEntry("WKLEditFindReplaceView");

} // namespace
