/*
 * Answers any script with one fixed error text and checks at start-up that this holds. The
 * self-test calls doAppleScript and compares only the opening words, so the number and sentence
 * may change freely, but the prefix must change in both methods together.
 */
#include "toolkit/scripting/ScriptMan.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/scripting/SelfTestFailure.h"

QString ScriptMan::doAppleScript(const QString& script)
{
    Q_UNUSED(script);
    return cocoaFormat(QStringLiteral("AppleScript Error (%@): %@"),
                       {ScriptServiceUnavailableError,
                        QStringLiteral("AppleScript is not available on this system.")});
}

void ScriptMan::doTestAppleScript()
{
    // Without an AppleScript service both scripts must come back as error texts, never as
    // something a caller would take for a script's result.
    struct Check
    {
        const char* name;
        const char* passLine;
        QString script;
    };
    const Check checks[] = {
        {"one", "script one (snippet)",
         QStringLiteral("get word 4 of \"The quick brown fox jumps\"")},
        {"two", "script two (testing error result)", QStringLiteral("one two three")},
    };
    const QString expected = QStringLiteral("AppleScript Error (");
    for (const Check& check : checks) {
        const QString actual = doAppleScript(check.script);
        // The first mismatch throws and ends the test, so a later script is not tried and no pass
        // line is logged for the failed one.
        if (!actual.startsWith(expected))
            throw SelfTestFailure(cocoaFormat(
                QStringLiteral(
                    "ScriptMan:doTestAppleScript:script %@:FAILED:actual:%@\nexpected:%@"),
                {QString::fromLatin1(check.name), actual, expected}));
        Console::log("ScriptMan", "doTestAppleScript",
                     QString::fromLatin1(check.passLine) + QStringLiteral(":PASS"));
    }
}
