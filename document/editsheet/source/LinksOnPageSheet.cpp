/*
 * Edits a links-on-page source through a single row binding, which ties the form's URL field to
 * the box's sourceLinksOnPageURL key; the sheet keeps no state of its own.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_WKLEditSourceLinksOnPageView.h"

namespace {

// The links of a page.
class LinksOnPageSheet : public FormSheet<BoxSourceObject, Ui::WKLEditSourceLinksOnPageView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        return {
            Bind::row<Box>("sourceLinksOnPageURL", m_form.WKLEditSourceTypeLinksOnPageURLField)};
    }
};

const SheetEntry<LinksOnPageSheet> linksOnPageSheetEntry("WKLEditSourceLinksOnPageView");

} // namespace
