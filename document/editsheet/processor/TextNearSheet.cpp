/*
 * Pairs a distance, a search text and the matching options with the keys of a text-near box, and
 * enters the sheet under its view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditTextNearView.h"

namespace {

// The text within a number of characters of a search text.
class TextNearSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditTextNearView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& tn = m_form;
        // The key speaks of bytes and the field of characters; the row passes the typed value on
        // under that key without a conversion of its own.
        return {Bind::row<Box>("textNearWithinBytes", tn.WKLEditTextNearNumChars),
                Bind::row<Box>("textNearSearchString", tn.WKLEditTextNearSearchStr),
                Bind::row<Box>("textNearPositionMethod", tn.WKLEditTextNearPositionPopUp),
                Bind::row<Box>("textNearIgnoreCase", tn.WKLEditTextNearIgnoreCaseCheckbox),
                Bind::row<Box>("textNearAllowOverlap", tn.WKLEditTextNearAllowOverlapCheckbox)};
    }
};

const SheetEntry<TextNearSheet> textNearSheetEntry("WKLEditTextNearView");

} // namespace
