#include "app/launch/LogRecorder.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A command-line run has no window: the recorder alone echoes what the run asks for and
// files every shown line when the defaults ask for a log file.
TEST(LogRecorder, WithoutAWindowLinesReachStandardErrorAndTheLogFile)
{
    const struct
    {
        const char* name;
        LogRecorder::ConsoleEcho echo;
        bool logFile;
        QStringList echoed;
    } cases[] = {
        {"errors, no log file", LogRecorder::ConsoleEcho::Errors, false, {"ERROR: failed"}},
        {"everything, a log file",
         LogRecorder::ConsoleEcho::Everything,
         true,
         {"DEBUG: trace", "INFO: step", "QUIET: said", "ERROR: failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDefaults store;
        TempDir folder;
        store.defaults().setObjectForKey(folder.path(), QUILPrefKeyLogFilePath);
        store.defaults().setObjectForKey(c.logFile ? QStringLiteral("YES") : QStringLiteral("NO"),
                                         QUILPrefKeyShouldLogToFile);
        LogRecorder log;
        log.setConsoleEcho(c.echo);
        ConsoleCapture console;
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("trace"), LogPriority::Debug);
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("step"), LogPriority::Info);
        // The priority next below an error's is no error.
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("said"), LogPriority::Quiet);
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("failed"), LogPriority::Error);
        const QString file = LogRecorder::logFilePath();
        EXPECT_EQ(file, folder.filePath(QStringLiteral("Quillmere.log")));
        if (!c.logFile) {
            EXPECT_EQ(console.lines(), c.echoed);
            EXPECT_EQ(log.theLog(), QStringLiteral("INFO: step\rQUIET: said\rERROR: failed\r"));
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        const QString created =
            QStringLiteral("INFO: Log Controller:Append Log Message:Created new log file at path ")
            + file;
        EXPECT_EQ(
            console.lines(),
            QStringList({"DEBUG: trace", "INFO: step", created, "QUIET: said", "ERROR: failed"}));
        EXPECT_EQ(readAll(file),
                  ("INFO: step\n" + created + "\nQUIET: said\nERROR: failed\n").toUtf8());
    }
}

// A recorder whose defaults ask for a log file in a folder of its own.
class LogRecorderToFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store.defaults().setObjectForKey(m_folder.path(), QUILPrefKeyLogFilePath);
        m_store.defaults().setObjectForKey(QStringLiteral("YES"), QUILPrefKeyShouldLogToFile);
    }

    PrivateDefaults m_store;
    TempDir m_folder;
    LogRecorder m_log;
    ConsoleCapture m_console;
};

// Lines may show what the user typed: the file is the user's alone, and a file removed while
// it is kept open is made again by the next line.
TEST_F(LogRecorderToFile, TheLogFileIsMadeForTheUserAloneAndMadeAgainWhenRemoved)
{
    const QString file = LogRecorder::logFilePath();
    const QString created =
        QStringLiteral("INFO: Log Controller:Append Log Message:Created new log file at path ")
        + file + QStringLiteral("\n");
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("first"), LogPriority::Minimum);
    struct stat status;
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("second"), LogPriority::Minimum);
    EXPECT_EQ(readAll(file), "MIN: first\n" + created.toUtf8() + "MIN: second\n");
    ASSERT_TRUE(QFile::remove(file));
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("third"), LogPriority::Minimum);
    EXPECT_EQ(readAll(file), "MIN: third\n" + created.toUtf8());
}

// A URL's password reaches neither the window, nor the file, nor standard error.
TEST_F(LogRecorderToFile, NoURLPasswordIsKept)
{
    m_log.setConsoleEcho(LogRecorder::ConsoleEcho::Everything);
    LogMessageSender::sendLogMessageWithPriority(
        QStringLiteral("Src:A URL failed to load:http://bob:secret@127.0.0.1:1/a Reason:x"),
        LogPriority::Error);
    Console::log("Loader", "load", Console::Error, QStringLiteral("ftp://amy:hidden@host/"));
    const QString kept = QString::fromUtf8(readAll(LogRecorder::logFilePath())) + m_log.theLog()
        + m_console.lines().join(QStringLiteral("\n"));
    EXPECT_TRUE(kept.contains(QStringLiteral("http://bob@127.0.0.1:1/a"))) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("ftp://amy@host/"))) << kept.toStdString();
    EXPECT_FALSE(kept.contains(QStringLiteral("secret"))) << kept.toStdString();
    EXPECT_FALSE(kept.contains(QStringLiteral("hidden"))) << kept.toStdString();
}

// A path or page holding a direction override would reverse the rest of its line wherever the
// line is shown, and a server's CR LF or ESC would write a line of its own or drive the
// terminal; each such character shows as its escape instead, in the window's buffer, on
// standard error and in the log file.
TEST_F(LogRecorderToFile, ControlsInALineAreShownEscaped)
{
    const struct
    {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"override in a path", QStringLiteral("Opened /tmp/a\u202Etxt.quill"),
         QStringLiteral("ERROR: Opened /tmp/a\\u202Etxt.quill")},
        {"isolates and marks", QStringLiteral("x\u2066y\u2069z\u200F\u061C"),
         QStringLiteral("ERROR: x\\u2066y\\u2069z\\u200F\\u061C")},
        {"other text kept", QStringLiteral("caf\u00E9 \u05D0 \\u202E\tend"),
         QStringLiteral("ERROR: caf\u00E9 \u05D0 \\u202E\tend")},
        {"a forged line", QStringLiteral("SOAP Fault:x\r\nERROR: forged line\nCompleted"),
         QStringLiteral("ERROR: SOAP Fault:x\\u000D\\u000AERROR: forged line\\u000ACompleted")},
        {"terminal escapes", QStringLiteral("ERROR 1045: \x1B]0;owned\x07\x1B[2J\x00\x7F"),
         QStringLiteral("ERROR: ERROR 1045: \\u001B]0;owned\\u0007\\u001B[2J\\u0000\x7F")},
        {"C1 controls", QStringLiteral("a\u009B2J\u0085b\u00A0c"),
         QStringLiteral("ERROR: a\\u009B2J\\u0085b\u00A0c")},
        {"spacing around the text", QStringLiteral("\n\nHINT\rtext\n\n"),
         QStringLiteral("\n\nERROR: HINT\\u000Dtext\n\n")},
    };
    m_log.setConsoleEcho(LogRecorder::ConsoleEcho::Everything);
    m_store.defaults().setIntegerForKey(StringEncodings::UTF8, WKLDefaultStringEncoding);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        m_console.clear();
        LogMessageSender::sendLogMessageWithPriority(c.text, LogPriority::Error);
        EXPECT_TRUE(m_log.theLog().contains(c.shown + QChar(13))) << m_log.theLog().toStdString();
        EXPECT_TRUE(m_console.lines().contains(c.shown));
        const QString file = QString::fromUtf8(readAll(LogRecorder::logFilePath()));
        EXPECT_TRUE(file.contains(c.shown + QChar(10))) << file.toStdString();
    }
}

} // namespace
