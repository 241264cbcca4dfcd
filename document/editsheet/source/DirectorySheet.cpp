/*
 * Edits which folder a source lists and which files it takes from it, one binding for each
 * setting. The folder button puts a path into the path field rather than the box; the box learns
 * of it when that field's binding is written back. While no folder is set, a localized text in the
 * field stands for the empty path.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/StringTable.h"

#include "ui_WKLEditSourceDirectoryView.h"

namespace {

// Passed to the path row as a function, so the text is looked up when the row needs it and not
// while the bindings are built.
QString directoryNoneSetText()
{
    return StringTable::localizedString(QStringLiteral("MyDoc-NoneSet"));
}

// The files of a folder, chosen by their types.
class DirectorySheet : public FormSheet<BoxSourceObject, Ui::WKLEditSourceDirectoryView>
{
public:
    explicit DirectorySheet(EditSheet& sheet) : FormSheet(sheet)
    {
        // The button is also the context object, so the connection ends when the button is
        // destroyed.
        QObject::connect(m_form.WKLEditSourceTypeDirFilesButton, &QAbstractButton::clicked,
                         m_form.WKLEditSourceTypeDirFilesButton, [this] {
                             PanelControls::choosePathInto(
                                 m_form.WKLEditSourceTypeDirFilesPathField, true,
                                 "LogVerboseSetDirectorySourceCancel",
                                 "LogVerboseSetDirectorySource", m_sheet.sheetWindow());
                         });
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& di = m_form;
        // The "none set" text says there is no folder yet; it is never one.
        return {
            Bind::row<Box>("dirlistPathStr", di.WKLEditSourceTypeDirFilesPathField,
                           {.empty = directoryNoneSetText, .emptyIsNone = true}),
            Bind::row<Box>("dirlistSearchSubfolders",
                           di.WKLEditSourceTypeDirFilesSearchSubfoldersButton),
            Bind::row<Box>("dirlistIgnoreDotfiles",
                           di.QUILEditSourceTypeDirFilesIgnoreDotfilesButton),
            Bind::row<Box>("dirlistFileTypesMethod",
                           di.QUILEditSourceTypeDirFilesFileTypeMethodRadioButtons,
                           {.unshown = {"WKLEditWindowController",
                                        "doHandleEditSource:WCKSourceObjTypeKeyDirectory",
                                        "Selecting FileType Radio Button with tag:%d"}}),
            Bind::row<Box>("dirlistAllowedFileTypes", di.QUILEditSourceTypeDirFilesTypesListField)};
    }
};

const SheetEntry<DirectorySheet> directorySheetEntry("WKLEditSourceDirectoryView");

} // namespace
