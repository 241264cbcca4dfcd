/*
 * Runs the edit sheet for an export box from opening to OK and checks what ends up in the box, in
 * the keychain and on the undo stack. The fixture puts an in-memory store behind Locksmith, so
 * passwords stay inside the test. The tests give the box its subtype and values first, then call
 * open(), because the controls show what the box held at that moment, and then edit and confirm.
 */
#include "document/undo/DocumentUndo.h"
#include "engine/exports/BoxExportObject.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"

#include "tests/support/FakeAppController.h"
#include "tests/support/widgets/RealEditSheet.h"

#include <QLineEdit>
#include <QPointer>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

constexpr int exportColumn = 3;

// A database plug-in whose settings view the sheet shows for a Postgres export.
class ViewPlugin : public QObject, public QUILPlugin_Protocol
{
    Q_OBJECT
    Q_INTERFACES(QUILPlugin_Protocol)
public:
    QVariant doPlugin(const QVariantMap&) override { return {}; }
    QObject* contentViewForType(const QString& type) override
    {
        return type == "Export" ? view.data() : nullptr;
    }
    QVariantMap settings() const override { return edited; }
    void configureWithSettings(const QVariantMap&) override { }

    // The widget starts without a parent. A QPointer becomes null when its widget is destroyed,
    // which is how the test can tell that the view outlived its stay in the sheet.
    QPointer<QWidget> view = new QWidget;
    QVariantMap edited;
};

class ExportSheetTest : public ::testing::Test
{
protected:
    // Runs after the members are built, and the destructor body runs before they are destroyed, so
    // Locksmith does not keep a pointer to a dead store.
    ExportSheetTest() { Locksmith::setSecretStore(&keychain); }
    ~ExportSheetTest() override { Locksmith::setSecretStore(nullptr); }

    void open() { bench.open(); }
    QLineEdit* field(const char* name) { return bench.control<QLineEdit>(name); }

    InMemorySecretStore keychain;
    RealEditSheet<BoxExportObject> bench{exportColumn};
    // The references point into bench, so bench must stay declared above them.
    MyDocument& doc = bench.doc;
    WKLEditWindowController& sheet = bench.sheet;
    std::shared_ptr<BoxExportObject>& box = bench.box;
};

TEST_F(ExportSheetTest, AChangedUserAndPasswordReachTheKeychainAtOK)
{
    ASSERT_TRUE(box);
    box->setSubtype(WCKExportObjTypeKeyMySQL);
    box->setExportMySQLHost("db.internal");
    box->setExportMySQLUser("ann");
    box->setExportMySQLPassword("old");
    open();
    EXPECT_EQ(field("WKLEditExportMySQLPasswordField")->text(), "old");
    field("WKLEditExportMySQLUserField")->setText("bob");
    field("WKLEditExportMySQLPasswordField")->setText("new");
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->exportMySQLUser(), "bob");
    EXPECT_EQ(box->exportMySQLPassword(), "new");
    // Changing the user from ann to bob leaves the item stored under ann with its old password.
    EXPECT_EQ(Locksmith::getGenericPasswordForServerAccount(
                  "MySQL", Locksmith::serverAccount("ann", "db.internal", "")),
              "old");
}

TEST_F(ExportSheetTest, ThePostgresViewIsShownAndItsSettingsApplied)
{
    FakeAppController controller(FakeAppController::ThroughRelay);
    ViewPlugin plugin;
    controller.addPlugin(QUILPostgresPluginClassName, &plugin);
    box->setSubtype(QUILExportObjTypeKeyPostgres);
    box->setExportPostgresSettings({{"user", "pg"}, {"table", "old"}});
    open();
    EXPECT_TRUE(sheet.window()->isAncestorOf(plugin.view));
    // Changed after open(), so "rows" can reach the box only if OK asks the plug-in for its
    // settings.
    plugin.edited = {{"user", "pg"}, {"table", "rows"}};
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->exportPostgresSettings().value("table"), "rows");
    EXPECT_EQ(documentUndoStack(&doc)->count(), 1);
    // The view stays the plug-in's.
    ASSERT_TRUE(plugin.view);
    EXPECT_FALSE(sheet.window()->isAncestorOf(plugin.view));
    // No parent owns the view by now, so the test has to delete it.
    delete plugin.view;
}

} // namespace

#include "ExportSheetTest.moc"
