#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_QUILEditConditionalProcessorView.h"

namespace {

// The blocking action: the only one an empty pass applies to.
constexpr int conditionalBlockTag = 1;

// A test of the text and what passes or stops it.
class ConditionalSheet : public FormSheet<BoxProcessorObject, Ui::QUILEditConditionalProcessorView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& co = m_form;
        // Passing an empty text is a choice only of the blocking action.
        return {Bind::row<Box>("conditionalMatchType", co.QUILConditionalMatchTypePopUp),
                Bind::row<Box>("conditionalMatchString", co.QUILConditionalMatchTextField),
                Bind::row<Box>("conditionalIgnoreCase", co.QUILConditionalIgnoreCaseCheckbox),
                Bind::row<Box>("conditionalThenActionType", co.QUILConditionalThenRadioButtons,
                               {.enables = {co.QUILConditionalPassEmptyCheckbox},
                                .enabledAt = conditionalBlockTag}),
                Bind::row<Box>("conditionalThenActionScope", co.QUILConditionalThenScopePopUp),
                Bind::row<Box>("conditionalShouldPassEmpty", co.QUILConditionalPassEmptyCheckbox),
                Bind::row<Box>("conditionalReplaceText", co.QUILConditionalReplaceTextField)};
    }
};

const SheetEntry<ConditionalSheet> conditionalSheetEntry("QUILEditConditionalProcessorView");

} // namespace
