/*
 * Pairs the link-fixing keys of a processor box with one selector and two checkboxes, and enters
 * the sheet under its view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditFixLinksView.h"

namespace {

// Relative links made whole.
class FixLinksSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditFixLinksView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& fl = m_form;
        // The two tag kinds have separate keys, so either, both or neither can be on.
        return {Bind::row<Box>("fixLinksMethod", fl.WKLFixLinksMethodSelector),
                Bind::row<Box>("fixLinksAHREF", fl.WKLFixLinksAHREFCheckbox),
                Bind::row<Box>("fixLinksIMGSRC", fl.WKLFixLinksIMGSRCCheckbox)};
    }
};

const SheetEntry<FixLinksSheet> fixLinksSheetEntry("WKLEditFixLinksView");

} // namespace
