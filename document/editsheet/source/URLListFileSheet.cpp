/*
 * Edits the path of a URL list file, typed in the field or picked with the choose button. The
 * button only fills the field, and the urlListFilePath binding is what ties the field to the box.
 */
#include "document/dialogs/FileChooser.h"
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/sources/BoxSourceObject.h"

#include "ui_QUILEditSourceURLListFileView.h"

namespace {

// A text file of addresses, read at each run.
class URLListFileSheet : public FormSheet<BoxSourceObject, Ui::QUILEditSourceURLListFileView>
{
public:
    explicit URLListFileSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        QObject::connect(
            m_form.QUILEditSourceTypeURLListFileChooseButton, &QAbstractButton::clicked,
            m_form.QUILEditSourceTypeURLListFileChooseButton, [this] { chooseFile(); });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        return {Bind::row<Box>("urlListFilePath", m_form.QUILEditSourceTypeURLListFilePathField)};
    }

private:
    void chooseFile()
    {
        // The chooser gets neither a title nor a starting folder.
        const QString path =
            FileChooser::shared().openFileName(m_sheet.sheetWindow(), QString(), QString());
        // A null path means that no file was chosen, and the field keeps its text.
        if (!path.isNull())
            m_form.QUILEditSourceTypeURLListFilePathField->setText(path);
    }
};

const SheetEntry<URLListFileSheet> urlListFileSheetEntry("QUILEditSourceURLListFileView");

} // namespace
