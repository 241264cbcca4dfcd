/*
 * Ties one text view to the sourceStaticText row of the box through a single binding; the constant
 * at the end is constructed at static initialisation and names the sheet by its view.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_QUILEditSourceStaticTextView.h"

namespace {

// A text typed in the box.
class StaticTextSheet : public FormSheet<BoxSourceObject, Ui::QUILEditSourceStaticTextView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        return {Bind::row<Box>("sourceStaticText", m_form.QUILEditSourceTypeStaticTextView)};
    }
};

const SheetEntry<StaticTextSheet> staticTextSheetEntry("QUILEditSourceStaticTextView");

} // namespace
