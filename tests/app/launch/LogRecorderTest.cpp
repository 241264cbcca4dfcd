#include "app/launch/LogRecorder.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
         {"DEBUG: trace", "INFO: step", "ERROR: failed"}},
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
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("trace"), 0);
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("step"), 2);
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("failed"), 5);
        const QString file = LogRecorder::logFilePath();
        EXPECT_EQ(file, folder.filePath(QStringLiteral("Quillmere.log")));
        if (!c.logFile) {
            EXPECT_EQ(console.lines(), c.echoed);
            EXPECT_EQ(log.theLog(), QStringLiteral("INFO: step\rERROR: failed\r"));
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        const QString created =
            QStringLiteral("INFO: Log Controller:Append Log Message:Created new log file at path ")
            + file;
        EXPECT_EQ(console.lines(),
                  QStringList({"DEBUG: trace", "INFO: step", created, "ERROR: failed"}));
        EXPECT_EQ(readAll(file), ("INFO: step\n" + created + "\nERROR: failed\n").toUtf8());
    }
}

} // namespace
