/*
 * Edits how an export box writes files: folder, naming, extension, encoding and output options.
 * The constructor prepares the two pop-ups before any box is shown, and the bindings then carry
 * values from the box into the controls and back. Two handlers react to the user in between: one
 * adjusts which naming controls can be used, the other puts a chosen folder in the path field.
 * Both touch only the controls, so the box changes only when the bindings are written back.
 */
#include <QPushButton>

#include "document/dialogs/FileChooser.h"
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/processor/SheetControls.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/formats/FileFormat.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include "ui_WKLEditExportView.h"

namespace {

const QString exportFixedNameKey = QStringLiteral("Fixed Name (enter):");
const QString exportSourceURLFullPathKey = QStringLiteral("Source URL Full Path");
// These numbers are positions in the name pop-up, and the fixed one is also the exportNameMethod
// value that enables the name field. Reordering the pop-up's items means changing them too.
constexpr int exportFixedNameMethod = 2;
constexpr int exportSourceURLFullPathMethod = 4;
constexpr int exportCombinedOutputMethod = 1;

// Files in a folder: how they are named, in which format and encoding, and how they are
// written.
class ExportFilesSheet : public FormSheet<BoxExportObject, Ui::WKLEditExportView>
{
public:
    explicit ExportFilesSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        auto& fe = m_form;
        QComboBox* nameMethod = fe.WKLEditExportNameMethodPopUp;
        // handleSetExportNameMethod recognises a choice by comparing its title with these same
        // localized strings. Both items therefore get their text from the string table here; a
        // title that differed would fall through to the handler's last branch.
        nameMethod->setItemText(exportFixedNameMethod,
                                StringTable::localizedString(exportFixedNameKey));
        nameMethod->setItemText(exportSourceURLFullPathMethod,
                                StringTable::localizedString(exportSourceURLFullPathKey));
        // Qt emits activated when the user picks an item, not when code sets the index, so showing
        // a stored method does not run the handler.
        QObject::connect(nameMethod, &QComboBox::activated, nameMethod,
                         [this] { handleSetExportNameMethod(); });
        QObject::connect(fe.WKLEditExportSetPathButton, &QPushButton::clicked,
                         fe.WKLEditExportSetPathButton, [this] { handleSetExportDirectory(); });
        // The titles must be in the list before a box is shown, because the extension binding
        // looks its title up there.
        for (const FileFormat& format : FileFormat::all())
            fe.WKLEditExportNameExtensionPopUp->addItem(format.title);
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& fe = m_form;
        QLineEdit* name = fe.WKLEditExportNameField;
        QComboBox* extension = fe.WKLEditExportNameExtensionPopUp;
        return {Bind::row<Box>("exportPathStr", fe.WKLEditExportPathField),
                // Only a fixed name is typed.
                Bind::row<Box>("exportNameMethod", fe.WKLEditExportNameMethodPopUp,
                               {.enables = {name}, .enabledAt = exportFixedNameMethod}),
                Bind::row<Box>("exportNameStr", name),
                Bind::row<Box>("exportModStr", fe.WKLEditExportNameModField),
                Bind::row<Box>("exportModMethod", fe.WKLEditExportNameModMethodPopUp),
                {"exportExtensionStr",
                 {extension},
                 [=](const Box& box) {
                     // An extension outside the list is shown as typed text, so it stays as
                     // it is.
                     const QString stored = box.exportExtensionStr();
                     // A null title means no known format matched, and the stored text itself is
                     // then looked up. For example, an unlisted "xyz" gives a null title, is not
                     // found in the list, and ends up as edit text, so writing back hands "xyz" to
                     // the box again.
                     const QString title = FileFormat::of(stored).title;
                     if (!SheetControls::selectTitle(extension, title.isNull() ? stored : title))
                         extension->setEditText(stored);
                 },
                 [=](Box& box) { box.setExportExtensionStr(extension->currentText()); }},
                Bind::row<Box>("exportReturnMethod", fe.WKLEditExportReturnMethodPopUp),
                Bind::row<Box>("exportEncodingMethod", fe.WKLEditExportEncodingMethodPopUp),
                Bind::row<Box>("exportOverwriteOK", fe.WKLEditExportOverwriteOKCheckbox),
                Bind::row<Box>("exportFileOutputMethod", fe.WKLEditExportCombinedOutputCheckbox,
                               {.on = exportCombinedOutputMethod}),
                Bind::row<Box>("exportShouldAppend", fe.WKLEditExportAppendFileCheckbox),
                Bind::row<Box>("exportPrependInfo", fe.WKLEditExportPrependInfoCheckbox)};
    }

private:
    // Switches the name field along with the other three controls, so a caller that wants the name
    // field in a different state must set it after this call.
    void doEnableNamingOptions(bool enabled)
    {
        m_form.WKLEditExportNameField->setEnabled(enabled);
        m_form.WKLEditExportNameModField->setEnabled(enabled);
        m_form.WKLEditExportNameModMethodPopUp->setEnabled(enabled);
        m_form.WKLEditExportNameExtensionPopUp->setEnabled(enabled);
    }

    void handleSetExportNameMethod()
    {
        const QString title = m_form.WKLEditExportNameMethodPopUp->currentText();
        if (title == StringTable::localizedString(exportFixedNameKey)) {
            doEnableNamingOptions(true);
            m_form.WKLEditExportNameField->setEnabled(true);
        } else if (title == StringTable::localizedString(exportSourceURLFullPathKey)) {
            // Only the control is cleared here, and choosing another method later does not tick it
            // again.
            m_form.WKLEditExportCombinedOutputCheckbox->setChecked(false);
            doEnableNamingOptions(false);
            m_form.WKLEditExportNameField->setEnabled(false);
        } else {
            // Any other method, such as item 0, leaves the modifier and extension usable but not
            // the typed name. The order matters, since the first call enables the name field.
            doEnableNamingOptions(true);
            m_form.WKLEditExportNameField->setEnabled(false);
        }
    }

    void handleSetExportDirectory()
    {
        const QString folder = FileChooser::shared().existingFolder(
            m_sheet.sheetWindow(), QString(), m_form.WKLEditExportPathField->text());
        LogMessageSender& log = SheetControls::logger(m_sheet);
        // A null result counts as a cancel: it is logged and the path field keeps its text.
        if (folder.isNull()) {
            log.sendLogMessageWithPriority(
                StringTable::localizedString(QStringLiteral("LogVerboseSetExportDirectoryCancel")),
                LogPriority::Verbose);
            return;
        }
        log.sendLogMessageWithPriority(cocoaFormat(StringTable::localizedString(QStringLiteral(
                                                       "LogVerboseSetExportDirectory")),
                                                   {folder}),
                                       LogPriority::Verbose);
        m_form.WKLEditExportPathField->setText(folder);
    }
};

const SheetEntry<ExportFilesSheet> exportFilesSheetEntry("WKLEditExportView");

} // namespace
