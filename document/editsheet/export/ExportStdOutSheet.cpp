#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/exports/BoxExportObject.h"

#include "ui_QUILEditExportStdOutView.h"

namespace {

// The results written to the standard output, at once or at the end of the run.
class ExportStdOutSheet : public FormSheet<BoxExportObject, Ui::QUILEditExportStdOutView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        return {Bind::row<Box>("QUIL Export Object StdOut Buffer Setting",
                               m_form.QUILEditExportDeferAllOutputCheckbox)};
    }
};

const SheetEntry<ExportStdOutSheet> exportStdOutSheetEntry("QUILEditExportStdOutView");

} // namespace
