/*
 * Ties the sentence count of a summary box to a single entry field and enters the sheet under its
 * view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditSummarizeView.h"

namespace {

// A summary of a number of sentences.
class SummarizeSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditSummarizeView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& su = m_form;
        // The user types the count freely, as this row sets no range of its own.
        return {Bind::row<Box>("summarizeNumSentences", su.WKLEditSummarizeSentencesField)};
    }
};

const SheetEntry<SummarizeSheet> summarizeSheetEntry("WKLEditSummarizeView");

} // namespace
