/*
 * Starts a child process, waits for it within fixed time limits and turns its ending into a
 * ProgramOutcome. That outcome begins as crashed with exit code -1, so a failed start or a timeout
 * only has to fill in the console text.
 */
#include "tests/support/ProgramRun.h"

#include "tests/support/ProgramEnvironment.h"

#include <QProcess>

ProgramOutcome runProgram(const QStringList& arguments, const QString& workingFolder,
                          const QString& home, const QString& program,
                          const QStringList& environment)
{
    QProcess child;
    QProcessEnvironment env = privateProgramEnvironment(home);
    // Splits at the first equals sign only: "A=b=c" sets A to "b=c". Added last, these variables
    // override the private ones.
    for (const QString& variable : environment)
        env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(workingFolder);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    ProgramOutcome outcome;
    if (!child.waitForStarted(20000)) {
        outcome.console = child.errorString();
        return outcome;
    }
    if (!child.waitForFinished(120000)) {
        child.kill();
        // Waits again so the killed child is reaped before its remaining output is read.
        child.waitForFinished(5000);
        outcome.console = QStringLiteral("timed out: ") + QString::fromUtf8(child.readAll());
        return outcome;
    }
    outcome.crashed = child.exitStatus() != QProcess::NormalExit;
    outcome.exitCode = child.exitCode();
    outcome.console = QString::fromUtf8(child.readAll());
    return outcome;
}
