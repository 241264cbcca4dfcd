/*
 * Pairs four keys of an excerpt box with the controls of one Designer form, and enters the
 * resulting sheet under the form's view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditExcerptView.h"

namespace {

// A part of the text, of its lines or of its rows and columns.
class ExcerptSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditExcerptView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& ex = m_form;
        // The end row passes its own empty callback, which answers a null QString, while the start
        // row keeps the default. The type row also supplies the log source and message for its
        // unshown case, with %d standing for the tag.
        return {Bind::row<Box>("excerptStart", ex.WKLEditExcerptStartField),
                Bind::row<Box>("excerptEnd", ex.WKLEditExcerptEndField,
                               {.empty = [] { return QString(); }}),
                Bind::row<Box>("excerptType", ex.QUILEditExcerptTypeRadioButtons,
                               {.unshown = {"WKLEditWindowController", "doHandleEditProcessor",
                                            "Selecting cell with tag %d from ExcerptType radio "
                                            "buttons."}}),
                Bind::row<Box>("excerptRowsCols", ex.QUILEditExcerptArrayRowColsSelector)};
    }
};

const SheetEntry<ExcerptSheet> excerptSheetEntry("WKLEditExcerptView");

} // namespace
