// The scripting service of the real program on a private X server and a private session
// bus, called with gdbus from a shell as a user's script would.
#include "tests/app/xvfb/XvfbSession.h"

#include "document/DocumentFile.h"
#include "document/MyDocument.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kExecutable = QStringLiteral(QUILL_BINARY_DIR "/bin/Quillmere");

class ScriptingOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isRunning())
            GTEST_SKIP() << "no X server: " << m_x.error().toStdString();
        DocumentFile::registerBoxClasses();
        m_store = m_home.filePath(QStringLiteral(".config/Quillmere/Quillmere.defaults"));
        withStore([](UserDefaults& defaults) {
            defaults.setObjectForKey(QStringLiteral("NO"), WKLPrefKeyShowLogWindowAtStartup);
            defaults.setObjectForKey(QStringLiteral("NO"), QUILPrefKeyShouldUseSound);
        });
        // A document whose run touches nothing outside: one disabled source.
        m_document = m_home.filePath(QStringLiteral("documents/scripted run.quill"));
        QDir().mkpath(QFileInfo(m_document).absolutePath());
        MyDocument document;
        const BoxPtr source = document.doAddBoxFromSettings(
            {{"type", WCKObjTypeKeySource}, {"subtype", "URL List"}, {"title", "quiet"}});
        ASSERT_TRUE(source);
        source->setIsEnabled(false);
        ASSERT_TRUE(document.writeToFile(m_document));

        // The private session bus of this test alone.
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments({"--session", "--nofork", "--print-address=1"});
        m_bus.start();
        ASSERT_TRUE(m_bus.waitForStarted(10000));
        QDeadlineTimer deadline(10000);
        while (m_address.isEmpty() && !deadline.hasExpired() && m_bus.waitForReadyRead(500))
            m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
    }
    void TearDown() override
    {
        for (QProcess* process : {&m_app, &m_bus}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void withStore(const std::function<void(UserDefaults&)>& use) const
    {
        const QString previous = UserDefaults::privateStorePath();
        UserDefaults::setPrivateStorePath(m_store);
        use(UserDefaults::standardUserDefaults());
        UserDefaults::standardUserDefaults().synchronize();
        UserDefaults::setPrivateStorePath(previous);
    }
    QString soundSetting() const
    {
        QString value;
        withStore([&value](UserDefaults& defaults) {
            value = defaults.stringForKey(QUILPrefKeyShouldUseSound);
        });
        return value;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = m_x.programEnvironment(m_home.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return env;
    }

    // A shell command line, as a script would run it; answers its output.
    QString shell(const QString& command) const
    {
        QProcess sh;
        sh.setProcessEnvironment(environment());
        sh.start(QStringLiteral("sh"), {"-c", command});
        if (!sh.waitForFinished(30000))
            return QStringLiteral("(timed out)");
        return QString::fromUtf8(sh.readAllStandardOutput()).trimmed();
    }
    static QString gdbusCall(const QString& method, const QString& argument = {})
    {
        QString line =
            QStringLiteral(
                "gdbus call --session --dest org.quillmere.Quillmere --object-path /Application "
                "--method org.quillmere.Quillmere.")
            + method;
        if (!argument.isNull())
            line += QStringLiteral(" \"$QUILL_DOCUMENT\"");
        return line;
    }

    // The service is up once the program waits for events.
    void waitForService() const
    {
        QDeadlineTimer deadline(30000);
        while (!shell(QStringLiteral("gdbus introspect --session --dest org.quillmere.Quillmere "
                                     "--object-path /Application"))
                    .contains(QStringLiteral("RunDocument"))
               && !deadline.hasExpired())
            QThread::msleep(200);
    }
    // Another launch of the program, as a file manager or a shell starts it in the folder.
    int launchAgain(const QStringList& arguments) const
    {
        QProcess again;
        again.setProcessEnvironment(environment());
        again.setProcessChannelMode(QProcess::ForwardedChannels);
        again.setWorkingDirectory(QFileInfo(m_document).absolutePath());
        again.start(kExecutable, arguments);
        if (!again.waitForFinished(30000)) {
            again.kill();
            again.waitForFinished(5000);
            return -1;
        }
        return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
    }

    XvfbSession m_x;
    TempDir m_home;
    QString m_store;
    QString m_document;
    QString m_address;
    QProcess m_bus;
    QProcess m_app;
};

TEST_F(ScriptingOnXvfb, GdbusTogglesTheSoundAndRunsTheOpenDocument)
{
    m_app.setProcessEnvironment(environment());
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(kExecutable, {m_document});
    ASSERT_TRUE(m_app.waitForStarted(20000));
    const QStringList windows = m_x.waitForWindows(QStringLiteral("scripted run QUIL DOC"), 60000);
    ASSERT_EQ(windows.size(), 1);
    waitForService();

    EXPECT_EQ(shell(gdbusCall(QStringLiteral("ToggleSound"))), "()");
    EXPECT_EQ(soundSetting(), "YES");
    EXPECT_EQ(shell(gdbusCall(QStringLiteral("ToggleSound"))), "()");
    EXPECT_EQ(soundSetting(), "NO");

    // A path with a space, passed as one argument; after a run the document has changes.
    EXPECT_EQ(shell(QStringLiteral("export QUILL_DOCUMENT='%1'; %2")
                        .arg(m_document, gdbusCall("RunDocument", m_document))),
              "(true,)");
    QDeadlineTimer modified(30000);
    while (m_x.visibleWindows(QStringLiteral("scripted run QUIL DOC\\*")).isEmpty()
           && !modified.hasExpired())
        QThread::msleep(200);
    EXPECT_EQ(m_x.visibleWindows(QStringLiteral("scripted run QUIL DOC\\*")).size(), 1);

    const QString other = m_home.filePath(QStringLiteral("not open.quill"));
    EXPECT_EQ(shell(QStringLiteral("export QUILL_DOCUMENT='%1'; %2")
                        .arg(other, gdbusCall("EmptyResults", other))),
              "(false,)");
}

// A second launch while the program runs hands its document (and search term) to the
// running instance and ends at once: one program, one window per document.
TEST_F(ScriptingOnXvfb, ASecondLaunchOpensItsDocumentInTheRunningInstance)
{
    const QString second = QFileInfo(m_document).absolutePath() + "/second doc.quill";
    ASSERT_TRUE(QFile::copy(m_document, second));
    m_app.setProcessEnvironment(environment());
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(kExecutable, {m_document});
    ASSERT_TRUE(m_app.waitForStarted(20000));
    ASSERT_EQ(m_x.waitForWindows(QStringLiteral("scripted run QUIL DOC"), 60000).size(), 1);
    waitForService();

    // A name relative to the launch's folder, as a shell passes it.
    EXPECT_EQ(launchAgain({QStringLiteral("second doc.quill")}), 0);
    const QStringList opened = m_x.waitForWindows(QStringLiteral("second doc QUIL DOC"), 30000);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(m_x.programWindows(m_app).contains(opened.first()));

    // The open document is searched where it is; no second window appears.
    EXPECT_EQ(launchAgain({QStringLiteral("--search"), QStringLiteral("quiet"), m_document}), 0);
    EXPECT_EQ(m_x.visibleWindows(QStringLiteral("scripted run QUIL DOC")).size(), 1);
    EXPECT_EQ(m_x.visibleWindows(QStringLiteral("second doc QUIL DOC")).size(), 1);
    EXPECT_EQ(m_app.state(), QProcess::Running);
}

} // namespace
