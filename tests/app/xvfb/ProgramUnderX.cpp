/*
 * Sets up and ends a run of the program on a test display; the defaults file and the environment
 * must be given the same home, since the file lies under the XDG_CONFIG_HOME set here.
 */
#include "tests/app/xvfb/ProgramUnderX.h"

#include "tests/app/xvfb/XvfbSession.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

namespace ProgramUnderX {

void askForNoLogWindow(const QString& home)
{
    const QString store = home + QStringLiteral("/.config/Quillmere/Quillmere.defaults");
    const QString previous = UserDefaults::privateStorePath();
    UserDefaults::setPrivateStorePath(store);
    UserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("NO"), WKLPrefKeyShowLogWindowAtStartup);
    // Written out while the store path still points into the home, before the caller's path is put
    // back.
    UserDefaults::standardUserDefaults().synchronize();
    UserDefaults::setPrivateStorePath(previous);
}

QProcessEnvironment environment(const XvfbSession& x, const QString& home)
{
    // Starts empty, so other variables of the test process do not reach the program.
    QProcessEnvironment env;
    for (const char* name : {"PATH", "LANG", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QUILL_CONNECTIVITY_HOST"), QStringLiteral("127.0.0.1"));
    // Set outright: unlike the sanitizer options copied above, a caller's ASAN_OPTIONS is dropped.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return x.environment(env);
}

void stop(QProcess& program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    program.terminate();
    // Blocks for up to 10 seconds, then 5 more after the kill.
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}

}
