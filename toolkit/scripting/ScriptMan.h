#pragma once

#include "core/CoreExport.h"

#include <QString>

// Runs AppleScript source for the script source and export boxes. There is no AppleScript
// on Linux: every script answers an error text, so callers see a failure by the prefix
// "AppleScript Error (" exactly as for a script that failed to compile or run.
class QUILL_CORE_EXPORT ScriptMan
{
public:
    // The error number answered when no AppleScript service exists (an OSA system error).
    static constexpr int ScriptServiceUnavailableError = -1750;

    static QString doAppleScript(const QString& script);
    // The start-up self-test; throws SelfTestFailure on a failed check.
    static void doTestAppleScript();
};
