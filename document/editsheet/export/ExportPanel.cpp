#include <QWidget>

#include "document/dialogs/FileChooser.h"
#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/processor/SheetControls.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportRegistry.h"
#include "engine/exports/formats/FileFormat.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/plugins/QUILPluginProtocol.h"
#include "toolkit/foundation/Console.h"

#include "ui_QUILEditExportAppleScriptView.h"
#include "ui_QUILEditExportStdOutView.h"
#include "ui_WKLEditExportMySQLView.h"
#include "ui_WKLEditExportView.h"

using namespace SheetControls;

namespace {

using Box = BoxExportObject;

const QString postgresSettingsKey = QStringLiteral("exportPostgresSettings");
const QString fixedNameKey = QStringLiteral("Fixed Name (enter):");
const QString sourceURLFullPathKey = QStringLiteral("Source URL Full Path");
constexpr int fixedNameMethod = 2;
constexpr int sourceURLFullPathMethod = 4;
constexpr int combinedOutputMethod = 1;

QString panelOf(const QString& subtype)
{
    return SubtypeRegistry::panelOf(ExportRegistry::subtypes(), subtype);
}

// A subtype whose registry entry shows the database plug-in's view instead of a panel.
bool showsDatabasePlugin(const QString& subtype)
{
    const ExportRegistry::Entry* entry = SubtypeRegistry::find(ExportRegistry::subtypes(), subtype);
    return entry && entry->showsPluginView();
}

class ExportPanel : public KindPanel
{
public:
    explicit ExportPanel(EditSheet& sheet);

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj& copy) override;
    QStringList boundKeys(const QString& subtype) const override { return m_panels.keys(subtype); }

private:
    void addFilesPanel();
    void addMySQLPanel();
    void handleSetExportNameMethod();
    void doEnableNamingOptions(bool enabled);
    void handleSetExportDirectory();
    // The database plug-in, or nullptr; hasController tells whether a controller answered.
    QUILPlugin_Protocol* postgresPlugin(bool& hasController) const;
    void fillPostgres(Box& box);
    void writeBackPostgres(Box& box);

    EditSheet& m_sheet;
    SubtypePanels<Box> m_panels;
    // Whether the last fill configured the plug-in with the copy and showed its view. Only
    // then does OK take the plug-in's settings: otherwise they belong to another box or to
    // none, and would overwrite the copy's.
    bool m_postgresViewShown = false;

    Ui::WKLEditExportView m_files;
    Ui::WKLEditExportMySQLView m_mysql;
    Ui::QUILEditExportAppleScriptView m_appleScript;
    Ui::QUILEditExportStdOutView m_stdOut;
};

ExportPanel::ExportPanel(EditSheet& sheet) : m_sheet(sheet), m_panels(panelOf)
{
    addFilesPanel();
    addMySQLPanel();

    auto& as = installForm(m_sheet, m_appleScript);
    m_panels.add({QStringLiteral("QUILEditExportAppleScriptView"),
                  {Bind::row<Box>("exportAppleScript", as.QUILEditExportAppleScriptTextView)}});

    auto& so = installForm(m_sheet, m_stdOut);
    m_panels.add({QStringLiteral("QUILEditExportStdOutView"),
                  {Bind::row<Box>("QUIL Export Object StdOut Buffer Setting",
                                  so.QUILEditExportDeferAllOutputCheckbox)}});
}

void ExportPanel::addFilesPanel()
{
    auto& fe = installForm(m_sheet, m_files);
    QComboBox* nameMethod = fe.WKLEditExportNameMethodPopUp;
    nameMethod->setItemText(fixedNameMethod, StringTable::localizedString(fixedNameKey));
    nameMethod->setItemText(sourceURLFullPathMethod,
                            StringTable::localizedString(sourceURLFullPathKey));
    QObject::connect(nameMethod, &QComboBox::activated, nameMethod,
                     [this] { handleSetExportNameMethod(); });
    QObject::connect(fe.WKLEditExportSetPathButton, &QPushButton::clicked,
                     fe.WKLEditExportSetPathButton, [this] { handleSetExportDirectory(); });

    QLineEdit* name = fe.WKLEditExportNameField;
    QComboBox* extension = fe.WKLEditExportNameExtensionPopUp;
    for (const FileFormat& format : FileFormat::all())
        extension->addItem(format.title);
    m_panels.add({QStringLiteral("WKLEditExportView"),
                  {Bind::row<Box>("exportPathStr", fe.WKLEditExportPathField),
                   // Only a fixed name is typed.
                   Bind::row<Box>("exportNameMethod", nameMethod,
                                  {.enables = {name}, .enabledAt = fixedNameMethod}),
                   Bind::row<Box>("exportNameStr", name),
                   Bind::row<Box>("exportModStr", fe.WKLEditExportNameModField),
                   Bind::row<Box>("exportModMethod", fe.WKLEditExportNameModMethodPopUp),
                   {"exportExtensionStr",
                    {extension},
                    [=](const Box& box) {
                        // An extension outside the list is shown as typed text, so it stays as it is.
                        const QString stored = box.exportExtensionStr();
                        const QString title = FileFormat::of(stored).title;
                        if (!selectTitle(extension, title.isNull() ? stored : title))
                            extension->setEditText(stored);
                    },
                    [=](Box& box) { box.setExportExtensionStr(extension->currentText()); }},
                   Bind::row<Box>("exportReturnMethod", fe.WKLEditExportReturnMethodPopUp),
                   Bind::row<Box>("exportEncodingMethod", fe.WKLEditExportEncodingMethodPopUp),
                   Bind::row<Box>("exportOverwriteOK", fe.WKLEditExportOverwriteOKCheckbox),
                   Bind::row<Box>("exportFileOutputMethod", fe.WKLEditExportCombinedOutputCheckbox,
                                  {.on = combinedOutputMethod}),
                   Bind::row<Box>("exportShouldAppend", fe.WKLEditExportAppendFileCheckbox),
                   Bind::row<Box>("exportPrependInfo", fe.WKLEditExportPrependInfoCheckbox)}});
}

void ExportPanel::addMySQLPanel()
{
    auto& my = installForm(m_sheet, m_mysql);
    // Written in this order: the box keeps the password in the keychain under its current
    // user, so the user goes in first.
    m_panels.add(
        {QStringLiteral("WKLEditExportMySQLView"),
         {Bind::row<Box>("exportMySQLHost", my.WKLEditExportMySQLHostField),
          Bind::row<Box>("exportMySQLPort", my.WKLEditExportMySQLPortField),
          Bind::row<Box>("exportMySQLSocket", my.WKLEditExportMySQLSocketField),
          Bind::row<Box>("exportMySQLUser", my.WKLEditExportMySQLUserField),
          Bind::row<Box>("exportMySQLPassword", my.WKLEditExportMySQLPasswordField),
          Bind::row<Box>("exportMySQLBatchSize", my.QUILEditExportMySQLBatchSizeField),
          Bind::row<Box>("exportMySQLDB", my.WKLEditExportMySQLDBField),
          Bind::row<Box>("exportMySQLTable", my.WKLEditExportMySQLTableField),
          Bind::row<Box>("exportMySQLIncludeURL", my.WKLEditExportMySQLSourceURLCheckbox),
          Bind::row<Box>("exportMySQLIncludeURLField", my.WKLEditExportMySQLSourceURLField),
          Bind::row<Box>("exportMySQLIncludeProcPath", my.WKLEditExportMySQLProcPathCheckbox),
          Bind::row<Box>("exportMySQLIncludeProcPathField", my.WKLEditExportMySQLProcPathField),
          Bind::row<Box>("exportMySQLEntryMethod", my.WKLEditExportMySQLEntryMethod),
          Bind::row<Box>("exportMySQLSingleDelimMethod",
                         my.WKLEditExportMySQLSingleDelimiterMethodSelector),
          Bind::row<Box>("exportMySQLMultipleMismatchMethod",
                         my.WKLEditExportMySQLMultipleMismatchMethodSelector),
          Bind::row<Box>("QUIL Export Object MySQL Quote Values Setting",
                         my.QUILEditExportMySQLShouldQuoteCheckbox)}});
}

void ExportPanel::doEnableNamingOptions(bool enabled)
{
    m_files.WKLEditExportNameField->setEnabled(enabled);
    m_files.WKLEditExportNameModField->setEnabled(enabled);
    m_files.WKLEditExportNameModMethodPopUp->setEnabled(enabled);
    m_files.WKLEditExportNameExtensionPopUp->setEnabled(enabled);
}

void ExportPanel::handleSetExportNameMethod()
{
    const QString title = m_files.WKLEditExportNameMethodPopUp->currentText();
    if (title == StringTable::localizedString(fixedNameKey)) {
        doEnableNamingOptions(true);
        m_files.WKLEditExportNameField->setEnabled(true);
    } else if (title == StringTable::localizedString(sourceURLFullPathKey)) {
        m_files.WKLEditExportCombinedOutputCheckbox->setChecked(false);
        doEnableNamingOptions(false);
        m_files.WKLEditExportNameField->setEnabled(false);
    } else {
        doEnableNamingOptions(true);
        m_files.WKLEditExportNameField->setEnabled(false);
    }
}

void ExportPanel::handleSetExportDirectory()
{
    const QString folder = FileChooser::shared().existingFolder(
        m_sheet.sheetWindow(), QString(), m_files.WKLEditExportPathField->text());
    LogMessageSender& log = logger(m_sheet);
    if (folder.isNull()) {
        log.sendLogMessageWithPriority(
            StringTable::localizedString(QStringLiteral("LogVerboseSetExportDirectoryCancel")),
            LogPriority::Verbose);
        return;
    }
    log.sendLogMessageWithPriority(
        cocoaFormat(StringTable::localizedString(QStringLiteral("LogVerboseSetExportDirectory")),
                    {folder}),
        LogPriority::Verbose);
    m_files.WKLEditExportPathField->setText(folder);
}

QUILPlugin_Protocol* ExportPanel::postgresPlugin(bool& hasController) const
{
    AppControllerServices* controller = appController(m_sheet);
    hasController = controller != nullptr;
    if (!controller)
        return nullptr;
    return qobject_cast<QUILPlugin_Protocol*>(
        controller->pluginWithName(QUILPostgresPluginClassName));
}

void ExportPanel::fillPostgres(Box& box)
{
    bool hasController = false;
    QUILPlugin_Protocol* plugin = postgresPlugin(hasController);
    if (!hasController) {
        Console::log("WKLEditWindowController", "doHandleEditExport", Console::Debug,
                     QStringLiteral("myAppController is nil"));
        m_sheet.showDefaultPanel();
        return;
    }
    QWidget* view = plugin
        ? qobject_cast<QWidget*>(plugin->contentViewForType(QStringLiteral("Export")))
        : nullptr;
    if (!view)
        return;
    plugin->configureWithSettings(
        box.settings().value_or(QVariantMap()).value(postgresSettingsKey).toMap());
    m_sheet.showForeignView(view);
    m_postgresViewShown = true;
}

void ExportPanel::writeBackPostgres(Box& box)
{
    bool hasController = false;
    QUILPlugin_Protocol* plugin = postgresPlugin(hasController);
    if (!plugin || !m_postgresViewShown)
        return;
    QVariantMap settings = box.settings().value_or(QVariantMap());
    settings.insert(postgresSettingsKey, plugin->settings());
    box.configureFromSettings(settings);
}

void ExportPanel::fill(BoxBaseObj& copy)
{
    m_postgresViewShown = false;
    auto* box = dynamic_cast<Box*>(&copy);
    const QString subtype = copy.subtype();
    if (box && showsDatabasePlugin(subtype)) {
        fillPostgres(*box);
        return;
    }
    if (!box || !m_panels.fill(subtype, *box)) {
        Console::logRaw(cocoaFormat(
            QStringLiteral("Edit Window Controller:ERROR:Unknown Export Object Type:%@"),
            {subtype}));
        m_sheet.showDefaultPanel();
        return;
    }
    m_sheet.showPanel(m_panels.find(subtype)->viewName);
}

void ExportPanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<Box*>(&copy);
    const QString subtype = copy.subtype();
    if (box && showsDatabasePlugin(subtype)) {
        writeBackPostgres(*box);
        return;
    }
    if (!box || !m_panels.writeBack(subtype, *box)) {
        Console::log("WKLEditWindowController", "doHandleExportObjectEdits", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown Subtype:%@"), {subtype}));
    }
}

} // namespace

std::unique_ptr<KindPanel> makeExportPanel(EditSheet& sheet)
{
    return std::make_unique<ExportPanel>(sheet);
}
