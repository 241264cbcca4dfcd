#include "document/editsheet/source/SourcePanel.h"

#include <QCompleter>
#include <QDate>
#include <QFontDatabase>
#include <QLocale>
#include <QUrl>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/plugins/QUILPluginProtocol.h"

using namespace PanelControls;

namespace {
const QString PostgresPluginName = QStringLiteral("QUILPostgresPlugin");
const QString PluginViewType = QStringLiteral("Source");
const QString DefaultUserAgentName = QStringLiteral("Quillmere");

// The application controller as the shared log sender knows it, after asking for it anew.
AppControllerServices* appController()
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    sender->sendDocUpdateNote();
    return sender->appController();
}

QUILPlugin_Protocol* pluginNamed(AppControllerServices* controller, const QString& name)
{
    return controller ? qobject_cast<QUILPlugin_Protocol*>(controller->pluginWithName(name))
                      : nullptr;
}

QWidget* pluginView(QUILPlugin_Protocol* plugin)
{
    return qobject_cast<QWidget*>(plugin->contentViewForType(PluginViewType));
}

QString oneDecimal(double value)
{
    return QString::asprintf("%3.1f", value).trimmed();
}

QStringList fixedWidthFonts()
{
    QStringList fonts;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            fonts << family;
    return fonts;
}

// The day of the last query as the search source writes it ("%m/%d/%y %I:%M %p").
QDate queryDay(const QString& text)
{
    QDateTime time = QLocale::c().toDateTime(text, QStringLiteral("MM/dd/yy hh:mm AP"));
    if (time.isValid() && time.date().year() < 2000)
        time = time.addYears(100);
    return time.date();
}

const QString HeaderPartsFillLine = QStringLiteral(
    "WKLEditWindowController:doHandleEditSource:DEBUG:WARNING:expertURLHeaderParts IGNORED...");
const QString HeaderPartsOKLine =
    QStringLiteral("WKLEditWindowController:doHandleSourceObjectEdits:ExpertURL:WARNING:"
                   "expertURLHeaderParts UNHANDLED");
} // namespace

SourcePanel::SourcePanel(EditSheet& sheet) : m_sheet(sheet)
{
    makePanel(m_urlList);
    makePanel(m_urlListFile);
    makePanel(m_directory);
    makePanel(m_urlGenerator);
    makePanel(m_google);
    makePanel(m_expertURL);
    makePanel(m_unixCommand);
    makePanel(m_mysql);
    makePanel(m_linksOnPage);
    makePanel(m_curl);
    makePanel(m_staticText);
    makePanel(m_appleScript);
    makePanel(m_soap);
    makePanel(m_loadIfChanged);
    makePanel(m_yubNub);
    makePanel(m_asciiArt);

    // The call style's items carry their protocol numbers as tags.
    for (int tag = 0; tag < m_soap->QUILEditSourceTypeSOAPCallStylePopUp->count(); ++tag)
        m_soap->QUILEditSourceTypeSOAPCallStylePopUp->setItemData(tag, tag);
    m_asciiArt->WKLEditASCIIFontPopUpButton->addItems(fixedWidthFonts());

    connectButtons();
    connectTables();
}

SourcePanel::~SourcePanel() = default;

template <class Ui>
Ui& SourcePanel::makePanel(std::unique_ptr<Ui>& ui)
{
    ui = std::make_unique<Ui>();
    auto* view = new QWidget;
    ui->setupUi(view);
    m_sheet.addPanel(view->objectName(), view);
    return *ui;
}

BoxSourceObject* SourcePanel::copyUnderEdit() const
{
    return dynamic_cast<BoxSourceObject*>(m_copy.lock().get());
}

// ---------------------------------------------------------------------------------------
// Fill

void SourcePanel::fill(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<BoxSourceObject*>(&copy);
    if (!box) {
        m_sheet.showDefaultPanel();
        return;
    }
    m_copy = copy.weak_from_this();
    showCopyInTables(m_copy.lock());
    const QString subtype = box->subtype();
    QString view;
    if (subtype == WCKSourceObjTypeKeyMySQL) {
        fillMySQL(*box);
        view = QStringLiteral("WKLEditSourceMySQLView");
    } else if (subtype == WCKSourceObjTypeKeyUNIXCommand) {
        m_unixCommand->WKLEditSourceTypeUNIXCommandPathField->setText(box->srcUNIXCommandPath());
        m_unixCommand->QUILEditSourceTypeUNIXCommandForceASCIICheckbox->setChecked(
            box->srcUNIXCommandForceASCII());
        reloadTable(m_unixCommand->WKLEditSourceTypeUNIXCommandArgsTableView);
        view = QStringLiteral("WKLEditSourceUNIXCommandView");
    } else if (subtype == WCKSourceObjTypeKeyExpertURL) {
        fillExpertURL(*box);
        view = QStringLiteral("WKLEditSourceExpertURLView");
    } else if (subtype == WCKSourceObjTypeKeyURLList) {
        fillURLList(*box);
        view = QStringLiteral("WKLEditSourceURLListView");
    } else if (subtype == WCKSourceObjTypeKeyURLListFile) {
        m_urlListFile->QUILEditSourceTypeURLListFilePathField->setText(box->urlListFilePath());
        view = QStringLiteral("QUILEditSourceURLListFileView");
    } else if (subtype == WCKSourceObjTypeKeyURLGenerator) {
        fillURLGenerator(*box);
        view = QStringLiteral("WKLEditSourceURLGeneratorView");
    } else if (subtype == WCKSourceObjTypeKeyDirectory) {
        fillDirectory(*box);
        view = QStringLiteral("WKLEditSourceDirectoryView");
    } else if (subtype == WCKSourceObjTypeKeyGoogleSearch) {
        fillGoogle(*box);
        view = QStringLiteral("WKLEditGoogleSearchView");
    } else if (subtype == WCKSourceObjTypeKeyLinksOnPage) {
        m_linksOnPage->WKLEditSourceTypeLinksOnPageURLField->setText(box->sourceLinksOnPageURL());
        view = QStringLiteral("WKLEditSourceLinksOnPageView");
    } else if (subtype == WCKSourceObjTypeKeyCURL) {
        fillCURL(*box);
        view = QStringLiteral("WKLEditSourceCURLView");
    } else if (subtype == QUILSourceObjTypeKeyAppleScript) {
        m_appleScript->QUILEditSourceTypeAppleScriptTextView->setPlainText(
            box->sourceAppleScript());
        view = QStringLiteral("QUILEditSourceAppleScriptView");
    } else if (subtype == QUILSourceObjTypeKeyStaticText) {
        m_staticText->QUILEditSourceTypeStaticTextView->setPlainText(box->sourceStaticText());
        view = QStringLiteral("QUILEditSourceStaticTextView");
    } else if (subtype == QUILSourceObjTypeKeySOAP) {
        fillSOAP(*box);
        view = QStringLiteral("QUILEditSourceSOAPView");
    } else if (subtype == QUILSourceObjTypeKeyLoadIfChanged) {
        fillLoadIfChanged(*box);
        view = QStringLiteral("QUILEditSourceLoadIfChangedView");
    } else if (subtype == QUILSourceObjTypeKeyYubNub) {
        const QString command = box->sourceYubNubCommand();
        m_yubNub->QUILEditSourceYubNubCommandField->setText(
            command.isEmpty() ? QStringLiteral("help") : command);
        view = QStringLiteral("QUILEditSourceYubNubView");
    } else if (subtype == WCKObjTypeKeyASCIIArt) {
        fillASCIIArt(*box);
        view = QStringLiteral("WKLEditASCIIArtView");
    } else if (subtype == QUILSourceObjTypeKeyPostgres) {
        fillPostgres(*box);
        return;
    } else {
        fillPlugin(*box);
        return;
    }
    m_sheet.showPanel(view);
}

void SourcePanel::fillURLList(BoxSourceObject& box)
{
    reloadTable(m_urlList->WKLEditSourceTypeURLListTableView);
    QComboBox* agents = m_urlList->QUILEditSourceTypeURLListUserAgentPopUp;
    agents->clear();
    if (AppControllerServices* controller = appController())
        agents->addItems(controller->userAgents().keys());
    const QString stored =
        box.baseSettingsDict().value(QUILSourceObjKeyURLListUserAgent).toString();
    if (stored.isEmpty() || !selectTitle(agents, stored))
        selectTitle(agents, DefaultUserAgentName);
}

void SourcePanel::fillURLGenerator(BoxSourceObject& box)
{
    m_urlGenerator->WKLEditSourceTypeURLGenBaseURLField->setText(box.urlgenBaseURLField());
    m_urlGenerator->WKLEditSourceTypeURLGenRangeInfoField->setText(box.urlgenReplaceRangeString());
    int location = 0;
    int length = 0;
    if (parseRange(box.urlgenReplaceRangeString(), &location, &length) && length > 0)
        showURLGenSelection(box.urlgenBaseURLField(), location, length);
    selectCell(m_urlGenerator->WKLEditSourceTypeURLGenMethodSelector, box.urlgenMethod());
    m_urlGenerator->WKLEditSourceTypeURLGenStartField->setText(box.urlgenStartField());
    m_urlGenerator->WKLEditSourceTypeURLGenEndField->setText(box.urlgenEndField());
    m_urlGenerator->WKLEditSourceTypeURLGenShouldPadSelector->setChecked(box.urlgenShouldPad());
    m_urlGenerator->WKLEditSourceTypeURLGenListFileField->setText(box.urlgenFilePath());
}

void SourcePanel::fillDirectory(BoxSourceObject& box)
{
    const QString path = box.dirlistPathStr();
    m_directory->WKLEditSourceTypeDirFilesPathField->setText(
        path.isEmpty() ? StringTable::localizedString(QStringLiteral("MyDoc-NoneSet")) : path);
    m_directory->WKLEditSourceTypeDirFilesSearchSubfoldersButton->setChecked(
        box.dirlistSearchSubfolders());
    m_directory->QUILEditSourceTypeDirFilesIgnoreDotfilesButton->setChecked(
        box.dirlistIgnoreDotfiles());
    if (!selectCell(m_directory->QUILEditSourceTypeDirFilesFileTypeMethodRadioButtons,
                    box.dirlistFileTypesMethod()))
        Console::logLine(
            cocoaFormat(QStringLiteral("WKLEditWindowController:doHandleEditSource:"
                                       "WCKSourceObjTypeKeyDirectory:ERROR:Selecting FileType "
                                       "Radio Button with tag:%d"),
                        {box.dirlistFileTypesMethod()}));
    m_directory->QUILEditSourceTypeDirFilesTypesListField->setText(box.dirlistAllowedFileTypes());
}

void SourcePanel::fillGoogle(BoxSourceObject& box)
{
    const QString key = box.googleKey();
    if (key.isEmpty())
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("The Google API Key is empty, you must have it to perform queries."), 3);
    else
        m_google->googleKeyField->setText(key);

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QComboBox* queries = m_google->googleQueryComboBox;
    queries->clear();
    const QVariant history = defaults.objectForKey(WKLPrefKeyGoogleQueries);
    QStringList entries;
    if (!history.isValid()) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("The Google queries in the defaults were NIL."), 1);
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral(
                "Edit Window:ERROR:While editing Google source, googleQueriesToUse was NIL"),
            5);
    } else {
        for (const QVariant& entry : history.toList())
            entries << entry.toString();
        if (entries.isEmpty())
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("There were no Google queries in the defaults to use."), 1);
        queries->addItems(entries);
    }
    const QString query = box.googleQuery();
    if (!selectTitle(queries, query)) {
        queries->setCurrentIndex(-1);
        queries->setEditText(query);
    }
    if (QCompleter* completer = queries->completer())
        completer->setCompletionMode(QCompleter::InlineCompletion);

    qint64 daily = 0;
    const QVariant lastDate = defaults.objectForKey(WKLPrefKeyGoogleQueryLastDate);
    if (lastDate.isValid() && queryDay(lastDate.toString()) == QDate::currentDate())
        daily = defaults.integerForKey(WKLPrefKeyGoogleQueriesDailyCount);
    m_google->googleDailyCountField->setText(cocoaFormat(
        StringTable::localizedString(QStringLiteral("Today's Query Count: %@")), {daily}));
    m_google->googleLifetimeCountField->setText(
        cocoaFormat(StringTable::localizedString(QStringLiteral("GoogleLifetimeCount")),
                    {defaults.objectForKey(WKLPrefKeyGoogleQueriesLifetimeCount)}));

    m_google->googleStartIndexField->setText(QString::number(box.googleStartIndex()));
    m_google->googleMaxResultsField->setText(QString::number(box.googleMaxResults()));
    selectCell(m_google->googleShouldFilterMatrix, box.googleFilter() ? 0 : 1);
    selectCell(m_google->googleSafeSearchMatrix, box.googleSafeSearch() ? 0 : 1);
    m_google->googleRestrictField->setText(box.googleRestrict());
    m_google->googleLanguageField->setText(box.googleLanguage());
    selectCell(m_google->googleResultTypeMatrix, box.googleResultType());
}

void SourcePanel::fillExpertURL(BoxSourceObject& box)
{
    const QUrl url(box.expertURLString());
    if (!url.isValid() || url.isEmpty()) {
        Console::logLine(
            QStringLiteral("WKLEditWindowController:doHandleEditSource:DEBUG:WARNING:Couldn't "
                           "make NSURL from expertURLString:")
            + URLText::stringWithoutPassword(box.expertURLString()));
        return;
    }
    selectTitle(m_expertURL->WKLEditSourceTypeExpertURLProtocolSelector,
                url.scheme().isEmpty() ? QStringLiteral("http://")
                                       : url.scheme() + QStringLiteral("://"));
    m_expertURL->WKLEditSourceTypeExpertURLHostnameField->setText(url.host());
    // Escapes stay as stored, so "%40" in a user or "%20" in a path survive OK unchanged.
    m_expertURL->WKLEditSourceTypeExpertURLUsernameField->setText(url.userName(QUrl::FullyEncoded));
    m_expertURL->WKLEditSourceTypeExpertURLPasswordField->setText(url.password());
    m_expertURL->WKLEditSourceTypeExpertURLPortNumberField->setText(
        url.port() < 0 ? QStringLiteral("80") : QString::number(url.port()));
    const QString path = url.path(QUrl::FullyEncoded);
    m_expertURL->WKLEditSourceTypeExpertURLPathField->setText(path.isEmpty() ? QStringLiteral("/")
                                                                             : path);
    selectTitle(m_expertURL->WKLEditSourceTypeExpertURLMethodSelector, box.expertURLMethod());
    m_expertURL->WKLEditSourceTypeExpertURLIncludeHeaderCheckbox->setChecked(
        box.expertURLIncludeResultHeader());
    reloadTable(m_expertURL->WKLEditSourceTypeExpertURLArgsTableView);
    Console::logLine(HeaderPartsFillLine);
}

void SourcePanel::fillMySQL(BoxSourceObject& box)
{
    m_mysql->WKLEditSourceTypeMySQLUserField->setText(box.mysqlUser());
    m_mysql->WKLEditSourceTypeMySQLPasswordField->setText(box.mysqlPassword());
    m_mysql->WKLEditSourceTypeMySQLHostField->setText(box.mysqlHost());
    m_mysql->WKLEditSourceTypeMySQLPortField->setText(box.mysqlPort());
    m_mysql->WKLEditSourceTypeMySQLSocketField->setText(box.mysqlSocket());
    m_mysql->WKLEditSourceTypeMySQLQueryTextView->setPlainText(box.mysqlQuery());
    m_mysql->WKLEditSourceTypeMySQLReturnArrayCheckbox->setChecked(box.mysqlReturnArray());
}

void SourcePanel::fillCURL(BoxSourceObject& box)
{
    m_curl->WKLEditSourceTypeCURLURLField->setText(box.sourceCURLURL());
    m_curl->WKLEditSourceTypeCURLUserField->setText(box.sourceCURLUser());
    m_curl->WKLEditSourceTypeCURLPasswordField->setText(box.sourceCURLPassword());
    m_curl->WKLEditSourceTypeCURLReturnDataPopUp->setCurrentIndex(box.sourceCURLWhatDataReturned());
    m_curl->WKLEditSourceTypeCURLShouldFollowCheckbox->setChecked(box.sourceCURLShouldFollow());
    m_curl->WKLEditSourceTypeCURLUserAgentField->setText(box.sourceCURLUserAgent());
    m_curl->WKLEditSourceTypeCURLCookieField->setText(box.sourceCURLCookie());
    m_curl->WKLEditSourceTypeCURLRefererField->setText(box.sourceCURLReferer());
    m_curl->WKLEditSourceTypeCURLMethodPopUp->setCurrentIndex(box.sourceCURLWhichFormMethod());
    reloadTable(m_curl->WKLEditSourceTypeCURLHeaderLinesTable);
    reloadTable(m_curl->WKLEditSourceTypeCURLFormDataTable);
}

void SourcePanel::fillSOAP(BoxSourceObject& box)
{
    const QVariantMap soap = box.sourceSOAPSettings();
    m_soap->QUILEditSourceTypeSOAPEndpointField->setText(
        soap.value(QStringLiteral("endpoint")).toString());
    m_soap->QUILEditSourceTypeSOAPNamespaceField->setText(
        soap.value(QStringLiteral("namespace")).toString());
    m_soap->QUILEditSourceTypeSOAPActionField->setText(
        soap.value(QStringLiteral("action")).toString());
    m_soap->QUILEditSourceTypeSOAPMethodNameField->setText(
        soap.value(QStringLiteral("methodname")).toString());
    if (!selectTag(m_soap->QUILEditSourceTypeSOAPCallStylePopUp,
                   soap.value(QStringLiteral("protocol")).toInt()))
        selectTag(m_soap->QUILEditSourceTypeSOAPCallStylePopUp, 0);
    if (!selectCell(m_soap->QUILEditSourceTypeSOAPResultsTypeSelector,
                    soap.value(QStringLiteral("resultstype")).toInt()))
        selectCell(m_soap->QUILEditSourceTypeSOAPResultsTypeSelector, 0);
    m_soapParameters = soap.value(QStringLiteral("parameters")).toList();
    reloadTable(m_soap->QUILEditSourceTypeSOAPParametersTableView);
}

void SourcePanel::fillLoadIfChanged(BoxSourceObject& box)
{
    const QVariantMap settings = box.sourceLoadIfChangedSettings();
    const QString url = settings.value(QStringLiteral("url")).toString();
    const QString header = settings.value(QStringLiteral("header")).toString();
    m_loadIfChanged->QUILEditSourceLoadIfChangedURLField->setText(url);
    QString information = cocoaFormat(
        QStringLiteral("%@:\n"), {StringTable::localizedString(QStringLiteral("LastLoadedInfo"))});
    if (!url.isEmpty() && !header.isEmpty())
        information += header;
    m_loadIfChanged->QUILEditSourceLoadIfChangedInformationField->setText(information);
}

void SourcePanel::fillASCIIArt(BoxSourceObject& box)
{
    m_asciiArt->WKLEditASCIISourceURLField->setText(box.eggASCIISourceURLString());
    m_asciiArt->WKLEditASCIIConversionTableField->setText(box.eggASCIIConversionTable());
    QComboBox* fonts = m_asciiArt->WKLEditASCIIFontPopUpButton;
    if (!box.eggASCIIFontName().isEmpty() && !selectTitle(fonts, box.eggASCIIFontName())
        && fonts->count() > 0)
        fonts->setCurrentIndex(0);
    m_asciiArt->WKLEditASCIIFontSizeField->setText(oneDecimal(box.eggASCIIFontSize()));
    m_asciiArt->WKLEditASCIIKerningField->setText(oneDecimal(box.eggASCIIKerning()));
    m_asciiArt->WKLEditASCIILineHeightField->setText(oneDecimal(box.eggASCIILeading()));
    m_asciiArt->WKLEditASCIIOutputColumnWidthField->setText(
        QString::number(box.eggASCIIColumnWidth()));
    selectTitle(m_asciiArt->WKLEditASCIIScrunchPopUpButton,
                QString::asprintf("%1.1f", box.eggASCIIScrunch()));
    m_asciiArt->WKLEditASCIIColorOutputCheckbox->setChecked(box.eggASCIIColorOutput());
    m_asciiArt->WKLEditASCIIBackgroundColorWell->setValue(box.eggASCIIBackgroundColor());
}

void SourcePanel::fillPostgres(BoxSourceObject& box)
{
    AppControllerServices* controller = appController();
    if (!controller) {
        Console::logLine(QStringLiteral(
            "WKLEditWindowController:doHandleEditSource:DEBUG:myAppController is nil"));
        m_sheet.showDefaultPanel();
        return;
    }
    QUILPlugin_Protocol* plugin = pluginNamed(controller, PostgresPluginName);
    QWidget* view = plugin ? pluginView(plugin) : nullptr;
    if (!view) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Edit Window Controller:Unable to load plugin view."), 5);
        return;
    }
    plugin->configureWithSettings(box.sourcePostgresSettings());
    m_sheet.showForeignView(view);
}

void SourcePanel::fillPlugin(BoxSourceObject& box)
{
    const QString subtype = box.subtype();
    QUILPlugin_Protocol* plugin =
        pluginNamed(LogMessageSender::sharedLogMessageSender()->appController(), subtype);
    if (!plugin) {
        m_sheet.showDefaultPanel();
        return;
    }
    const QVariantMap base = box.baseSettingsDict();
    if (base.contains(subtype))
        plugin->configureWithSettings(base.value(subtype).toMap());
    if (QWidget* view = pluginView(plugin))
        m_sheet.showForeignView(view);
    else
        m_sheet.showDefaultPanel();
}

// ---------------------------------------------------------------------------------------
// Write-back

void SourcePanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<BoxSourceObject*>(&copy);
    if (!box)
        return;
    const QString subtype = box->subtype();
    if (subtype == WCKSourceObjTypeKeyMySQL) {
        writeMySQL(*box);
    } else if (subtype == WCKSourceObjTypeKeyUNIXCommand) {
        box->setSrcUNIXCommandPath(m_unixCommand->WKLEditSourceTypeUNIXCommandPathField->text());
        box->setSrcUNIXCommandForceASCII(
            m_unixCommand->QUILEditSourceTypeUNIXCommandForceASCIICheckbox->isChecked());
    } else if (subtype == WCKSourceObjTypeKeyExpertURL) {
        writeExpertURL(*box);
    } else if (subtype == WCKSourceObjTypeKeyGoogleSearch) {
        writeGoogle(*box);
    } else if (subtype == WCKSourceObjTypeKeyURLList) {
        writeURLList(*box);
    } else if (subtype == WCKSourceObjTypeKeyURLListFile) {
        box->setUrlListFilePath(m_urlListFile->QUILEditSourceTypeURLListFilePathField->text());
    } else if (subtype == WCKSourceObjTypeKeyURLGenerator) {
        writeURLGenerator(*box);
    } else if (subtype == WCKSourceObjTypeKeyDirectory) {
        writeDirectory(*box);
    } else if (subtype == WCKSourceObjTypeKeyLinksOnPage) {
        box->setSourceLinksOnPageURL(m_linksOnPage->WKLEditSourceTypeLinksOnPageURLField->text());
    } else if (subtype == WCKSourceObjTypeKeyCURL) {
        writeCURL(*box);
    } else if (subtype == QUILSourceObjTypeKeyStaticText) {
        box->setSourceStaticText(m_staticText->QUILEditSourceTypeStaticTextView->toPlainText());
    } else if (subtype == QUILSourceObjTypeKeyAppleScript) {
        box->setSourceAppleScript(
            m_appleScript->QUILEditSourceTypeAppleScriptTextView->toPlainText());
    } else if (subtype == QUILSourceObjTypeKeySOAP) {
        writeSOAP(*box);
    } else if (subtype == QUILSourceObjTypeKeyLoadIfChanged) {
        // Only the URL is kept: the next run treats the page as changed.
        box->setSourceLoadIfChangedSettings(
            {{QStringLiteral("url"),
              m_loadIfChanged->QUILEditSourceLoadIfChangedURLField->text()}});
    } else if (subtype == QUILSourceObjTypeKeyYubNub) {
        box->setSourceYubNubCommand(m_yubNub->QUILEditSourceYubNubCommandField->text());
    } else if (subtype == WCKObjTypeKeyASCIIArt) {
        writeASCIIArt(*box);
    } else if (subtype == QUILSourceObjTypeKeyPostgres) {
        writePostgres(*box);
    } else {
        writePlugin(*box);
    }
}

void SourcePanel::writeURLList(BoxSourceObject& box)
{
    const QComboBox* agents = m_urlList->QUILEditSourceTypeURLListUserAgentPopUp;
    // Without user agents to choose from, the stored choice stays as it is.
    if (agents->currentIndex() < 0)
        return;
    QVariantMap base = box.baseSettingsDict();
    base.insert(QUILSourceObjKeyURLListUserAgent, agents->currentText());
    box.setBaseSettingsDict(base);
}

void SourcePanel::writeURLGenerator(BoxSourceObject& box)
{
    box.setUrlgenBaseURLField(m_urlGenerator->WKLEditSourceTypeURLGenBaseURLField->text());
    box.setUrlgenReplaceRangeString(m_urlGenerator->WKLEditSourceTypeURLGenRangeInfoField->text());
    const int method = selectedCell(m_urlGenerator->WKLEditSourceTypeURLGenMethodSelector);
    if (method >= 0)
        box.setUrlgenMethod(method);
    box.setUrlgenStartField(m_urlGenerator->WKLEditSourceTypeURLGenStartField->text());
    box.setUrlgenEndField(m_urlGenerator->WKLEditSourceTypeURLGenEndField->text());
    box.setUrlgenShouldPad(m_urlGenerator->WKLEditSourceTypeURLGenShouldPadSelector->isChecked());
    box.setUrlgenFilePath(m_urlGenerator->WKLEditSourceTypeURLGenListFileField->text());
}

void SourcePanel::writeDirectory(BoxSourceObject& box)
{
    const QString path = m_directory->WKLEditSourceTypeDirFilesPathField->text();
    if (path != StringTable::localizedString(QStringLiteral("MyDoc-NoneSet"))
        && path != box.dirlistPathStr())
        box.setDirlistPathStr(path);
    box.setDirlistSearchSubfolders(
        m_directory->WKLEditSourceTypeDirFilesSearchSubfoldersButton->isChecked());
    box.setDirlistIgnoreDotfiles(
        m_directory->QUILEditSourceTypeDirFilesIgnoreDotfilesButton->isChecked());
    const int method =
        selectedCell(m_directory->QUILEditSourceTypeDirFilesFileTypeMethodRadioButtons);
    if (method >= 0)
        box.setDirlistFileTypesMethod(method);
    box.setDirlistAllowedFileTypes(m_directory->QUILEditSourceTypeDirFilesTypesListField->text());
}

void SourcePanel::writeGoogle(BoxSourceObject& box)
{
    const QString query = m_google->googleQueryComboBox->currentText();
    box.setGoogleKey(m_google->googleKeyField->text());
    box.setGoogleQuery(query);
    if (!query.isEmpty()) {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        QVariantList history = defaults.arrayForKey(WKLPrefKeyGoogleQueries);
        if (!history.contains(query)) {
            const qint64 limit = defaults.integerForKey(WKLPrefKeyGoogleQueriesMax);
            if (!history.isEmpty() && history.size() >= limit)
                history.removeFirst();
            history << query;
            defaults.setObjectForKey(history, WKLPrefKeyGoogleQueries);
        }
    }
    box.setGoogleStartIndex(leadingInt(m_google->googleStartIndexField->text()));
    box.setGoogleMaxResults(leadingInt(m_google->googleMaxResultsField->text()));
    box.setGoogleFilter(selectedCell(m_google->googleShouldFilterMatrix) == 0);
    box.setGoogleSafeSearch(selectedCell(m_google->googleSafeSearchMatrix) == 0);
    box.setGoogleRestrict(m_google->googleRestrictField->text());
    box.setGoogleLanguage(m_google->googleLanguageField->text());
    const int resultType = selectedCell(m_google->googleResultTypeMatrix);
    if (resultType >= 0)
        box.setGoogleResultType(resultType);
}

void SourcePanel::writeExpertURL(BoxSourceObject& box)
{
    // The password field only shows a stored password; it never goes into the URL text.
    QString url = m_expertURL->WKLEditSourceTypeExpertURLProtocolSelector->currentText();
    const QString user = m_expertURL->WKLEditSourceTypeExpertURLUsernameField->text();
    if (!user.isEmpty())
        url += user + QLatin1Char('@');
    url += m_expertURL->WKLEditSourceTypeExpertURLHostnameField->text();
    const QString port = m_expertURL->WKLEditSourceTypeExpertURLPortNumberField->text();
    if (!port.isEmpty())
        url += QLatin1Char(':') + (leadingInt(port) != 0 ? port : QStringLiteral("80"));
    const QString path = m_expertURL->WKLEditSourceTypeExpertURLPathField->text();
    url += path.isEmpty() ? QStringLiteral("/") : path;
    box.setExpertURLString(url);
    box.setExpertURLMethod(m_expertURL->WKLEditSourceTypeExpertURLMethodSelector->currentText());
    box.setExpertURLIncludeResultHeader(
        m_expertURL->WKLEditSourceTypeExpertURLIncludeHeaderCheckbox->isChecked());
    Console::logLine(HeaderPartsOKLine);
    LogMessageSender::sendLogMessageWithPriority(HeaderPartsOKLine, 4);
}

void SourcePanel::writeMySQL(BoxSourceObject& box)
{
    // The keyring files the password under the user, host and port: those come first.
    box.setMysqlUser(m_mysql->WKLEditSourceTypeMySQLUserField->text());
    box.setMysqlHost(m_mysql->WKLEditSourceTypeMySQLHostField->text());
    box.setMysqlPort(m_mysql->WKLEditSourceTypeMySQLPortField->text());
    box.setMysqlSocket(m_mysql->WKLEditSourceTypeMySQLSocketField->text());
    box.setMysqlPassword(m_mysql->WKLEditSourceTypeMySQLPasswordField->text());
    box.setMysqlQuery(m_mysql->WKLEditSourceTypeMySQLQueryTextView->toPlainText());
    box.setMysqlReturnArray(m_mysql->WKLEditSourceTypeMySQLReturnArrayCheckbox->isChecked());
}

void SourcePanel::writeCURL(BoxSourceObject& box)
{
    // The keyring files the password under the URL's host and the user: those come first.
    box.setSourceCURLURL(m_curl->WKLEditSourceTypeCURLURLField->text());
    box.setSourceCURLUser(m_curl->WKLEditSourceTypeCURLUserField->text());
    box.setSourceCURLPassword(m_curl->WKLEditSourceTypeCURLPasswordField->text());
    box.setSourceCURLWhatDataReturned(m_curl->WKLEditSourceTypeCURLReturnDataPopUp->currentIndex());
    box.setSourceCURLShouldFollow(m_curl->WKLEditSourceTypeCURLShouldFollowCheckbox->isChecked());
    box.setSourceCURLUserAgent(m_curl->WKLEditSourceTypeCURLUserAgentField->text());
    box.setSourceCURLCookie(m_curl->WKLEditSourceTypeCURLCookieField->text());
    box.setSourceCURLReferer(m_curl->WKLEditSourceTypeCURLRefererField->text());
    box.setSourceCURLWhichFormMethod(m_curl->WKLEditSourceTypeCURLMethodPopUp->currentIndex());
}

void SourcePanel::writeSOAP(BoxSourceObject& box)
{
    QVariantMap soap;
    const auto putIfNotEmpty = [&soap](const char* key, const QString& text) {
        if (!text.isEmpty())
            soap.insert(QLatin1String(key), text);
    };
    putIfNotEmpty("endpoint", m_soap->QUILEditSourceTypeSOAPEndpointField->text());
    putIfNotEmpty("namespace", m_soap->QUILEditSourceTypeSOAPNamespaceField->text());
    putIfNotEmpty("action", m_soap->QUILEditSourceTypeSOAPActionField->text());
    putIfNotEmpty("methodname", m_soap->QUILEditSourceTypeSOAPMethodNameField->text());
    soap.insert(QStringLiteral("protocol"),
                m_soap->QUILEditSourceTypeSOAPCallStylePopUp->currentData().toInt());
    soap.insert(QStringLiteral("resultstype"),
                qMax(0, selectedCell(m_soap->QUILEditSourceTypeSOAPResultsTypeSelector)));
    soap.insert(QStringLiteral("parameters"), m_soapParameters);
    box.setSourceSOAPSettings(soap);
}

void SourcePanel::writeASCIIArt(BoxSourceObject& box)
{
    if (box.eggASCIIFontName().isEmpty()) {
        const QStringList fonts = fixedWidthFonts();
        if (fonts.isEmpty()) {
            Console::logLine(
                QStringLiteral("WKLEditWindowController:doHandleSourceObjectEdits:ASCII ART:ERROR: "
                               "System has no NSFixedPitchFontMask fonts!"));
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral(
                    "SORRY! Your system has no Fixed-Width fonts available, please install one "
                    "and try again!"),
                4);
        } else {
            box.setEggASCIIFontName(fonts.first());
        }
    } else if (m_asciiArt->WKLEditASCIIFontPopUpButton->currentIndex() >= 0) {
        box.setEggASCIIFontName(m_asciiArt->WKLEditASCIIFontPopUpButton->currentText());
    }
    box.setEggASCIISourceURLString(m_asciiArt->WKLEditASCIISourceURLField->text());
    box.setEggASCIIConversionTable(m_asciiArt->WKLEditASCIIConversionTableField->text());
    box.setEggASCIIFontSize(float(leadingDouble(m_asciiArt->WKLEditASCIIFontSizeField->text())));
    box.setEggASCIIKerning(float(leadingDouble(m_asciiArt->WKLEditASCIIKerningField->text())));
    box.setEggASCIILeading(float(leadingDouble(m_asciiArt->WKLEditASCIILineHeightField->text())));
    box.setEggASCIIColumnWidth(leadingInt(m_asciiArt->WKLEditASCIIOutputColumnWidthField->text()));
    if (m_asciiArt->WKLEditASCIIScrunchPopUpButton->currentIndex() >= 0)
        box.setEggASCIIScrunch(
            float(leadingDouble(m_asciiArt->WKLEditASCIIScrunchPopUpButton->currentText())));
    box.setEggASCIIColorOutput(m_asciiArt->WKLEditASCIIColorOutputCheckbox->isChecked());
    box.setEggASCIIBackgroundColor(m_asciiArt->WKLEditASCIIBackgroundColorWell->value());
}

void SourcePanel::writePostgres(BoxSourceObject& box)
{
    AppControllerServices* controller = appController();
    if (!controller) {
        Console::logLine(QStringLiteral(
            "WKLEditWindowController:doHandleSourceObjectEdits:ERROR:myAppController is nil"));
        return;
    }
    QUILPlugin_Protocol* plugin = pluginNamed(controller, PostgresPluginName);
    if (!plugin) {
        Console::logLine(QStringLiteral("WKLEditWindowController:doHandleSourceObjectEdits:ERROR:"
                                        "QUILSourceObjTypeKeyPostgres:plugin NIL"));
        return;
    }
    QVariantMap settings = box.settings().value_or(QVariantMap());
    settings.insert(QStringLiteral("sourcePostgresSettings"), plugin->settings());
    box.configureFromSettings(settings);
}

void SourcePanel::writePlugin(BoxSourceObject& box)
{
    QUILPlugin_Protocol* plugin = pluginNamed(appController(), box.subtype());
    if (!plugin)
        return;
    QVariantMap base = box.baseSettingsDict();
    base.insert(box.subtype(), plugin->settings());
    box.setBaseSettingsDict(base);
}

std::unique_ptr<KindPanel> makeSourcePanel(EditSheet& sheet)
{
    return std::make_unique<SourcePanel>(sheet);
}
