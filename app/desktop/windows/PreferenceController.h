#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTabBar>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;

class QTabWidget;
class QWidget;

// Posted by the reset button; the application controller then resets the defaults.
inline const QString WCKPrefsResetFactoryDefaults = QStringLiteral("WCKPrefsResetFactoryDefaults");

// The preferences window: one control per user default, written back the moment it changes,
// the statistics tab, the log folder chooser and the factory-reset request. Also the owner of
// the lifetime count of received bytes. The window is made the first time it is asked for.
class PreferenceController : public QObject
{
    Q_OBJECT
public:
    // The smallest box size the slider offers: the canvas divides by it.
    static constexpr int MinimumBoxSize = 2;
    static constexpr int MaximumBoxSize = 256;

    explicit PreferenceController(QObject* parent = nullptr);
    ~PreferenceController() override;

    void showWindow();
    QWidget* window();
    bool isWindowLoaded() const { return !m_window.isNull(); }

    // Control actions.
    void handleIconSizeSliderAction();
    void handleIconSetPopUpButtonAction();
    void doHandleShowAllConnectionsButton();
    void doNewUntitledAtStartupCheckboxAction();
    void doShowHintsAtStartupCheckboxAction();
    void doShowLogWindowAtStartupCheckboxAction();
    void doRunTestsAtStartupCheckboxAction();
    void doPlaySoundWhenDoneCheckboxAction();
    void doInlineErrorMessagesCheckboxAction();
    void handleShouldLogToFileCheckbox();
    void handleTimeoutSecondsChanged(QObject* sender);
    void handleDefaultStringEncodingChanged();
    void handleDefaultDelimiterPopupChanged();
    void doSetLogFileLocation();
    void handleSetFontButtonAction() { }
    void doHandlePrefsButton();
    void doHandleResetFactoryDefaultsButton();
    void handlePrefsAppInfoToLogWindowClick();

    void setDefaultStringEncodingPopup(qint64 encoding);
    void setDefaultDelimiterPopup(const QString& delimiter);
    static QString formatAppInfo();
    bool prefsShowAllConnectionsCheckboxState() const;
    // The tab about to be selected; false keeps the current one.
    bool tabViewShouldSelectTabViewItem(int index);
    bool windowShouldClose();

    static void updateLifetimeBytesLoaded(qint64 count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadWindow();
    void awakeFromNib();
    QWidget* makeGeneralTab();
    QWidget* makeNetworkTab();
    QWidget* makeLogTab();
    QWidget* makeAppInfoTab();
    QCheckBox* addCheckbox(QWidget* parent, const char* name, const QString& title,
                           void (PreferenceController::*action)());
    void storeCheckboxAsYesNo(QCheckBox* box, const QString& key);
    void postUpdateWindow();

    QPointer<QWidget> m_window;
    QTabWidget* m_tabView = nullptr;
    QPointer<QTabBar> m_tabBar;
    QSlider* m_prefsObjectIconSizeSlider = nullptr;
    QComboBox* m_prefsObjectIconSetPopUp = nullptr;
    QCheckBox* m_prefsShowAllConnectionsCheckbox = nullptr;
    QCheckBox* m_prefsNewUntitledAtStartupCheckbox = nullptr;
    QCheckBox* m_prefsShowHintsAtStartupCheckbox = nullptr;
    QCheckBox* m_prefsShowLogWindowAtStartupCheckbox = nullptr;
    QCheckBox* m_prefsRunTestsAtStartupCheckbox = nullptr;
    QCheckBox* m_prefsPlaySoundWhenDoneCheckbox = nullptr;
    QCheckBox* m_prefsInlineErrorMessagesCheckbox = nullptr;
    QCheckBox* m_prefsShouldLogToFileCheckbox = nullptr;
    QLineEdit* m_prefsLogFileLocationField = nullptr;
    QLineEdit* m_prefsIndividualURLTimeoutField = nullptr;
    QLineEdit* m_prefsOverallURLTimeoutField = nullptr;
    QLineEdit* m_prefsDelayBetweenURLLoadsField = nullptr;
    QComboBox* m_prefsDefaultStringEncodingPopUp = nullptr;
    QComboBox* m_prefsDefaultDelimiterPopUp = nullptr;
    QPlainTextEdit* m_prefsAppInfoTextField = nullptr;
    QPushButton* m_prefsButton = nullptr;
};
