/*
 * Works a PreferenceController's window with simulated clicks and keys, then checks the stored
 * default, what the control shows, and the notifications, log lines or console lines that go out.
 * The store must be filled before the controller is built, because the controls take their values
 * from it on loading. Controls are looked up by object name, and their tab page is brought to the
 * front before most of the simulated input. Captures and counters are mostly created after
 * loading, except where the warnings of loading itself are under test.
 */
#include "app/desktop/windows/PreferenceController.h"

#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Finds a control by both type and object name. A miss is recorded as a failure but does not end
// the test, and the null goes back to the caller.
template <typename T>
T* control(PreferenceController& prefs, const char* name)
{
    T* widget = prefs.window()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The window shown, as the user sees it, so clicks land on real geometry.
void showPreferences(PreferenceController& prefs)
{
    prefs.showWindow();
    // The window may appear some time after show, so this waits for it. A failed wait leaves this
    // helper but not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(prefs.window()));
}

// Setting the index alone would not look like a choice by the user, as Qt keeps the activated
// signal for that. It is therefore sent by hand, even if the index was already current.
void choose(QComboBox* popUp, int index)
{
    popUp->setCurrentIndex(index);
    Q_EMIT popUp->activated(index);
}

// Replaces the text and commits it with Return. The Backspace makes an empty text work too: typing
// no keys over a selection would leave the old text in place.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Counts the redraw requests the controller posts.
struct UpdateWindowCount
{
    // The callback holds a pointer to this object, so a counter must stay where it was built and
    // not be copied or moved while it is registered.
    UpdateWindowCount()
        : handle(NotificationCenter::defaultCenter(),
                 NotificationCenter::defaultCenter().addObserver(WCKDocDoUpdateWindow,
                                                                 [this](const Notification& note) {
                                                                     ++count;
                                                                     sender = note.objectPointer();
                                                                 }))
    {
    }
    int count = 0;
    // The sender of the latest request, kept for comparing identity with the controller.
    QObject* sender = nullptr;
    // Declared after the two fields the callback writes, so it is set up after them and destroyed
    // before them.
    ObserverHandle handle;
};

TEST(PreferenceController, EveryCheckboxWritesItsDefaultInItsOwnForm)
{
    struct Case
    {
        const char* checkbox;
        QString key;
        QVariant on;
        QVariant off;
        bool redraws;
    };
    // Seven of the eight boxes store the strings YES and NO, while the new-untitled box stores a
    // boolean. The rows keep the exact form, since other code may read the key as one or the
    // other.
    const QVariant yes(QStringLiteral("YES")), no(QStringLiteral("NO"));
    const Case cases[] = {
        {"prefsShowAllConnectionsCheckbox", WKLPrefKeyShowAllConnections, yes, no, true},
        {"prefsNewUntitledAtStartupCheckbox", WKLPrefKeyNewUntitledAtStartup, true, false, false},
        {"prefsShowHintsAtStartupCheckbox", WKLPrefKeyShowHintsAtStartup, yes, no, false},
        {"prefsShowLogWindowAtStartupCheckbox", WKLPrefKeyShowLogWindowAtStartup, yes, no, false},
        {"prefsRunTestsAtStartupCheckbox", WKLPrefKeyRunTestsAtStartup, yes, no, false},
        {"prefsPlaySoundWhenDoneCheckbox", QUILPrefKeyShouldUseSound, yes, no, false},
        {"prefsInlineErrorMessagesCheckbox", WKLPrefKeyInlineErrorMessages, yes, no, false},
        {"prefsShouldLogToFileCheckbox", QUILPrefKeyShouldLogToFile, yes, no, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkbox);
        PrivateDefaults defaults;
        // Storing the off form first makes the box start unchecked whatever its registered default
        // is, so the first click turns it on.
        defaults.defaults().setObjectForKey(c.off, c.key);
        PreferenceController prefs;
        showPreferences(prefs);
        QCheckBox* box = control<QCheckBox>(prefs, c.checkbox);
        ASSERT_TRUE(box);
        // A page that is not in front is hidden and cannot be clicked properly. This relies on the
        // box being a direct child of its page, since setCurrentWidget needs the page itself.
        prefs.window()->findChild<QTabWidget*>()->setCurrentWidget(box->parentWidget());
        ASSERT_FALSE(box->isChecked());
        // Created after the window has loaded, so that requests posted during loading would not be
        // counted.
        UpdateWindowCount updates;

        // Aims 4 pixels from the left edge, at the box itself. The middle of a wide check box can
        // lie beyond its label, where Qt ignores the click.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        EXPECT_EQ(defaults.defaults().objectForKey(c.key), c.on);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        EXPECT_EQ(defaults.defaults().objectForKey(c.key), c.off);
        // One request for each of the two clicks, or none at all for a setting that does not
        // affect the documents.
        EXPECT_EQ(updates.count, c.redraws ? 2 : 0);
        if (c.redraws) {
            EXPECT_EQ(updates.sender, &prefs);
        }
    }
}

TEST(PreferenceController, LoadShowsTheStoredValuesTheControlsRead)
{
    PrivateDefaults defaults;
    UserDefaults& d = defaults.defaults();
    d.setBoolForKey(true, WKLPrefKeyNewUntitledAtStartup);
    // Only the string "YES" turns the self-test box on; a boolean does not.
    d.setObjectForKey(true, WKLPrefKeyRunTestsAtStartup);
    d.setObjectForKey(QStringLiteral("YES"), QUILPrefKeyShouldUseSound);
    d.setObjectForKey(QStringLiteral("NO"), WKLPrefKeyInlineErrorMessages);
    d.setObjectForKey(QStringLiteral("YES"), QUILPrefKeyShouldLogToFile);
    // The tilde must come through as stored; the field does not expand it to the home folder.
    d.setObjectForKey(QStringLiteral("~/logs/"), QUILPrefKeyLogFilePath);
    d.setIntegerForKey(42, WKLPrefKeyURLLoadTimeout);
    d.setIntegerForKey(900, WKLPrefKeySourceOverallTimeout);
    d.setDoubleForKey(0.0, QUILPrefKeyDelayBetweenURLLoads);
    d.setDoubleForKey(33.0, WKLPrefKeyObjectBoxSize);

    PreferenceController prefs;
    EXPECT_TRUE(control<QCheckBox>(prefs, "prefsNewUntitledAtStartupCheckbox")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(prefs, "prefsRunTestsAtStartupCheckbox")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(prefs, "prefsPlaySoundWhenDoneCheckbox")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(prefs, "prefsInlineErrorMessagesCheckbox")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(prefs, "prefsShouldLogToFileCheckbox")->isChecked());
    EXPECT_EQ(control<QLineEdit>(prefs, "prefsLogFileLocationField")->text(), "~/logs/");
    EXPECT_EQ(control<QLineEdit>(prefs, "prefsIndividualURLTimeoutField")->text(), "42");
    EXPECT_EQ(control<QLineEdit>(prefs, "prefsOverallURLTimeoutField")->text(), "900");
    // A delay of 0 is shown as an empty field and not as "0".
    EXPECT_EQ(control<QLineEdit>(prefs, "prefsDelayBetweenURLLoadsField")->text(), "");
    EXPECT_EQ(control<QSlider>(prefs, "prefsObjectIconSizeSlider")->value(), 33);
    // Loading writes nothing back.
    EXPECT_EQ(d.objectForKey(WKLPrefKeyObjectBoxSize), QVariant(33.0));

    // Made while the first store still exists, and the controller built next reads this one. It
    // covers the values opposite to those above: the string "YES" for the self-test box and a
    // delay that is not zero.
    PrivateDefaults other;
    other.defaults().setObjectForKey(QStringLiteral("YES"), WKLPrefKeyRunTestsAtStartup);
    other.defaults().setDoubleForKey(2.5, QUILPrefKeyDelayBetweenURLLoads);
    PreferenceController again;
    EXPECT_TRUE(control<QCheckBox>(again, "prefsRunTestsAtStartupCheckbox")->isChecked());
    EXPECT_EQ(control<QLineEdit>(again, "prefsDelayBetweenURLLoadsField")->text(), "2.5");
}

// A key that is no part of a number changes nothing: the field keeps what it showed and the
// stored value stays, so a slip never turns a time-out into 0.
TEST(PreferenceController, NumberFieldsAcceptOnlyNumbers)
{
    struct Case
    {
        const char* field;
        const char* typed;
        const char* shown;
        QString key;
        QVariant stored;
    };
    // Keys are accepted or refused one at a time. In "12 seconds" the space and the letters are
    // refused, leaving 12, and in "1,5" the comma is lost, leaving 15. With "abc" no key gets in,
    // so the selected 30 survives. A time-out may show a fraction but stores the whole part, 7 for
    // "7.9", and a negative number is accepted.
    const Case cases[] = {
        {"prefsIndividualURLTimeoutField", "25", "25", WKLPrefKeyURLLoadTimeout, qint64(25)},
        {"prefsIndividualURLTimeoutField", "abc", "30", WKLPrefKeyURLLoadTimeout, qint64(30)},
        {"prefsIndividualURLTimeoutField", "12 seconds", "12", WKLPrefKeyURLLoadTimeout,
         qint64(12)},
        {"prefsOverallURLTimeoutField", "x", "40", WKLPrefKeySourceOverallTimeout, qint64(40)},
        {"prefsOverallURLTimeoutField", "-5", "-5", WKLPrefKeySourceOverallTimeout, qint64(-5)},
        {"prefsOverallURLTimeoutField", "7.9", "7.9", WKLPrefKeySourceOverallTimeout, qint64(7)},
        {"prefsDelayBetweenURLLoadsField", "1.5", "1.5", QUILPrefKeyDelayBetweenURLLoads, 1.5},
        {"prefsDelayBetweenURLLoadsField", "x", "3.25", QUILPrefKeyDelayBetweenURLLoads, 3.25},
        {"prefsDelayBetweenURLLoadsField", "1,5", "15", QUILPrefKeyDelayBetweenURLLoads, 15.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " '" << c.typed << "'");
        PrivateDefaults defaults;
        // Three different starting numbers, so an unchanged field also shows that it was loaded
        // from its own key.
        defaults.defaults().setIntegerForKey(30, WKLPrefKeyURLLoadTimeout);
        defaults.defaults().setIntegerForKey(40, WKLPrefKeySourceOverallTimeout);
        defaults.defaults().setDoubleForKey(3.25, QUILPrefKeyDelayBetweenURLLoads);
        PreferenceController prefs;
        showPreferences(prefs);
        QLineEdit* field = control<QLineEdit>(prefs, c.field);
        prefs.window()->findChild<QTabWidget*>()->setCurrentWidget(field->parentWidget());
        // Typed over the selected text, as after a triple click.
        field->setFocus();
        // There is no Backspace here, unlike in typeInto: it would remove the old number, which
        // has to survive when the first key is refused.
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text().toStdString(), c.shown);
        const QVariant stored = defaults.defaults().objectForKey(c.key);
        // Delays are fractions and time-outs whole numbers, so each is compared in its own kind.
        // The comparison is of the value, not of the type it is stored as.
        if (c.stored.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.stored.toDouble());
        } else {
            EXPECT_EQ(stored.toLongLong(), c.stored.toLongLong());
        }
    }
}

TEST(PreferenceController, AClearedDelayShowsEmptyAtTheNextLoadAndUnknownSendersStoreNothing)
{
    PrivateDefaults defaults;
    defaults.defaults().setDoubleForKey(4.0, QUILPrefKeyDelayBetweenURLLoads);
    {
        // The inner scope destroys this controller and its window before the next one is built, so
        // the later one can know of the cleared field only through the store.
        PreferenceController prefs;
        showPreferences(prefs);
        QLineEdit* field = control<QLineEdit>(prefs, "prefsDelayBetweenURLLoadsField");
        // A whole delay is shown without a decimal part, 4.0 as "4".
        EXPECT_EQ(field->text(), "4");
        prefs.window()->findChild<QTabWidget*>()->setCurrentWidget(field->parentWidget());
        typeInto(field, QString());
    }
    PreferenceController next;
    EXPECT_EQ(control<QLineEdit>(next, "prefsDelayBetweenURLLoadsField")->text(), "");

    // Just the key names are compared below, which is enough to catch a value stored under a new
    // key.
    const QStringList before = defaults.defaults().storedKeys();
    ConsoleCapture console;
    QObject stranger;
    stranger.setObjectName(QStringLiteral("stranger"));
    // Called directly with an object that is none of the window's fields. The error must carry the
    // object's name so that the wrong connection can be found.
    next.handleTimeoutSecondsChanged(&stranger);
    EXPECT_TRUE(console.contains(QStringLiteral(
        "PreferenceController:handleTimeoutSecondsChanged:ERROR:UNKNOWN SENDER:stranger")));
    EXPECT_EQ(defaults.defaults().storedKeys(), before);
}

TEST(PreferenceController, DelimiterPopUpIsChosenByTagAndKeepsAnUnknownStoredDelimiter)
{
    struct Case
    {
        QString stored;
        int shownTag;
        bool warns;
    };
    // Tags 0, 1 and 2 stand for comma, tab and newline. The semicolon matches none of them: the
    // pop-up shows tag 2 and a warning is given, but the stored semicolon is kept.
    const Case cases[] = {
        {QStringLiteral(","), 0, false},
        {QStringLiteral("\t"), 1, false},
        {QStringLiteral("\n"), 2, false},
        {QStringLiteral(";"), 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        PrivateDefaults defaults;
        defaults.defaults().setObjectForKey(c.stored, QUILPrefKeyDefaultDelimiter);
        // Has to exist before the controller, because the warning is given while the stored value
        // is loaded.
        ConsoleCapture console;
        PreferenceController prefs;
        QComboBox* popUp = control<QComboBox>(prefs, "prefsDefaultDelimiterPopUp");
        EXPECT_EQ(popUp->currentData().toInt(), c.shownTag);
        EXPECT_EQ(
            console.contains(QStringLiteral(
                "PreferencesController:setDefaultDelimiterPopup:WARNING:Unknown Delimiter (")),
            c.warns);
        EXPECT_EQ(defaults.defaults().stringForKey(QUILPrefKeyDefaultDelimiter), c.stored);
    }

    PrivateDefaults defaults;
    PreferenceController prefs;
    QComboBox* popUp = control<QComboBox>(prefs, "prefsDefaultDelimiterPopUp");
    const QString expected[] = {QStringLiteral(","), QStringLiteral("\t"), QStringLiteral("\n")};
    for (int tag = 0; tag < 3; ++tag) {
        // Looked up by tag and not by position, so the order of the items can change without
        // affecting the stored delimiter.
        choose(popUp, popUp->findData(tag));
        EXPECT_EQ(defaults.defaults().stringForKey(QUILPrefKeyDefaultDelimiter), expected[tag]);
    }
}

TEST(PreferenceController, EncodingPopUpStoresThePlatformNumberAndLogsIt)
{
    // Indexed by the item's tag: tag 0 stores 10, tag 1 stores 4, tag 2 stores 1. The tag itself
    // must not reach the store.
    const int numbers[] = {10, 4, 1, 5, 9, 11, 12, 8, 3};
    PrivateDefaults defaults;
    PreferenceController prefs;
    QComboBox* popUp = control<QComboBox>(prefs, "prefsDefaultStringEncodingPopUp");
    // The registered ASCII shows as its item.
    EXPECT_EQ(popUp->currentData().toInt(), 2);
    for (int tag = 0; tag < 9; ++tag) {
        SCOPED_TRACE(tag);
        // A fresh capture in each round, so exactly one line is expected for each choice.
        LogCapture log;
        choose(popUp, popUp->findData(tag));
        EXPECT_EQ(defaults.defaults().integerForKey(WKLDefaultStringEncoding), numbers[tag]);
        const QList<LogCapture::Line> expected = {
            {2,
             QStringLiteral("Set Default String Encoding to ")
                 + StringEncodings::localizedName(quint32(numbers[tag]))}};
        EXPECT_EQ(log.prioritisedLines(), expected);
    }

    // A stored number the table lacks leaves the selection where it was.
    PrivateDefaults unknown;
    // 30 is not among the numbers above. The pop-up stays at tag 0 and an error is printed, while
    // the stored 30 remains until the user chooses something else.
    unknown.defaults().setIntegerForKey(30, WKLDefaultStringEncoding);
    ConsoleCapture console;
    PreferenceController other;
    EXPECT_EQ(control<QComboBox>(other, "prefsDefaultStringEncodingPopUp")->currentData().toInt(),
              0);
    EXPECT_TRUE(console.contains(QStringLiteral(
        "PreferenceController:setDefaultStringEncodingPopup:ERROR:Unknown Encoding:")));
    EXPECT_EQ(unknown.defaults().integerForKey(WKLDefaultStringEncoding), 30);
}

TEST(PreferenceController, BoxSizeAndIconSetRedrawTheDocumentsAndTheSliderStaysAboveOne)
{
    PrivateDefaults defaults;
    PreferenceController prefs;
    showPreferences(prefs);
    QSlider* slider = control<QSlider>(prefs, "prefsObjectIconSizeSlider");
    // Nothing has been stored yet, so this is the size used by default.
    EXPECT_EQ(slider->value(), 64);
    UpdateWindowCount updates;
    slider->setFocus();
    // One key press moves the slider by 1, from 64 to 65. The size is stored as a floating-point
    // number although the slider counts in whole steps.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(defaults.defaults().objectForKey(WKLPrefKeyObjectBoxSize), QVariant(65.0));
    EXPECT_EQ(updates.count, 1);
    EXPECT_EQ(updates.sender, &prefs);
    // The size is on disk at once: a fresh reader of the store sees it.
    UserDefaults reader(defaults.storePath());
    EXPECT_EQ(reader.doubleForKey(WKLPrefKeyObjectBoxSize), 65.0);

    // Home goes to the lower end of the range, which is 2, and the Left key after it cannot go
    // below that.
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(defaults.defaults().doubleForKey(WKLPrefKeyObjectBoxSize), 2.0);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(slider->value(), PreferenceController::MinimumBoxSize);

    // The slider keys posted requests of their own, so the count starts again for the icon set.
    updates.count = 0;
    QComboBox* iconSet = control<QComboBox>(prefs, "prefsObjectIconSetPopUp");
    choose(iconSet, 1);
    EXPECT_EQ(defaults.defaults().objectForKey(WKLPrefKeyObjectBoxIconSet).toLongLong(), 1);
    EXPECT_EQ(updates.count, 1);
}

TEST(PreferenceController, StatisticsCountCrashesAndStay64Bit)
{
    PrivateDefaults defaults;
    UserDefaults& d = defaults.defaults();
    d.setIntegerForKey(10, WKLNumberOfLaunches);
    // Crashes are the launches that never ended normally, less the one now running: 10 - 8 - 1 =
    // 1.
    d.setIntegerForKey(8, WKLNumberOfTerminates);
    d.setIntegerForKey(7, WKLPrefKeyExportFileLifetimeCount);
    // A counter that was never stored has to be reported as 0.
    d.removeObjectForKey(WKLPrefKeyGoogleQueriesLifetimeCount);
    // Too large for 32 bits, so a narrower integer anywhere on the way to the text would change
    // the number.
    d.setIntegerForKey(5'000'000'000LL, QUILPrefKeyBytesLoadedLifetimeCount);
    // The labels pass through the string table, as they do in the controller, so the test does not
    // depend on the language. They are filled in by a single arg call, which does not search
    // inserted labels for further place markers.
    const QString expected =
        StringTable::localizedString(QStringLiteral("Quillmere Application Information\n"))
        + QStringLiteral("%1: 10\n%2: 1\n%3: 7\n%4: 0\n%5: 5000000000\n")
              .arg(StringTable::localizedString(QStringLiteral("Number of Launches")),
                   StringTable::localizedString(QStringLiteral("Number of Crashes/Force Quits")),
                   StringTable::localizedString(QStringLiteral("Number of Files Exported")),
                   StringTable::localizedString(QStringLiteral("Number of Google Queries")),
                   StringTable::localizedString(QStringLiteral("Bytes Received")));
    EXPECT_EQ(PreferenceController::formatAppInfo(), expected);

    // Clicking the statistics tab fills the field; the button sends the text to the log.
    PreferenceController prefs;
    showPreferences(prefs);
    auto* tabs = prefs.window()->findChild<QTabWidget*>();
    QTabBar* bar = tabs->tabBar();
    // Found through the page's object name, so the tabs can be reordered without breaking the
    // test.
    const int appInfo =
        tabs->indexOf(prefs.window()->findChild<QWidget*>(QStringLiteral("AppInfo")));
    // A real click on the tab, because the field is filled in response to the user's switch.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(appInfo).center());
    EXPECT_EQ(tabs->currentIndex(), appInfo);
    EXPECT_EQ(control<QPlainTextEdit>(prefs, "prefsAppInfoTextField")->toPlainText(), expected);

    LogCapture log;
    QPushButton* toLog = control<QPushButton>(prefs, "prefsAppInfoToLogWindowButton");
    QTest::mouseClick(toLog, Qt::LeftButton);
    // The whole text goes out as one line of priority 4, which the log window still shows at its
    // Quiet level but drops at Error.
    const QList<LogCapture::Line> logged = {{4, expected}};
    EXPECT_EQ(log.prioritisedLines(), logged);
}

TEST(PreferenceController, SwitchingTabsStoresTheNumberBeingTyped)
{
    PrivateDefaults defaults;
    PreferenceController prefs;
    showPreferences(prefs);
    auto* tabs = prefs.window()->findChild<QTabWidget*>();
    QLineEdit* field = control<QLineEdit>(prefs, "prefsIndividualURLTimeoutField");
    tabs->setCurrentWidget(field->parentWidget());
    field->setFocus();
    field->selectAll();
    // No Return follows, so the number is still being edited when the tab is clicked. Leaving the
    // page has to store it, or the user's typing would be lost.
    QTest::keyClicks(field, QStringLiteral("77"));
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(defaults.defaults().integerForKey(WKLPrefKeyURLLoadTimeout), 77);
}

TEST(PreferenceController, LoadedBytesAddUpWithoutAWindow)
{
    PrivateDefaults defaults;
    // This is 647 below the largest signed 32-bit number, 2147483647. Adding 1000 gives 2147484000
    // and passes it, so a 32-bit sum would go wrong at the first call.
    const qint64 start = 2'147'483'000LL;
    defaults.defaults().setIntegerForKey(start, QUILPrefKeyBytesLoadedLifetimeCount);
    // Called on the class with no controller built, and each call adds to the stored total, so two
    // calls give 3500 more.
    PreferenceController::updateLifetimeBytesLoaded(1000);
    PreferenceController::updateLifetimeBytesLoaded(2500);
    EXPECT_EQ(defaults.defaults().integerForKey(QUILPrefKeyBytesLoadedLifetimeCount), start + 3500);

    // With no stored total, counting starts from 0.
    defaults.defaults().removeObjectForKey(QUILPrefKeyBytesLoadedLifetimeCount);
    PreferenceController::updateLifetimeBytesLoaded(12);
    EXPECT_EQ(defaults.defaults().integerForKey(QUILPrefKeyBytesLoadedLifetimeCount), 12);
}

TEST(PreferenceController, LogFolderIsChosenAbbreviatedAndShown)
{
    struct Case
    {
        QString chosen; // null: cancelled
        QString stored; // null: unchanged
    };
    const QString home = QDir::homePath();
    // The home folder is shortened to a tilde and the path ends in exactly one slash, whether or
    // not the chooser gave one. A path outside the home folder just gains the slash.
    const Case cases[] = {
        {home + QStringLiteral("/Logs"), QStringLiteral("~/Logs/")},
        {home + QStringLiteral("/Logs/"), QStringLiteral("~/Logs/")},
        {QStringLiteral("/var/tmp/quill"), QStringLiteral("/var/tmp/quill/")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        PrivateDefaults defaults;
        defaults.defaults().setObjectForKey(QStringLiteral("~/before/"), QUILPrefKeyLogFilePath);
        // Set up before the button is clicked, so that the click is answered with the prepared
        // folder and no real dialog waits for the user.
        FakeFileChooser chooser;
        chooser.folderPath = c.chosen;
        PreferenceController prefs;
        showPreferences(prefs);
        QPushButton* button = control<QPushButton>(prefs, "prefsSetLogFileLocationButton");
        prefs.window()->findChild<QTabWidget*>()->setCurrentWidget(button->parentWidget());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(chooser.asked.size(), 1);
        // The chooser must belong to the preferences window.
        EXPECT_EQ(chooser.lastWindow, prefs.window());
        // Cancelling leaves both the stored path and the field at the old value.
        const QString expected = c.stored.isNull() ? QStringLiteral("~/before/") : c.stored;
        EXPECT_EQ(defaults.defaults().stringForKey(QUILPrefKeyLogFilePath), expected);
        EXPECT_EQ(control<QLineEdit>(prefs, "prefsLogFileLocationField")->text(), expected);
    }
}

TEST(PreferenceController, ResetAsksTheApplicationAndClosingWritesTheDefaults)
{
    PrivateDefaults defaults;
    defaults.defaults().setObjectForKey(QStringLiteral("NO"), WKLPrefKeyShowHintsAtStartup);
    PreferenceController prefs;
    showPreferences(prefs);
    QObject* sender = nullptr;
    int resets = 0;
    // The callback writes to sender and resets by reference, so both are declared before the
    // observer and outlive it.
    ObserverHandle observer(NotificationCenter::defaultCenter(),
                            NotificationCenter::defaultCenter().addObserver(
                                WCKPrefsResetFactoryDefaults, [&](const Notification& note) {
                                    ++resets;
                                    sender = note.objectPointer();
                                }));
    // The reset cannot be undone: it asks first, and Return (the default) keeps everything.
    FakeAlerts alerts;
    // Cancel comes first and Reset second: two questions are asked but a single request is posted,
    // which shows that the cancelled one sent nothing.
    for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Reset}) {
        alerts.answer = answer;
        QTest::mouseClick(control<QPushButton>(prefs, "prefsResetFactoryDefaultsButton"),
                          Qt::LeftButton);
    }
    ASSERT_EQ(alerts.asked.size(), 2);
    EXPECT_EQ(alerts.lastWindow, prefs.window());
    EXPECT_EQ(alerts.lastButtons, QMessageBox::Reset | QMessageBox::Cancel);
    EXPECT_EQ(alerts.lastDefault, QMessageBox::Cancel);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(sender, &prefs);

    ConsoleCapture console;
    // The handler leaves one trace line on the console and nothing else there.
    prefs.doHandlePrefsButton();
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral("PreferenceController:doHandlePrefsButton")});

    QCheckBox* hints = control<QCheckBox>(prefs, "prefsShowHintsAtStartupCheckbox");
    QTest::mouseClick(hints, Qt::LeftButton, {}, QPoint(4, hints->height() / 2));
    // Closing hides the window while the controller lives on, and the changed default has to be on
    // disk by then. A separate reader opened on the store's path shows this, as it does not share
    // the values held in memory.
    prefs.window()->close();
    EXPECT_FALSE(prefs.window()->isVisible());
    UserDefaults reader(defaults.storePath());
    EXPECT_EQ(reader.objectForKey(WKLPrefKeyShowHintsAtStartup), QVariant(QStringLiteral("YES")));
}

} // namespace
