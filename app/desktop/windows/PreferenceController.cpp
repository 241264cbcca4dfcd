#include "app/desktop/windows/PreferenceController.h"

#include "document/dialogs/Alerts.h"
#include "document/dialogs/FileChooser.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/PathExpansion.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct EncodingItem
{
    int tag;
    int encoding;
    const char* title;
};

const EncodingItem Encodings[] = {
    {0, StringEncodings::Unicode, "Unicode (UTF-16)"},
    {1, StringEncodings::UTF8, "UTF-8"},
    {2, StringEncodings::ASCII, "ASCII (7-bit)"},
    {3, StringEncodings::ISOLatin1, "ISO 8859-1 (Latin 1)"},
    {4, StringEncodings::ISOLatin2, "ISO 8859-2 (Latin 2)"},
    {5, StringEncodings::WindowsCP1251, "Windows Cyrillic (CP 1251)"},
    {6, StringEncodings::WindowsCP1252, "Windows Western (CP 1252)"},
    {7, StringEncodings::ShiftJIS, "Shift JIS"},
    {8, StringEncodings::JapaneseEUC, "Japanese EUC"},
};

struct DelimiterItem
{
    int tag;
    const char* delimiter;
    const char* title;
};

const DelimiterItem Delimiters[] = {
    {0, ",", "Comma"},
    {1, "\t", "Tab"},
    {2, "\n", "Line Feed"},
};

const char* const IconSets[] = {"Plain", "Outlined", "Shaded"};

const QString AppInfoTab = QStringLiteral("AppInfo");

UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("YES") : QStringLiteral("NO");
}

// A number field reads the number its text starts with: "7.9" is 7, "" and "-" are 0.
qint64 leadingIntegerOf(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? QLocale::c().toLongLong(match.captured(1)) : 0;
}

double leadingRealOf(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? QLocale::c().toDouble(match.captured(1)) : 0.0;
}

// The path with the home folder written as "~".
QString abbreviateWithTilde(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

int selectedTag(const QComboBox* popUp)
{
    return popUp->currentIndex() < 0 ? -1 : popUp->currentData().toInt();
}

void selectTag(QComboBox* popUp, int tag)
{
    popUp->setCurrentIndex(popUp->findData(tag));
}

} // namespace

PreferenceController::PreferenceController(QObject* parent) : QObject(parent) { }

PreferenceController::~PreferenceController()
{
    delete m_window;
}

void PreferenceController::showWindow()
{
    window()->show();
    m_window->raise();
}

QWidget* PreferenceController::window()
{
    if (!m_window)
        loadWindow();
    return m_window;
}

QCheckBox* PreferenceController::addCheckbox(QWidget* parent, const char* name,
                                             const QString& title,
                                             void (PreferenceController::*action)())
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    // clicked, not toggled: only the user's change is stored, not the state set at load.
    connect(box, &QCheckBox::clicked, this, action);
    return box;
}

QWidget* PreferenceController::makeGeneralTab()
{
    auto* tab = new QWidget;
    m_prefsObjectIconSizeSlider = new QSlider(Qt::Horizontal, tab);
    m_prefsObjectIconSizeSlider->setObjectName(QStringLiteral("prefsObjectIconSizeSlider"));
    m_prefsObjectIconSizeSlider->setRange(MinimumBoxSize, MaximumBoxSize);
    connect(m_prefsObjectIconSizeSlider, &QSlider::valueChanged, this,
            &PreferenceController::handleIconSizeSliderAction);

    m_prefsObjectIconSetPopUp = new QComboBox(tab);
    m_prefsObjectIconSetPopUp->setObjectName(QStringLiteral("prefsObjectIconSetPopUp"));
    for (const char* title : IconSets)
        m_prefsObjectIconSetPopUp->addItem(QString::fromLatin1(title));
    connect(m_prefsObjectIconSetPopUp, &QComboBox::activated, this,
            &PreferenceController::handleIconSetPopUpButtonAction);

    m_prefsShowAllConnectionsCheckbox =
        addCheckbox(tab, "prefsShowAllConnectionsCheckbox", QStringLiteral("Show all connections"),
                    &PreferenceController::doHandleShowAllConnectionsButton);
    m_prefsNewUntitledAtStartupCheckbox =
        addCheckbox(tab, "prefsNewUntitledAtStartupCheckbox",
                    QStringLiteral("New untitled document at start-up"),
                    &PreferenceController::doNewUntitledAtStartupCheckboxAction);
    m_prefsShowHintsAtStartupCheckbox = addCheckbox(
        tab, "prefsShowHintsAtStartupCheckbox", QStringLiteral("Show hints at start-up"),
        &PreferenceController::doShowHintsAtStartupCheckboxAction);
    m_prefsShowLogWindowAtStartupCheckbox =
        addCheckbox(tab, "prefsShowLogWindowAtStartupCheckbox",
                    QStringLiteral("Show the log window at start-up"),
                    &PreferenceController::doShowLogWindowAtStartupCheckboxAction);
    m_prefsRunTestsAtStartupCheckbox = addCheckbox(
        tab, "prefsRunTestsAtStartupCheckbox", QStringLiteral("Run the self-tests at start-up"),
        &PreferenceController::doRunTestsAtStartupCheckboxAction);
    m_prefsPlaySoundWhenDoneCheckbox = addCheckbox(
        tab, "prefsPlaySoundWhenDoneCheckbox", QStringLiteral("Play a sound when a run is done"),
        &PreferenceController::doPlaySoundWhenDoneCheckboxAction);

    auto* resetButton = new QPushButton(QStringLiteral("Reset to Factory Defaults"), tab);
    resetButton->setObjectName(QStringLiteral("prefsResetFactoryDefaultsButton"));
    connect(resetButton, &QPushButton::clicked, this,
            &PreferenceController::doHandleResetFactoryDefaultsButton);
    m_prefsButton = new QPushButton(QStringLiteral("Preferences"), tab);
    m_prefsButton->setObjectName(QStringLiteral("prefsButton"));
    m_prefsButton->hide();
    connect(m_prefsButton, &QPushButton::clicked, this, &PreferenceController::doHandlePrefsButton);

    auto* form = new QFormLayout(tab);
    form->addRow(QStringLiteral("Box size:"), m_prefsObjectIconSizeSlider);
    form->addRow(QStringLiteral("Icon set:"), m_prefsObjectIconSetPopUp);
    for (QCheckBox* box : {m_prefsShowAllConnectionsCheckbox, m_prefsNewUntitledAtStartupCheckbox,
                           m_prefsShowHintsAtStartupCheckbox, m_prefsShowLogWindowAtStartupCheckbox,
                           m_prefsRunTestsAtStartupCheckbox, m_prefsPlaySoundWhenDoneCheckbox})
        form->addRow(box);
    form->addRow(resetButton);
    return tab;
}

QWidget* PreferenceController::makeNetworkTab()
{
    auto* tab = new QWidget;
    // A key that is no part of a number is refused where it is typed, so a slip never stores
    // 0 (a time-out of 0 gives up every load at once) behind the shown text.
    auto* numberOnly = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[+-]?\\d*(\\.\\d*)?")), tab);
    auto numberField = [this, tab, numberOnly](const char* name) {
        auto* field = new QLineEdit(tab);
        field->setObjectName(QString::fromLatin1(name));
        field->setValidator(numberOnly);
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { handleTimeoutSecondsChanged(field); });
        return field;
    };
    m_prefsIndividualURLTimeoutField = numberField("prefsIndividualURLTimeoutField");
    m_prefsOverallURLTimeoutField = numberField("prefsOverallURLTimeoutField");
    m_prefsDelayBetweenURLLoadsField = numberField("prefsDelayBetweenURLLoadsField");
    m_prefsInlineErrorMessagesCheckbox =
        addCheckbox(tab, "prefsInlineErrorMessagesCheckbox",
                    QStringLiteral("Write load errors into the results"),
                    &PreferenceController::doInlineErrorMessagesCheckboxAction);

    m_prefsDefaultStringEncodingPopUp = new QComboBox(tab);
    m_prefsDefaultStringEncodingPopUp->setObjectName(
        QStringLiteral("prefsDefaultStringEncodingPopUp"));
    for (const EncodingItem& item : Encodings)
        m_prefsDefaultStringEncodingPopUp->addItem(QString::fromLatin1(item.title), item.tag);
    connect(m_prefsDefaultStringEncodingPopUp, &QComboBox::activated, this,
            &PreferenceController::handleDefaultStringEncodingChanged);
    m_prefsDefaultDelimiterPopUp = new QComboBox(tab);
    m_prefsDefaultDelimiterPopUp->setObjectName(QStringLiteral("prefsDefaultDelimiterPopUp"));
    for (const DelimiterItem& item : Delimiters)
        m_prefsDefaultDelimiterPopUp->addItem(QString::fromLatin1(item.title), item.tag);
    connect(m_prefsDefaultDelimiterPopUp, &QComboBox::activated, this,
            &PreferenceController::handleDefaultDelimiterPopupChanged);

    auto* form = new QFormLayout(tab);
    form->addRow(QStringLiteral("Time-out per URL (seconds):"), m_prefsIndividualURLTimeoutField);
    form->addRow(QStringLiteral("Time-out per source (seconds):"), m_prefsOverallURLTimeoutField);
    form->addRow(QStringLiteral("Delay between URL loads (seconds):"),
                 m_prefsDelayBetweenURLLoadsField);
    form->addRow(m_prefsInlineErrorMessagesCheckbox);
    form->addRow(QStringLiteral("Default text encoding:"), m_prefsDefaultStringEncodingPopUp);
    form->addRow(QStringLiteral("Default list delimiter:"), m_prefsDefaultDelimiterPopUp);
    return tab;
}

QWidget* PreferenceController::makeLogTab()
{
    auto* tab = new QWidget;
    m_prefsShouldLogToFileCheckbox = addCheckbox(
        tab, "prefsShouldLogToFileCheckbox", QStringLiteral("Also write the log to a file"),
        &PreferenceController::handleShouldLogToFileCheckbox);
    m_prefsLogFileLocationField = new QLineEdit(tab);
    m_prefsLogFileLocationField->setObjectName(QStringLiteral("prefsLogFileLocationField"));
    m_prefsLogFileLocationField->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("Choose..."), tab);
    choose->setObjectName(QStringLiteral("prefsSetLogFileLocationButton"));
    connect(choose, &QPushButton::clicked, this, &PreferenceController::doSetLogFileLocation);
    auto* row = new QHBoxLayout;
    row->addWidget(m_prefsLogFileLocationField);
    row->addWidget(choose);
    auto* form = new QFormLayout(tab);
    form->addRow(m_prefsShouldLogToFileCheckbox);
    form->addRow(QStringLiteral("Log folder:"), row);
    return tab;
}

QWidget* PreferenceController::makeAppInfoTab()
{
    auto* tab = new QWidget;
    m_prefsAppInfoTextField = new QPlainTextEdit(tab);
    m_prefsAppInfoTextField->setObjectName(QStringLiteral("prefsAppInfoTextField"));
    m_prefsAppInfoTextField->setReadOnly(true);
    auto* toLog = new QPushButton(QStringLiteral("Send to Log"), tab);
    toLog->setObjectName(QStringLiteral("prefsAppInfoToLogWindowButton"));
    connect(toLog, &QPushButton::clicked, this,
            &PreferenceController::handlePrefsAppInfoToLogWindowClick);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(m_prefsAppInfoTextField);
    layout->addWidget(toLog, 0, Qt::AlignRight);
    return tab;
}

void PreferenceController::loadWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("Preferences"));
    window->setWindowTitle(QStringLiteral("Quillmere Preferences"));
    m_tabView = new QTabWidget(window);
    m_tabView->setObjectName(QStringLiteral("prefsTabView"));
    const struct
    {
        QWidget* page;
        const char* identifier;
        const char* title;
    } tabs[] = {
        {makeGeneralTab(), "General", "General"},
        {makeNetworkTab(), "Network", "Loading"},
        {makeLogTab(), "Log", "Log File"},
        {makeAppInfoTab(), "AppInfo", "Statistics"},
    };
    for (const auto& tab : tabs) {
        tab.page->setObjectName(QString::fromLatin1(tab.identifier));
        m_tabView->addTab(tab.page, QString::fromLatin1(tab.title));
    }
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(m_tabView);
    // A panel closes from the keyboard as well (its File menu's Close has Ctrl+W).
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window,
            &QWidget::close);
    m_window = window;
    awakeFromNib();
    // The tab bar asks before it switches, so the statistics are fresh and typing ends.
    m_tabBar = m_tabView->tabBar();
    m_tabBar->installEventFilter(this);
    window->installEventFilter(this);
    connect(m_tabView, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabView->widget(index)->objectName() == AppInfoTab)
            m_prefsAppInfoTextField->setPlainText(formatAppInfo());
    });
}

void PreferenceController::awakeFromNib()
{
    const UserDefaults& d = defaults();
    {
        // Showing the stored size is no change of the user's.
        const QSignalBlocker block(m_prefsObjectIconSizeSlider);
        m_prefsObjectIconSizeSlider->setValue(qRound(d.doubleForKey(WKLPrefKeyObjectBoxSize)));
    }
    // Not part of the stored state the controller reads, but the window shows what is stored.
    m_prefsObjectIconSetPopUp->setCurrentIndex(int(d.integerForKey(WKLPrefKeyObjectBoxIconSet)));
    m_prefsShowAllConnectionsCheckbox->setChecked(d.boolForKey(WKLPrefKeyShowAllConnections));
    m_prefsShowHintsAtStartupCheckbox->setChecked(d.boolForKey(WKLPrefKeyShowHintsAtStartup));
    m_prefsShowLogWindowAtStartupCheckbox->setChecked(
        d.boolForKey(WKLPrefKeyShowLogWindowAtStartup));

    m_prefsNewUntitledAtStartupCheckbox->setChecked(d.boolForKey(WKLPrefKeyNewUntitledAtStartup));
    m_prefsRunTestsAtStartupCheckbox->setChecked(d.objectForKey(WKLPrefKeyRunTestsAtStartup)
                                                 == QVariant(QStringLiteral("YES")));
    m_prefsPlaySoundWhenDoneCheckbox->setChecked(d.boolForKey(QUILPrefKeyShouldUseSound));
    m_prefsInlineErrorMessagesCheckbox->setChecked(d.boolForKey(WKLPrefKeyInlineErrorMessages));
    m_prefsShouldLogToFileCheckbox->setChecked(d.boolForKey(QUILPrefKeyShouldLogToFile));
    m_prefsLogFileLocationField->setText(d.stringForKey(QUILPrefKeyLogFilePath));
    m_prefsIndividualURLTimeoutField->setText(d.objectForKey(WKLPrefKeyURLLoadTimeout).toString());
    m_prefsOverallURLTimeoutField->setText(
        d.objectForKey(WKLPrefKeySourceOverallTimeout).toString());
    const double delay = d.doubleForKey(QUILPrefKeyDelayBetweenURLLoads);
    m_prefsDelayBetweenURLLoadsField->setText(
        delay == 0.0 ? QString() : d.objectForKey(QUILPrefKeyDelayBetweenURLLoads).toString());
    setDefaultStringEncodingPopup(d.integerForKey(WKLDefaultStringEncoding));
    setDefaultDelimiterPopup(d.stringForKey(QUILPrefKeyDefaultDelimiter));
}

void PreferenceController::postUpdateWindow()
{
    NotificationCenter::defaultCenter().post(WCKDocDoUpdateWindow,
                                             QVariant::fromValue<QObject*>(this));
}

void PreferenceController::storeCheckboxAsYesNo(QCheckBox* box, const QString& key)
{
    defaults().setObjectForKey(yesNo(box->checkState() != Qt::Unchecked), key);
}

void PreferenceController::handleIconSizeSliderAction()
{
    defaults().setDoubleForKey(double(m_prefsObjectIconSizeSlider->value()),
                               WKLPrefKeyObjectBoxSize);
    defaults().synchronize();
    postUpdateWindow();
}

void PreferenceController::handleIconSetPopUpButtonAction()
{
    defaults().setIntegerForKey(m_prefsObjectIconSetPopUp->currentIndex(),
                                WKLPrefKeyObjectBoxIconSet);
    postUpdateWindow();
}

void PreferenceController::doHandleShowAllConnectionsButton()
{
    storeCheckboxAsYesNo(m_prefsShowAllConnectionsCheckbox, WKLPrefKeyShowAllConnections);
    postUpdateWindow();
}

void PreferenceController::doNewUntitledAtStartupCheckboxAction()
{
    defaults().setBoolForKey(m_prefsNewUntitledAtStartupCheckbox->isChecked(),
                             WKLPrefKeyNewUntitledAtStartup);
}

void PreferenceController::doShowHintsAtStartupCheckboxAction()
{
    storeCheckboxAsYesNo(m_prefsShowHintsAtStartupCheckbox, WKLPrefKeyShowHintsAtStartup);
}

void PreferenceController::doShowLogWindowAtStartupCheckboxAction()
{
    storeCheckboxAsYesNo(m_prefsShowLogWindowAtStartupCheckbox, WKLPrefKeyShowLogWindowAtStartup);
}

void PreferenceController::doRunTestsAtStartupCheckboxAction()
{
    storeCheckboxAsYesNo(m_prefsRunTestsAtStartupCheckbox, WKLPrefKeyRunTestsAtStartup);
}

void PreferenceController::doPlaySoundWhenDoneCheckboxAction()
{
    storeCheckboxAsYesNo(m_prefsPlaySoundWhenDoneCheckbox, QUILPrefKeyShouldUseSound);
}

void PreferenceController::doInlineErrorMessagesCheckboxAction()
{
    storeCheckboxAsYesNo(m_prefsInlineErrorMessagesCheckbox, WKLPrefKeyInlineErrorMessages);
}

void PreferenceController::handleShouldLogToFileCheckbox()
{
    storeCheckboxAsYesNo(m_prefsShouldLogToFileCheckbox, QUILPrefKeyShouldLogToFile);
}

void PreferenceController::handleTimeoutSecondsChanged(QObject* sender)
{
    if (sender && sender == m_prefsIndividualURLTimeoutField) {
        defaults().setIntegerForKey(leadingIntegerOf(m_prefsIndividualURLTimeoutField->text()),
                                    WKLPrefKeyURLLoadTimeout);
    } else if (sender && sender == m_prefsOverallURLTimeoutField) {
        defaults().setIntegerForKey(leadingIntegerOf(m_prefsOverallURLTimeoutField->text()),
                                    WKLPrefKeySourceOverallTimeout);
    } else if (sender && sender == m_prefsDelayBetweenURLLoadsField) {
        defaults().setDoubleForKey(leadingRealOf(m_prefsDelayBetweenURLLoadsField->text()),
                                   QUILPrefKeyDelayBetweenURLLoads);
    } else {
        Console::log("PreferenceController", "handleTimeoutSecondsChanged", Console::Error,
                     cocoaFormat(QStringLiteral("UNKNOWN SENDER:%@"),
                                 {sender ? sender->objectName() : QStringLiteral("(null)")}));
    }
}

void PreferenceController::setDefaultStringEncodingPopup(qint64 encoding)
{
    for (const EncodingItem& item : Encodings) {
        if (item.encoding == encoding) {
            selectTag(m_prefsDefaultStringEncodingPopUp, item.tag);
            return;
        }
    }
    Console::log("PreferenceController", "setDefaultStringEncodingPopup", Console::Error,
                 cocoaFormat(QStringLiteral("Unknown Encoding:%@"),
                             {StringEncodings::localizedName(quint32(encoding))}));
}

void PreferenceController::handleDefaultStringEncodingChanged()
{
    const qint64 previous = defaults().integerForKey(WKLDefaultStringEncoding);
    qint64 chosen = previous;
    const int tag = selectedTag(m_prefsDefaultStringEncodingPopUp);
    const auto item = std::find_if(std::begin(Encodings), std::end(Encodings),
                                   [tag](const EncodingItem& e) { return e.tag == tag; });
    if (item != std::end(Encodings)) {
        chosen = item->encoding;
    } else {
        Console::log(
            "PreferenceController", "handleDefaultStringEncodingChanged", Console::Error,
            cocoaFormat(QStringLiteral("Unknown String Encoding:%@ (will use previous default:%@)"),
                        {m_prefsDefaultStringEncodingPopUp->currentText(),
                         StringEncodings::localizedName(quint32(previous))}));
    }
    defaults().setIntegerForKey(chosen, WKLDefaultStringEncoding);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Set Default String Encoding to %@"),
                    {StringEncodings::localizedName(quint32(chosen))}),
        LogPriority::Info);
}

void PreferenceController::setDefaultDelimiterPopup(const QString& delimiter)
{
    for (const DelimiterItem& item : Delimiters) {
        if (delimiter == QLatin1String(item.delimiter)) {
            selectTag(m_prefsDefaultDelimiterPopUp, item.tag);
            return;
        }
    }
    selectTag(m_prefsDefaultDelimiterPopUp, 2);
    Console::log(
        "PreferencesController", "setDefaultDelimiterPopup", Console::Warning,
        cocoaFormat(QStringLiteral("Unknown Delimiter (%@):Setting PopUp to App Default (LF)"),
                    {delimiter}));
}

void PreferenceController::handleDefaultDelimiterPopupChanged()
{
    const int tag = selectedTag(m_prefsDefaultDelimiterPopUp);
    for (const DelimiterItem& item : Delimiters) {
        if (item.tag == tag) {
            defaults().setObjectForKey(QString::fromLatin1(item.delimiter),
                                       QUILPrefKeyDefaultDelimiter);
            return;
        }
    }
    const QString previous = defaults().stringForKey(QUILPrefKeyDefaultDelimiter);
    Console::log("PreferenceController", "handleDefaultDelimiterPopupChanged", Console::Error,
                 cocoaFormat(QStringLiteral("Unknown tag:%d (using old default delim:%@)"),
                             {tag, previous}));
    defaults().setObjectForKey(previous, QUILPrefKeyDefaultDelimiter);
}

void PreferenceController::doSetLogFileLocation()
{
    const QString start = expandTildeInPath(defaults().stringForKey(QUILPrefKeyLogFilePath));
    const QString chosen = FileChooser::shared().existingFolder(
        m_window, QStringLiteral("Choose the folder of the log file"), start);
    if (chosen.isNull())
        return;
    QString path = abbreviateWithTilde(QDir::cleanPath(chosen));
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    if (path.isEmpty()) {
        Console::log("PreferenceController", "doSetLogFileLocation",
                     QStringLiteral("ERROR setting new path for log file."));
        return;
    }
    defaults().setObjectForKey(path, QUILPrefKeyLogFilePath);
    m_prefsLogFileLocationField->setText(path);
}

void PreferenceController::doHandlePrefsButton()
{
    Console::log("PreferenceController", "doHandlePrefsButton");
}

void PreferenceController::doHandleResetFactoryDefaultsButton()
{
    // Every preference goes at once and cannot be had back: only on a clear yes.
    const QMessageBox::StandardButton answer = Alerts::shared().ask(
        m_window, QMessageBox::Warning, tr("Reset all preferences to their factory defaults?"),
        tr("Every preference you changed returns to its first value. This cannot be undone."),
        QMessageBox::Reset | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Reset)
        return;
    NotificationCenter::defaultCenter().post(WCKPrefsResetFactoryDefaults,
                                             QVariant::fromValue<QObject*>(this));
    // The controls and the open documents show the values that apply now.
    if (m_window)
        awakeFromNib();
    postUpdateWindow();
}

QString PreferenceController::formatAppInfo()
{
    const UserDefaults& d = defaults();
    const qint64 launches = d.integerForKey(WKLNumberOfLaunches);
    const qint64 terminates = d.integerForKey(WKLNumberOfTerminates);
    const auto line = [](const char* key, qint64 value) {
        return cocoaFormat(QStringLiteral("%@: %d\n"),
                           {StringTable::localizedString(QString::fromLatin1(key)), value});
    };
    return StringTable::localizedString(QStringLiteral("Quillmere Application Information\n"))
        + line("Number of Launches", launches)
        // The running instance has not quit yet.
        + line("Number of Crashes/Force Quits", launches - terminates - 1)
        + line("Number of Files Exported", d.integerForKey(WKLPrefKeyExportFileLifetimeCount))
        + line("Number of Google Queries", d.integerForKey(WKLPrefKeyGoogleQueriesLifetimeCount))
        + line("Bytes Received", d.integerForKey(QUILPrefKeyBytesLoadedLifetimeCount));
}

void PreferenceController::handlePrefsAppInfoToLogWindowClick()
{
    LogMessageSender::sendLogMessageWithPriority(formatAppInfo(), LogPriority::Quiet);
}

bool PreferenceController::prefsShowAllConnectionsCheckboxState() const
{
    return m_prefsShowAllConnectionsCheckbox && m_prefsShowAllConnectionsCheckbox->isChecked();
}

bool PreferenceController::tabViewShouldSelectTabViewItem(int index)
{
    if (!m_tabView || index < 0 || index >= m_tabView->count())
        return false;
    if (m_tabView->widget(index)->objectName() == AppInfoTab)
        m_prefsAppInfoTextField->setPlainText(formatAppInfo());
    // Ending the edit in a field stores what was typed before the tab changes.
    if (auto* field = qobject_cast<QLineEdit*>(m_window->focusWidget()))
        Q_EMIT field->editingFinished();
    m_window->setFocus();
    return true;
}

bool PreferenceController::windowShouldClose()
{
    defaults().synchronize();
    return true;
}

void PreferenceController::updateLifetimeBytesLoaded(qint64 count)
{
    defaults().incrementIntegerForKey(QUILPrefKeyBytesLoadedLifetimeCount, count);
}

bool PreferenceController::eventFilter(QObject* watched, QEvent* event)
{
    // Compared before anything is asked of the tab view: its children get events while the
    // window is being destroyed.
    if (event->type() == QEvent::Close && watched == m_window) {
        if (!windowShouldClose())
            event->ignore();
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_tabBar) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const int index = m_tabBar->tabAt(press->position().toPoint());
        if (index >= 0 && index != m_tabView->currentIndex()
            && !tabViewShouldSelectTabViewItem(index))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
