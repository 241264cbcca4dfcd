/*
 * Builds the list of start-up test groups and runs them in order, turning their outcomes into
 * status lines, console text and log entries. A suite hands back its own line or throws, and run
 * catches the exception around the whole group, so the suites after a failing one are skipped
 * while the next group still starts. If the third suite of the first group throws, two lines have
 * already been shown, the six suites behind it do not run, and the task group does.
 */
#include "app/desktop/StartupSelfTests.h"

#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/ciphers/BlowfishWrapper.h"
#include "toolkit/ciphers/MathMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/markup/TagMan.h"
#include "toolkit/network/SOAPMan.h"
#include "toolkit/scripting/SelfTestFailure.h"
#include "toolkit/sql/MySQLMan.h"
#include "toolkit/tasks/TaskMan.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/xml/XMLMan.h"

#include <exception>

QList<StartupSelfTests::Group> StartupSelfTests::groups()
{
    Group first;
    first.suites = {
        [] {
            TextProcessor().textProcessorTestSuite();
            return QStringLiteral("All Text Processor Tests Passed...");
        },
        [] {
            // This suite reports by its return value instead of throwing. A false result therefore
            // only changes the status line: the group goes on and does not count as failed.
            return MathMan::MathManTestSuite()
                ? QStringLiteral("All Math Man Tests Passed...")
                : QStringLiteral("At least one Math Man Test FAILED");
        },
        [] {
            TagMan().tagManTestSuite();
            return QStringLiteral("All Tag Formatting Tests Passed...");
        },
        [] {
            ArrayMan::arrayManTestSuite();
            return QStringLiteral("All Array Management Tests Passed...");
        },
        [] {
            BlowfishWrapper().blowfishWrapperTestSuite();
            return QStringLiteral("Blowfish Encryption Tests Passed...");
        },
        [] {
            MySQLMan().testMySQLMan();
            // An empty line makes run skip the status call, so this suite passes without a
            // message.
            return QString();
        },
        [] {
            // There is no AppleScript here to test; saying so must not stop the suites after it.
            Console::log("ScriptMan", "doTestAppleScript", QStringLiteral("NOT RUN"));
            return QStringLiteral("AppleScript Tests NOT RUN");
        },
        [] {
            SOAPMan::testSOAPMan();
            return QStringLiteral("SOAP Tests Passed");
        },
        [] {
            XMLMan::testXMLMan();
            return QStringLiteral("XML Tests Passed");
        },
    };
    // No splash line is set for this group, so its failure shows only in the console and the log.
    first.failureLogLine = QStringLiteral(
        "Some Startup Tests Failed, please examine the error messages in the Console.");
    Group tasks;
    tasks.suites = {[] {
        TaskMan().taskManTestSuite();
        return QStringLiteral("All Task Tests Passed...");
    }};
    tasks.failureSplashLine = QStringLiteral("Some Task Tests Failed...");
    tasks.failureLogLine =
        QStringLiteral("Some Task Tests Failed, please examine the error messages in the Console.");
    return {first, tasks};
}

// The status function must be callable, as it is invoked without a check.
void StartupSelfTests::run(const QList<Group>& groups, const StatusLine& status)
{
    // Neither kind of exception handled below is asked for user info, so that slot gets a fixed
    // text.
    auto report = [](const QString& name, const QString& reason) {
        Console::logRaw(cocoaFormat(
            QStringLiteral(
                "Run Software Tests At Startup:The following exception occurred (please report "
                "this "
                "information to the developer):\n\tname: %@\n\treason:%@\n\tuserInfo:%@"),
            {name, reason, QStringLiteral("(null)")}));
    };
    for (const Group& group : groups) {
        // Starts as failed and is cleared only after the last suite has returned, so an exception
        // from any of them leaves it set.
        bool failed = true;
        try {
            for (const auto& suite : group.suites) {
                const QString line = suite();
                if (!line.isEmpty())
                    status(line);
            }
            failed = false;
        } catch (const SelfTestFailure& failure) {
            report(failure.name(), failure.reason());
        } catch (const std::exception& failure) {
            // A standard exception carries no separate name and reason, so it is reported under a
            // fixed name with its what() text.
            report(QStringLiteral("std::exception"), QString::fromLocal8Bit(failure.what()));
        }
        if (!failed)
            continue;
        if (!group.failureSplashLine.isEmpty())
            status(group.failureSplashLine);
        LogMessageSender::sendLogMessageWithPriority(group.failureLogLine, LogPriority::Quiet);
    }
}
