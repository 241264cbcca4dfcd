/*
 * Pairs two boundary texts and three checkboxes with the keys of a text-between box, and enters
 * the sheet under its view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditTextBetweenView.h"

namespace {

// The text between a start and an end text.
class TextBetweenSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditTextBetweenView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& tb = m_form;
        // The start and the end are included by separate keys, so a result can keep one boundary
        // and drop the other.
        return {Bind::row<Box>("startString", tb.WKLEditTextBetweenStartField),
                Bind::row<Box>("endString", tb.WKLEditTextBetweenEndField),
                Bind::row<Box>("textbtwnIgnoreCase", tb.WKLEditTextBetweenIgnoreCaseCheckbox),
                Bind::row<Box>("textbtwnIncludeStart", tb.WKLEditTextBetweenIncludeStartCheckbox),
                Bind::row<Box>("textbtwnIncludeEnd", tb.WKLEditTextBetweenIncludeEndCheckbox)};
    }
};

const SheetEntry<TextBetweenSheet> textBetweenSheetEntry("WKLEditTextBetweenView");

} // namespace
