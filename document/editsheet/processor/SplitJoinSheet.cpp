/*
 * Pairs the split or join choice and the separator text with their box keys, and enters the sheet
 * under its view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditSplitJoinView.h"

namespace {

// The text split at, or joined by, a separator.
class SplitJoinSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditSplitJoinView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& sj = m_form;
        // One separator key serves both directions, so switching the pop-up keeps the typed text.
        return {Bind::row<Box>("splitJoinSetting", sj.QUILEditSplitJoinPopUp),
                Bind::row<Box>("splitJoinString", sj.WKLEditSplitJoinField)};
    }
};

const SheetEntry<SplitJoinSheet> splitJoinSheetEntry("WKLEditSplitJoinView");

} // namespace
