/*
 * Source workers for data on this machine: the box's own static text and the text output of a
 * program. Each reads the box's settings, makes one data object and adds it to valueArray(), which
 * process() has emptied before the worker starts. The command worker checks its path first and
 * stops at the first problem, with a log line, the error flag and no value. Static text has no
 * failure path.
 */
#include "engine/sources/BoxSourceObject.h"

#include <QFileInfo>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/PathExpansion.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/tasks/TaskMan.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/CocoaFormat.h"

namespace {

constexpr int kMadeBySource = 1;

} // namespace

void BoxSourceObject::doSubprocessStaticText()
{
    const auto object =
        BoxDataObj::initWithDataOfTypeFromSourceURL(sourceStaticText(), kMadeBySource, title());
    valueArray() << BoxDataObj::toVariant(object);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object (%@):Static Text:Passing %d bytes of text along..."),
            {title(), object->boxDataSize()}),
        1);
}

void BoxSourceObject::doSubprocessUNIXCmd()
{
    const QString path = expandTildeInPath(srcUNIXCommandPath());
    if (path.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:No UNIX Command Source path set"),
                {title()}),
            5);
        setHasError(true);
        return;
    }
    const QFileInfo program(path);
    // isFile() turns away directories, which usually have the execute bit set and would pass the
    // second test.
    if (!program.isFile() || !program.isExecutable()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:UNIX Command Object couldn't find "
                               "executable file at path %@"),
                {title(), srcUNIXCommandPath()}),
            5);
        setHasError(true);
        return;
    }
    QStringList arguments;
    for (const QVariant& argument : srcUNIXCommandArgs())
        arguments << argument.toString();
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object \"%@\":UNIX Command:Running command at path %@ with %d "
                           "args."),
            {title(), path, arguments.size()}),
        1);
    // Forced ASCII overrides the user's default encoding; the choice decides how the program's
    // output bytes become text.
    const unsigned long encoding = srcUNIXCommandForceASCII()
        ? StringEncodings::ASCII
        : static_cast<unsigned long>(
            UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding));
    // The program and its arguments go to the runner as a list: nothing passes a shell.
    const QString output =
        TaskMan().runCommandWithArgumentsUsingEncoding(path, arguments, encoding);
    // Comes before the null test, so a command without a result logs 0 here and then the warning.
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral(
                        "Source Object \"%@\":UNIX Command:Command resulted in %d bytes of data."),
                    {title(), output.size()}),
        1);
    // Only null fails the source: an output that is empty but not null is added as an empty value.
    if (output.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":UNIX Command:WARNING, Command produced no "
                               "output."),
                {title()}),
            5);
        setHasError(true);
        return;
    }
    // The expanded path names the source, so a setting of ~/bin/x is recorded with the home
    // directory written out.
    valueArray() << BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(output, kMadeBySource, path));
}
