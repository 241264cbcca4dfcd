/*
 * Reads a Safari history property list, the current user's or a chosen file, and answers its text
 * description. One settings map links view and host: the controls write into it, and showSettings
 * copies it back into the controls. doPlugin works from the map passed to it instead, so a run
 * does not depend on the view. The class object at the end owns the one plug-in instance and takes
 * a bundle path before it can be terminated.
 */
#include "plugins/history/QUILSafariPlugin.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/network/PropertyListDescription.h"
#include "toolkit/plugins/PluginFileChooser.h"
#include "toolkit/scripting/PropertyListNodes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace {

const QString WhichHistoryFileKey = QStringLiteral("whichHistoryFile");
const QString HistoryFilePathKey = QStringLiteral("historyFilePath");
const QString NumHistoryItemsKey = QStringLiteral("numHistoryItems");
// Names the entry list inside the history file; unlike the three keys above it is no setting.
const QString WebHistoryDatesKey = QStringLiteral("WebHistoryDates");

} // namespace

QUILSafariPlugin::QUILSafariPlugin() = default;

QUILSafariPlugin::~QUILSafariPlugin()
{
    Console::log("QUILSafariPlugin", "dealloc");
    // The QPointer is null if a parent widget has already destroyed the view, and the delete then
    // does nothing.
    delete m_sourceEditBox;
}

bool QUILSafariPlugin::initPlugin()
{
    // Only the source gets a default: a missing count reads as 0, which stands for all entries.
    m_pluginSettings.insert(WhichHistoryFileKey, curUserString);
    showSettings();
    return true;
}

void QUILSafariPlugin::setPluginSettings(const QVariantMap& settings)
{
    // Replaces the whole map; keys absent from settings are dropped, not merged.
    m_pluginSettings = settings;
    showSettings();
}

void QUILSafariPlugin::configureWithSettings(const QVariantMap& settings)
{
    // The host hands each box's own settings, an empty map for a box that has none: the view
    // then shows its defaults.
    setPluginSettings(settings);
}

bool QUILSafariPlugin::loadSettingsView()
{
    // The view is built once and kept; it is built again only if something else has destroyed it.
    if (m_sourceEditBox)
        return true;
    // Creating a QWidget without a QApplication aborts the program, so a process without one gets
    // no view.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("sourceEditBox"));
    m_whichHistoryFile = new QComboBox(view);
    m_whichHistoryFile->setObjectName(WhichHistoryFileKey);
    m_whichHistoryFile->addItems({curUserString, chosenFileString});
    m_historyFilePath = new QLineEdit(view);
    m_historyFilePath->setObjectName(HistoryFilePathKey);
    auto* chooseButton = new QPushButton(QStringLiteral("Choose..."), view);
    chooseButton->setObjectName(QStringLiteral("setHistoryFileButton"));
    m_numHistoryItems = new QSpinBox(view);
    m_numHistoryItems->setObjectName(NumHistoryItemsKey);
    m_numHistoryItems->setRange(0, std::numeric_limits<int>::max());
    // Qt shows this text in place of the minimum, so 0 reads as "All", which is how doPlugin
    // treats it.
    m_numHistoryItems->setSpecialValueText(QStringLiteral("All"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_historyFilePath);
    pathRow->addWidget(chooseButton);
    auto* form = new QFormLayout(view);
    form->addRow(QStringLiteral("History:"), m_whichHistoryFile);
    form->addRow(QStringLiteral("History file:"), pathRow);
    form->addRow(QStringLiteral("Entries (0 for all):"), m_numHistoryItems);

    // The controls write straight into the settings map, which is what settings() answers.
    connect(m_whichHistoryFile, &QComboBox::currentTextChanged, this,
            [this](const QString& title) { m_pluginSettings.insert(WhichHistoryFileKey, title); });
    connect(m_historyFilePath, &QLineEdit::textEdited, this,
            [this](const QString& path) { m_pluginSettings.insert(HistoryFilePathKey, path); });
    connect(m_numHistoryItems, &QSpinBox::valueChanged, this,
            [this](int count) { m_pluginSettings.insert(NumHistoryItemsKey, count); });
    connect(chooseButton, &QPushButton::clicked, this,
            &QUILSafariPlugin::handleSetHistoryFileButton);
    // Set last, because showSettings takes a non-null view as the sign that all three controls
    // exist.
    m_sourceEditBox = view;
    showSettings();
    return true;
}

void QUILSafariPlugin::showSettings()
{
    if (!m_sourceEditBox)
        return;
    // Without the blockers, filling the controls would write back into the map: showing an empty
    // map after the current user's source would store the chosen-file title in it.
    const QSignalBlocker a(m_whichHistoryFile), b(m_historyFilePath), c(m_numHistoryItems);
    const QString which = m_pluginSettings.value(WhichHistoryFileKey).toString();
    // Any title but the current user's, a missing one included, shows as the chosen file; doPlugin
    // branches the same way.
    m_whichHistoryFile->setCurrentIndex(which == curUserString ? 0 : 1);
    m_historyFilePath->setText(m_pluginSettings.value(HistoryFilePathKey).toString());
    const qint64 count = m_pluginSettings.value(NumHistoryItemsKey).toLongLong();
    // Only the display is clamped: a stored 5000000000 shows as 2147483647 and -3 as 0, while the
    // map keeps its value.
    m_numHistoryItems->setValue(int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max())));
}

QObject* QUILSafariPlugin::contentViewForType(const QString& type)
{
    loadSettingsView();
    return type == QLatin1String("Source") ? m_sourceEditBox.data() : nullptr;
}

void QUILSafariPlugin::handleSetHistoryFileButton()
{
    const QString chosen = PluginFileChooser::openFileName(
        m_sourceEditBox, QStringLiteral("Choose a history file"), QString());
    // A null answer ends quietly and an empty one is logged; neither changes the stored path.
    if (chosen.isNull())
        return;
    if (chosen.isEmpty()) {
        Console::log("QUILSafariPlugin", "handleSetHistoryFileButton", Console::Debug,
                     QStringLiteral("selectedFileName was NIL"));
        return;
    }
    Console::log("QUILSafariPlugin", "handleSetHistoryFileButton", Console::Debug,
                 cocoaFormat(QStringLiteral("selectedFileName:%@"), {chosen}));
    // The path has to be stored here, since setText in showSettings does not emit textEdited.
    m_pluginSettings.insert(HistoryFilePathKey, chosen);
    showSettings();
}

QString QUILSafariPlugin::currentUserHistoryPath()
{
    return QDir::homePath() + QStringLiteral("/Library/Safari/History.plist");
}

QVariant QUILSafariPlugin::readHistoryDictionary(const QString& path)
{
    return PropertyListNodes::dictionaryFromFile(path, MaximumHistoryFileBytes);
}

QVariant QUILSafariPlugin::doPlugin(const QVariantMap& settings)
{
    if (settings.value(WhichHistoryFileKey).toString() == curUserString) {
        const QString path = currentUserHistoryPath();
        const QVariant history = readHistoryDictionary(path);
        // This branch answers its error as a sentence in the result, while the chosen-file branch
        // below answers an invalid QVariant.
        if (!history.isValid()) {
            Console::log("QUILSafariPlugin", "doPlugin", Console::Error,
                         QStringLiteral("Unable to open history file."));
            return cocoaFormat(
                QStringLiteral("Quillmere Safari plugin was unable to open the history file at %@"),
                {path});
        }
        const qint64 count = settings.value(NumHistoryItemsKey).toLongLong();
        // A history without this list gives no entries, so a positive count exceeds 0 and the
        // history is described whole.
        const QVariantList entries = history.toMap().value(WebHistoryDatesKey).toList();
        // Nothing to cut: all asked for, or more than there are.
        if (count <= 0 || count > entries.size())
            return PropertyListDescription::describe(history);
        // Cuts a copy: with a count of 2 and five entries the first two stay, and the other
        // top-level keys are kept.
        QVariantMap cut = history.toMap();
        cut.insert(WebHistoryDatesKey, entries.mid(0, count));
        return PropertyListDescription::describe(cut);
    }
    const QVariant chosenPath = settings.value(HistoryFilePathKey);
    // Only a missing or invalid value stops here; an empty string is a valid QVariant and goes on
    // to the read.
    if (!chosenPath.isValid()) {
        Console::log("QUILSafariPlugin", "doPlugin", Console::Error,
                     QStringLiteral("Requested method requires Safari history path be specified. "
                                    "(History File Path was nil)"));
        return {};
    }
    const QVariant history = readHistoryDictionary(chosenPath.toString());
    if (!history.isValid()) {
        Console::log("QUILSafariPlugin", "doPlugin", Console::Error,
                     cocoaFormat(QStringLiteral("Unable to open user-specified history file at %@"),
                                 {chosenPath.toString()}));
        return {};
    }
    // A chosen file is always returned whole.
    return PropertyListDescription::describe(history);
}

// ---------------------------------------------------------------------------------------
// The class side

QUILSafariPluginClass& QUILSafariPluginClass::shared()
{
    static QUILSafariPluginClass instance;
    return instance;
}

bool QUILSafariPluginClass::initializePluginClass(const QString& bundlePath)
{
    // A non-null path marks the class as initialized, so a second call is refused until
    // terminatePluginClass has run.
    if (!m_bundlePath.isNull())
        return false;
    // A null path is stored as an empty one, or the class would still look uninitialized.
    m_bundlePath = bundlePath.isNull() ? QStringLiteral("") : bundlePath;
    return true;
}

void QUILSafariPluginClass::terminatePluginClass()
{
    if (m_bundlePath.isNull())
        return;
    if (m_instance)
        m_instance->shutdownPlugin();
    m_instance.reset();
    m_bundlePath = QString();
}

QObject* QUILSafariPluginClass::instantiatePlugin()
{
    // Destroys any earlier instance, so a pointer from a previous call must not be used any more.
    // The caller only borrows the new one.
    m_instance = std::make_unique<QUILSafariPlugin>();
    // A missing view is logged but does not stop the plug-in, since doPlugin needs no view.
    if (!m_instance->loadSettingsView())
        Console::log("QUILSafariPlugin", "instantiatePlugin", Console::Error,
                     QStringLiteral("Unable to load nib file QUILSafariPlugin"));
    m_instance->initPlugin();
    return m_instance.get();
}
