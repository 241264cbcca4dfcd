/*
 * Pairs a pattern field and three option checkboxes with the keys of a regex box, and enters the
 * sheet under its view name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_WKLEditRegexView.h"

namespace {

// The matches of a pattern.
class RegexSheet : public FormSheet<BoxProcessorObject, Ui::WKLEditRegexView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& re = m_form;
        // The pattern goes through a plain row, without the escaped option that the find and
        // replace texts use.
        return {Bind::row<Box>("regexString", re.WKLEditRegexEntryField),
                Bind::row<Box>("regexExtended", re.WKLEditRegexExtended),
                Bind::row<Box>("regexIgnoreCase", re.WKLEditRegexIgnoreCase),
                Bind::row<Box>("regexUseNewlines", re.WKLEditRegexUseNewlines)};
    }
};

const SheetEntry<RegexSheet> regexSheetEntry("WKLEditRegexView");

} // namespace
