/*
 * Ties two fields of the form to the box keys wrapStart and wrapEnd, one binding row each. The
 * static entry at the end registers the sheet under the name of its view.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditWrapView.h"

namespace {

// The text wrapped in a start and an end text.
class WrapSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditWrapView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& wr = m_form;
        return {Bind::row<Box>("wrapStart", wr.WKLWrapStartField),
                Bind::row<Box>("wrapEnd", wr.WKLWrapEndField)};
    }
};

const SheetEntry<WrapSheet> wrapSheetEntry("WKLEditWrapView");

} // namespace
