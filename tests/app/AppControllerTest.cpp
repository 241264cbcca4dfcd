/*
 * Exercises an AppController through its contacts with the rest of the program: the shared message
 * relay, documents, a factory reset and the set-up of default settings. Others find the controller
 * without being handed it, so the first two tests vary its lifetime: alive it answers, destroyed
 * it must be forgotten. The reset tests change settings in a private store, trigger the reset by
 * notification or by button, and relaunch the store to see that the result lasts.
 */
#include "app/desktop/AppController.h"
#include "app/desktop/ShellWindows.h"
#include "app/desktop/windows/PreferenceController.h"
#include "document/MyDocument.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AppController, AnswersTheRelayWithItself)
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    // The sender is shared by the whole process, so an answer left by an earlier controller is
    // cleared first.
    sender->setSavedDocUpdateNoteObj(nullptr);
    {
        AppController controller;
        sender->sendDocUpdateNote();
        EXPECT_EQ(sender->savedDocUpdateNoteObj(), &controller);
        AppControllerServices* services = sender->appController();
        // The cast yields the address of the base part, which may differ from that of the whole
        // object. The test stops here on a mismatch because services is dereferenced next.
        ASSERT_EQ(services, static_cast<AppControllerServices*>(&controller));
        // No load handler has been called, so a new controller has to answer with empty lists and
        // a null plug-in.
        EXPECT_EQ(services->pluginWithName("QUILPostgresPlugin"), nullptr);
        EXPECT_TRUE(services->plugins().isEmpty());
        EXPECT_TRUE(services->userAgents().isEmpty());
        EXPECT_TRUE(services->listOfTagsToRemove().isEmpty());
        EXPECT_FALSE(services->mysqlClientAvailable());
    }
    // A controller that is gone stops answering and is not handed out.
    sender->sendDocUpdateNote();
    EXPECT_EQ(sender->appController(), nullptr);
}

// Tests and plug-ins keep documents past the controller that answered them: such a document
// forgets the controller, and a later window update does not reach it.
TEST(AppController, ADocumentThatOutlivesTheControllerForgetsIt)
{
    // Held by pointer so that it can be destroyed before the document; as plain locals the
    // document would go first.
    auto controller = std::make_unique<AppController>();
    MyDocument document;
    EXPECT_EQ(document.docAppController(), controller.get());
    controller.reset();
    EXPECT_EQ(document.docAppController(), nullptr);
    // No expectation follows: a call into the destroyed controller would be undefined behaviour,
    // so getting past this line is the check.
    NotificationCenter::defaultCenter().post(WCKDocDoUpdateWindow);
}

TEST(AppController, FactoryResetRemovesTheStoredPreferencesForGood)
{
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));
    PrivateDefaults store;
    UserDefaults& stored = store.defaults();
    // The stored values differ from the registered ones, "NO" against "YES" and 90 against 64, so
    // a reset that did nothing would show.
    stored.setObjectForKey(QStringLiteral("NO"), QUILPrefKeyShouldUseSound);
    stored.setDoubleForKey(90.0, WKLPrefKeyObjectBoxSize);
    stored.setIntegerForKey(7, WKLNumberOfLaunches);
    const QVariantMap presets{{QStringLiteral("Source-1"),
                               QVariantMap{{QStringLiteral("type"), QStringLiteral("Source")}}}};
    stored.setObjectForKey(presets, WKLPrefKeyToolbarPresets);
    stored.setObjectForKey(QStringLiteral("YES"), WKLPrefKeyInlineErrorMessages);
    AppController controller;
    // Made after the controller, so that the single expected line is the one from the reset.
    LogCapture log;
    NotificationCenter::defaultCenter().post(WCKPrefsResetFactoryDefaults);

    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().priority, 4);
    EXPECT_EQ(log.lines().first().text, StringTable::localizedString("LogQuietResetDefaults"));
    // If the lookup returned the bare key, both sides of the comparison above would still agree;
    // this rules that out.
    EXPECT_NE(log.lines().first().text, "LogQuietResetDefaults");

    // The registered values apply at once and after a restart; counters are no preferences.
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        // Nothing is stored any more, yet the next line reads "YES": the value now comes from the
        // registered defaults.
        EXPECT_FALSE(d.hasStoredValue(QUILPrefKeyShouldUseSound));
        EXPECT_EQ(d.stringForKey(QUILPrefKeyShouldUseSound), "YES");
        EXPECT_EQ(d.objectForKey(WKLPrefKeyObjectBoxSize), QVariant(64.0));
        EXPECT_EQ(d.integerForKey(WKLNumberOfLaunches), 7);
        // The presets are the user's work and their toolbar buttons keep them.
        EXPECT_EQ(d.objectForKey(WKLPrefKeyToolbarPresets), QVariant(presets));
        EXPECT_FALSE(d.hasStoredValue(WKLPrefKeyInlineErrorMessages));
        store.relaunch();
    }
    StringTable::setResourceDirectory(QString());
}

// What each control of the Preferences window shows, by control name.
QMap<QString, QVariant> controlValues(QWidget* window)
{
    QMap<QString, QVariant> values;
    for (const QCheckBox* box : window->findChildren<QCheckBox*>())
        values.insert(box->objectName(), box->isChecked());
    for (const QLineEdit* field : window->findChildren<QLineEdit*>())
        values.insert(field->objectName(), field->text());
    for (const QComboBox* popUp : window->findChildren<QComboBox*>())
        values.insert(popUp->objectName(), popUp->currentIndex());
    for (const QSlider* slider : window->findChildren<QSlider*>())
        values.insert(slider->objectName(), slider->value());
    return values;
}

// Comparing the names first makes a missing or extra control fail too. Values are compared as
// text, and a failure prints the name of the control.
void expectShows(QWidget* window, const QMap<QString, QVariant>& expected)
{
    const QMap<QString, QVariant> shown = controlValues(window);
    EXPECT_EQ(shown.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(shown.value(it.key()).toString(), it.value().toString())
            << it.key().toStdString();
}

TEST(AppController, FactoryResetBringsEveryPreferenceControlBackToItsFirstValue)
{
    PrivateDefaults store;
    AppController controller;
    PreferenceController* prefs = controller.shellWindows().preferenceController();
    ASSERT_NE(prefs, nullptr);
    prefs->showWindow();
    QWidget* window = prefs->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Taken before anything is touched; both comparisons after the reset refer to it.
    const QMap<QString, QVariant> first = controlValues(window);

    // The user changes every control the way the window offers.
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        box->click();
    QSlider* slider = window->findChild<QSlider*>(QStringLiteral("prefsObjectIconSizeSlider"));
    slider->setValue(slider->minimum());
    for (QComboBox* popUp : window->findChildren<QComboBox*>()) {
        // Wraps at the end: index 2 of 3 entries becomes 3 % 3 = 0.
        const int other = (popUp->currentIndex() + 1) % popUp->count();
        popUp->setCurrentIndex(other);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // it is sent by hand. The same holds for editingFinished() after setText() below.
        Q_EMIT popUp->activated(other);
    }
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->isReadOnly())
            continue;
        field->setText(QStringLiteral("42"));
        Q_EMIT field->editingFinished();
    }
    const QMap<QString, QVariant> changed = controlValues(window);
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        // Apart from the log file location, each control must now differ from its first value;
        // otherwise the comparison after the reset would prove nothing for it.
        if (it.key() != QStringLiteral("prefsLogFileLocationField")) {
            EXPECT_NE(changed.value(it.key()), it.value()) << it.key().toStdString();
        }
    }

    FakeAlerts alerts;
    // The answer has to be set before the click, which raises the question.
    alerts.answer = QMessageBox::Reset;
    window->findChild<QPushButton*>(QStringLiteral("prefsResetFactoryDefaultsButton"))->click();
    ASSERT_EQ(alerts.asked.size(), 1);
    // The window that is already open must follow the reset, without being closed or rebuilt by
    // the test.
    expectShows(window, first);
    // A window made after the next launch shows the same.
    store.relaunch();
    PreferenceController again;
    again.showWindow();
    expectShows(again.window(), first);
}

TEST(AppController, SetupPutsThePreviewFileInTheSupportFolder)
{
    PrivateDefaults store(false);
    AppController::handleSetupApplicationDefaults();
    const QString support = AppController::getAppSupportPath();
    // With an empty path the checks below could not tell a support folder from the root.
    ASSERT_FALSE(support.isEmpty());
    EXPECT_TRUE(support.endsWith("/Quillmere"));
    // The stored path is checked, for instance ".../Quillmere/QuillmereTemp.html"; the test does
    // not open the file.
    EXPECT_EQ(store.defaults().stringForKey(WKLPrefKeyPreviewTmpFilePath),
              support + "/QuillmereTemp.html");
}

} // namespace
