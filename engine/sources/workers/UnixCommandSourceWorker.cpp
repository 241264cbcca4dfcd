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

void UnixCommandSourceWorker::start(BoxSourceObject& box) const
{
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
    QStringList arguments;
    for (const QVariant& argument : box.srcUNIXCommandArgs())
        arguments << argument.toString();
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object \"%@\":UNIX Command:Running command at path %@ with %d "
                           "args."),
            {box.title(), path, arguments.size()}),
        LogPriority::Verbose);
    const unsigned long encoding = box.srcUNIXCommandForceASCII()
        ? StringEncodings::ASCII
        : static_cast<unsigned long>(
            UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding));
    // The program and its arguments go to the runner as a list: nothing passes a shell.
    TaskMan::OneWayReport report;
    QString output =
        TaskMan().runCommandWithArgumentsUsingEncoding(path, arguments, encoding, &report);
    // A program that ran and printed nothing gives an empty text, not a failure.
    if (!report.failed && output.isNull())
        output = QStringLiteral("");
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral(
                        "Source Object \"%@\":UNIX Command:Command resulted in %d bytes of data."),
                    {box.title(), output.size()}),
        LogPriority::Verbose);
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
        if (!SourceWorkerSupport::errorsTravelAsData())
            return;
    }
    addData(box, output, path);
}
