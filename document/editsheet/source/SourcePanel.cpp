#include "document/editsheet/source/SourcePanel.h"

#include <QUrl>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceRegistry.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/plugins/QUILPluginProtocol.h"

using namespace PanelControls;

namespace {
const QString PostgresPluginName = QStringLiteral("QUILPostgresPlugin");
const QString PluginViewType = QStringLiteral("Source");

QUILPlugin_Protocol* pluginNamed(AppControllerServices* controller, const QString& name)
{
    return controller ? qobject_cast<QUILPlugin_Protocol*>(controller->pluginWithName(name))
                      : nullptr;
}

QWidget* pluginView(QUILPlugin_Protocol* plugin)
{
    return qobject_cast<QWidget*>(plugin->contentViewForType(PluginViewType));
}

QString panelOf(const QString& subtype)
{
    return SubtypeRegistry::panelOf(SourceRegistry::subtypes(), subtype);
}

// A subtype whose registry entry shows the database plug-in's view instead of a panel.
bool showsDatabasePlugin(const QString& subtype)
{
    const SourceRegistry::Entry* entry = SubtypeRegistry::find(SourceRegistry::subtypes(), subtype);
    return entry && entry->showsPluginView();
}
} // namespace

SourcePanel::SourcePanel(EditSheet& sheet) : m_sheet(sheet), m_panels(panelOf)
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
    addBindings();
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
// Fill and write-back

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
    if (showsDatabasePlugin(subtype)) {
        fillPostgres(*box);
    } else if (m_panels.fill(subtype, *box)) {
        m_sheet.showPanel(m_panels.find(subtype)->viewName);
    } else {
        fillPlugin(*box);
    }
}

void SourcePanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<BoxSourceObject*>(&copy);
    if (!box)
        return;
    const QString subtype = box->subtype();
    if (showsDatabasePlugin(subtype))
        writePostgres(*box);
    else if (!m_panels.writeBack(subtype, *box))
        writePlugin(*box);
}

QStringList SourcePanel::boundKeys(const QString& subtype) const
{
    return m_panels.keys(subtype);
}

void SourcePanel::fillExpertURL(const BoxSourceObject& box)
{
    auto& ex = *m_expertURL;
    const QUrl url(box.expertURLString());
    if (!url.isValid() || url.isEmpty()) {
        Console::log("WKLEditWindowController", "doHandleEditSource", Console::Debug,
                     QStringLiteral("WARNING:Couldn't make NSURL from expertURLString:")
                         + URLText::stringWithoutPassword(box.expertURLString()));
        // Empty rather than another box's parts: the URL stays as stored unless the user
        // types new parts.
        selectTitle(ex.WKLEditSourceTypeExpertURLProtocolSelector, QStringLiteral("http://"));
        for (QLineEdit* part :
             {ex.WKLEditSourceTypeExpertURLHostnameField,
              ex.WKLEditSourceTypeExpertURLUsernameField,
              ex.WKLEditSourceTypeExpertURLPasswordField,
              ex.WKLEditSourceTypeExpertURLPortNumberField, ex.WKLEditSourceTypeExpertURLPathField})
            part->clear();
        return;
    }
    selectTitle(ex.WKLEditSourceTypeExpertURLProtocolSelector,
                url.scheme().isEmpty() ? QStringLiteral("http://")
                                       : url.scheme() + QStringLiteral("://"));
    ex.WKLEditSourceTypeExpertURLHostnameField->setText(url.host());
    // Escapes stay as stored, so "%40" in a user or "%20" in a path survive OK unchanged.
    ex.WKLEditSourceTypeExpertURLUsernameField->setText(url.userName(QUrl::FullyEncoded));
    ex.WKLEditSourceTypeExpertURLPasswordField->setText(url.password());
    ex.WKLEditSourceTypeExpertURLPortNumberField->setText(
        url.port() < 0 ? QStringLiteral("80") : QString::number(url.port()));
    const QString path = url.path(QUrl::FullyEncoded);
    ex.WKLEditSourceTypeExpertURLPathField->setText(path.isEmpty() ? QStringLiteral("/") : path);
}

void SourcePanel::writeExpertURL(BoxSourceObject& box)
{
    auto& ex = *m_expertURL;
    // The password never goes into the URL text: it is kept in the keyring instead.
    QString url = ex.WKLEditSourceTypeExpertURLProtocolSelector->currentText();
    const QString user = ex.WKLEditSourceTypeExpertURLUsernameField->text();
    if (!user.isEmpty())
        url += user + QLatin1Char('@');
    const QString host = ex.WKLEditSourceTypeExpertURLHostnameField->text();
    url += host;
    const QString port = ex.WKLEditSourceTypeExpertURLPortNumberField->text();
    if (!port.isEmpty())
        url += QLatin1Char(':') + (leadingInt(port) != 0 ? port : QStringLiteral("80"));
    const QString path = ex.WKLEditSourceTypeExpertURLPathField->text();
    url += path.isEmpty() ? QStringLiteral("/") : path;
    box.setExpertURLString(url);
    storeExpertURLPassword(user, host, ex.WKLEditSourceTypeExpertURLPasswordField->text());
}

void SourcePanel::storeExpertURLPassword(const QString& user, const QString& host,
                                         const QString& password)
{
    if (password.isEmpty())
        return;
    const QString account = QUrl::fromPercentEncoding(user.toUtf8());
    if (account.isEmpty() || host.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Expert URL:The password was not kept: it needs a user and a "
                           "host to be stored in the keyring."),
            LogPriority::Quiet);
        return;
    }
    if (Locksmith::getInternetPasswordForServerAccount(host, account) == password)
        return;
    if (Locksmith::createNewInternetKeychainItemAccountServerLabelPathProtocolPort(
            password, account, host,
            cocoaFormat(QStringLiteral("Quillmere Expert URL Source (%@)"), {account}), QString(),
            Locksmith::ProtocolHTTP, 0))
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Stored the Expert URL password for %@ on %@ in the "
                                       "keyring."),
                        {account, host}),
            LogPriority::Info);
    else
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("FAILED to store the Expert URL password for %@ on %@ "
                                       "in the keyring."),
                        {account, host}),
            LogPriority::Quiet);
}

void SourcePanel::fillSOAP(const BoxSourceObject& box)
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

void SourcePanel::giveFirstFixedWidthFont(BoxSourceObject& box)
{
    if (!box.eggASCIIFontName().isEmpty())
        return;
    const QStringList fonts = fixedWidthFonts();
    if (!fonts.isEmpty()) {
        box.setEggASCIIFontName(fonts.first());
        return;
    }
    Console::log("WKLEditWindowController", "doHandleSourceObjectEdits",
                 QStringLiteral("ASCII ART:ERROR: System has no NSFixedPitchFontMask fonts!"));
    LogMessageSender::sendLogMessageWithPriority(
        QStringLiteral("SORRY! Your system has no Fixed-Width fonts available, please install "
                       "one and try again!"),
        LogPriority::Quiet);
}

void SourcePanel::fillPostgres(BoxSourceObject& box)
{
    AppControllerServices* controller = appController();
    if (!controller) {
        Console::log("WKLEditWindowController", "doHandleEditSource", Console::Debug,
                     QStringLiteral("myAppController is nil"));
        m_sheet.showDefaultPanel();
        return;
    }
    QUILPlugin_Protocol* plugin = pluginNamed(controller, PostgresPluginName);
    QWidget* view = plugin ? pluginView(plugin) : nullptr;
    if (!view) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Edit Window Controller:Unable to load plugin view."),
            LogPriority::Error);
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
    // This box's settings, none as an empty map: the plug-in's one view must not show the
    // last box's.
    plugin->configureWithSettings(box.baseSettingsDict().value(subtype).toMap());
    if (QWidget* view = pluginView(plugin))
        m_sheet.showForeignView(view);
    else
        m_sheet.showDefaultPanel();
}

void SourcePanel::writePostgres(BoxSourceObject& box)
{
    AppControllerServices* controller = appController();
    if (!controller) {
        Console::log("WKLEditWindowController", "doHandleSourceObjectEdits", Console::Error,
                     QStringLiteral("myAppController is nil"));
        return;
    }
    QUILPlugin_Protocol* plugin = pluginNamed(controller, PostgresPluginName);
    if (!plugin) {
        Console::log("WKLEditWindowController", "doHandleSourceObjectEdits", Console::Error,
                     QStringLiteral("QUILSourceObjTypeKeyPostgres:plugin NIL"));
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
