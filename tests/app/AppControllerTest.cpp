#include "app/desktop/AppController.h"
#include "document/MyDocument.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AppController, AnswersTheRelayWithItself)
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    sender->setSavedDocUpdateNoteObj(nullptr);
    {
        AppController controller;
        sender->sendDocUpdateNote();
        EXPECT_EQ(sender->savedDocUpdateNoteObj(), &controller);
        AppControllerServices* services = sender->appController();
        ASSERT_EQ(services, static_cast<AppControllerServices*>(&controller));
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
    auto controller = std::make_unique<AppController>();
    MyDocument document;
    EXPECT_EQ(document.docAppController(), controller.get());
    controller.reset();
    EXPECT_EQ(document.docAppController(), nullptr);
    NotificationCenter::defaultCenter().post(WCKDocDoUpdateWindow);
}

TEST(AppController, FactoryResetRemovesTheStoredPreferencesForGood)
{
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));
    PrivateDefaults store;
    UserDefaults& stored = store.defaults();
    stored.setObjectForKey(QStringLiteral("NO"), QUILPrefKeyShouldUseSound);
    stored.setDoubleForKey(90.0, WKLPrefKeyObjectBoxSize);
    stored.setIntegerForKey(7, WKLNumberOfLaunches);
    AppController controller;
    LogCapture log;
    NotificationCenter::defaultCenter().post(WCKPrefsResetFactoryDefaults);

    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().priority, 4);
    EXPECT_EQ(log.lines().first().text, StringTable::localizedString("LogQuietResetDefaults"));
    EXPECT_NE(log.lines().first().text, "LogQuietResetDefaults");

    // The registered values apply at once and after a restart; counters are no preferences.
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        EXPECT_FALSE(d.hasStoredValue(QUILPrefKeyShouldUseSound));
        EXPECT_EQ(d.stringForKey(QUILPrefKeyShouldUseSound), "YES");
        EXPECT_EQ(d.objectForKey(WKLPrefKeyObjectBoxSize), QVariant(64.0));
        EXPECT_EQ(d.integerForKey(WKLNumberOfLaunches), 7);
        store.relaunch();
    }
    StringTable::setResourceDirectory(QString());
}

TEST(AppController, SetupPutsThePreviewFileInTheSupportFolder)
{
    PrivateDefaults store(false);
    AppController::handleSetupApplicationDefaults();
    const QString support = AppController::getAppSupportPath();
    ASSERT_FALSE(support.isEmpty());
    EXPECT_TRUE(support.endsWith("/Quillmere"));
    EXPECT_EQ(store.defaults().stringForKey(WKLPrefKeyPreviewTmpFilePath),
              support + "/QuillmereTemp.html");
}

} // namespace
