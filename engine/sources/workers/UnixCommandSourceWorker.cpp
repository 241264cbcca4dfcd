/*
 * Runs a program with the box's arguments, waits for its bytes, decodes them to text and hands
 * that text to the box as data. The path is checked before anything runs, and the run's report
 * then decides between three outcomes: no text at all, text from a program that exited with an
 * error, and ordinary output. The first two set the box's error flag.
 */
#include "engine/sources/workers/UnixCommandSourceWorker.h"

#include <QFileInfo>

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PathExpansion.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/tasks/TaskMan.h"
#include "toolkit/text/TextProcessor.h"

void UnixCommandSourceWorker::start(BoxSourceObject& box) const
{
    // The expanded path is the one checked, run and passed on with the data; the message about a
    // missing program shows the path as the user entered it.
    const QString path = expandTildeInPath(box.srcUNIXCommandPath());
    if (path.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:No UNIX Command Source path set"),
                {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    const QFileInfo program(path);
    // Folders usually carry the executable permission too, so that test alone would let a folder
    // through.
    if (!program.isFile() || !program.isExecutable()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:UNIX Command Object couldn't find "
                               "executable file at path %@"),
                {box.title(), box.srcUNIXCommandPath()}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    // Each entry stays one argument: "a b" reaches the program as a single argument, and "*.txt"
    // arrives unexpanded.
    QStringList arguments;
    for (const QVariant& argument : box.srcUNIXCommandArgs())
        arguments << argument.toString();
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object \"%@\":UNIX Command:Running command at path %@ with %d "
                           "args."),
            {box.title(), path, arguments.size()}),
        LogPriority::Verbose);
    // Output that declares no charset and is not valid UTF-8 is read in the 8-bit encoding
    // chosen for the box.
    const auto encoding = box.srcUNIXCommandForceASCII()
        ? quint32(StringEncodings::ASCII)
        : quint32(UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding));
    // The program and its arguments go to the runner as a list: nothing passes a shell.
    TaskMan::OneWayReport report;
    // The call fills the report, so its fields mean something only from here on.
    const QByteArray bytes = TaskMan().runCommandWithArgumentsForBytes(path, arguments, &report);
    // A program that ran and printed nothing gives an empty text, not a failure.
    const QString output = report.failed ? QString()
        : bytes.isEmpty()                ? QStringLiteral("")
                          : TextProcessor::unicodeFromDataOrNullInEncoding(bytes, encoding);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral(
                        "Source Object \"%@\":UNIX Command:Command resulted in %d bytes of data."),
                    {box.title(), output.size()}),
        LogPriority::Verbose);
    // Null and empty differ here. Null stands for a failed run or bytes the decoder gave no text
    // for; the empty text of a silent program is not null and goes on to addData.
    if (output.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":UNIX Command:WARNING, Command produced no "
                               "output."),
                {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    if (report.exitedNonZero()) {
        // What a failing program printed is its complaint, not data: it travels only when
        // the user wants errors inline.
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":UNIX Command:ERROR:%@ exited with "
                                       "status %d."),
                        {box.title(), path, report.exitStatus}),
            LogPriority::Error);
        box.setHasError(true);
        // The error flag stays set in both cases. With inline errors the box therefore ends up
        // with the flag and the program's output together.
        if (!SourceWorkerSupport::errorsTravelAsData())
            return;
    }
    addData(box, output, path);
}
