/*
 * Runs a program and collects what it prints, in two ways. The one-way runner blocks on the output
 * until its end and returns the bytes or their decoded text. The text runner writes a string to
 * the program's input while draining its output through non-blocking pipes, then closes the input
 * and reads the rest. Both read through readAvailable(), which appends to whichever sink it is
 * given, and both wait for a started child before they return. The shorter overloads only fill in
 * ASCII and pass on to the fuller ones.
 */
#include "toolkit/tasks/TaskMan.h"

#include "toolkit/foundation/BodyBuffer.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/tasks/ChildProcess.h"
#include "toolkit/tasks/CommandInput.h"
#include "toolkit/tasks/CommandOutput.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMinimumBuffer = 4096;
constexpr qsizetype kMaximumBuffer = 4 * 1024 * 1024;
// How long the one-way runner lets a program go on after its output has ended, before ending it.
constexpr int ExitGraceMilliseconds = 1000;

void sleepOneMicrosecond()
{
    timespec pause{0, 1000};
    nanosleep(&pause, nullptr);
}

// The pause before each write of the text runner: none when a pipe can already move data,
// else until one can, at most a millisecond so that the pass still dispatches its event. A
// fixed sleep gives up the processor even when the command has made room or output, and on
// a busy machine the way back costs far more than the microsecond asked for.
void pauseUntilPipesMove(int wfd, int rfd)
{
    pollfd fds[2] = {{wfd, POLLOUT, 0}, {rfd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, 0);
    if (ready > 0 && ((fds[0].revents & POLLOUT) || (fds[1].revents & POLLIN)))
        return;
    // Another poll would return at once with the same event, so only a sleep gives a pause.
    if (ready > 0) {
        // Only a hang-up or an error, which the pass itself will meet: pause as asked.
        sleepOneMicrosecond();
        return;
    }
    ::poll(fds, 2, 1);
}

QString errnoText(int error)
{
    // strerror answers in the locale's encoding and may reuse its buffer, so the text is converted
    // and copied at once.
    return QString::fromLocal8Bit(std::strerror(error));
}

void logCannotStart(const QString& path, const QString& reason)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Unable to start UNIX Command %@: %@"), {path, reason}),
        LogPriority::Error);
    Console::log(QStringLiteral("TaskMan"), QStringLiteral("runCommand"), Console::Error,
                 cocoaFormat(QStringLiteral("unable to launch %@: %@"), {path, reason}));
}

// How a round of reading ended. WouldBlock comes only from a non-blocking descriptor, Full only
// when a limit was given; with any of them, what was read before stays in the sink.
enum class ReadEnd { EndOfFile, WouldBlock, Interrupted, Failed, Full };

qint64 sizeOf(const CommandOutput& output)
{
    return output.byteCount();
}

// The one-way output, in blocks that never move: output stopped at a limit never held
// much more than the limit.
struct OneWayOutput
{
    void append(const char* data, qsizetype length) { blocks.append({data, length}); }
    BodyBuffer blocks;
};

qint64 sizeOf(const OneWayOutput& output)
{
    return output.blocks.size();
}

// One read buffer, left uninitialised: only the part the reads fill is ever touched.
struct ReadBuffer
{
    explicit ReadBuffer(qsizetype size)
        : data(std::make_unique_for_overwrite<char[]>(size_t(size))), size(size_t(size))
    {
    }
    std::unique_ptr<char[]> data;
    size_t size;
};

// Reads until end of file or a failure, appending every positive read; stops once the
// output holds more than `limit` bytes (>= 0).
template <typename Sink>
ReadEnd readAvailable(int fd, ReadBuffer& buffer, Sink& output, int* error, qint64 limit = -1)
{
    // The sink is never cleared here, so after Interrupted a caller can call again and the output
    // goes on where it stopped.
    for (;;) {
        ssize_t count = ::read(fd, buffer.data.get(), buffer.size);
        if (count > 0) {
            output.append(buffer.data.get(), qsizetype(count));
            // The limit is tested after the append, so the sink can pass it by up to one buffer:
            // with a limit of 1000 and a 65536-byte buffer it can reach 66536 bytes. Exactly 1000
            // bytes is not yet Full; the next read tells whether more follows.
            if (limit >= 0 && sizeOf(output) > limit)
                return ReadEnd::Full;
            continue;
        }
        if (count == 0)
            return ReadEnd::EndOfFile;
        *error = errno;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return ReadEnd::WouldBlock;
        return errno == EINTR ? ReadEnd::Interrupted : ReadEnd::Failed;
    }
}

} // namespace

qsizetype TaskMan::bufferSizeForTextLength(qsizetype length)
{
    // The length counts UTF-16 units, and the 1 is for the line feed that may be added. 100 gives
    // 4096, 10000 gives 10001 and 5000000 gives 4194304.
    return std::clamp(length + 1, kMinimumBuffer, kMaximumBuffer);
}

QString TaskMan::runCommandWithArguments(const QString& path, const QStringList& arguments)
{
    return runCommandWithArgumentsUsingEncoding(path, arguments, StringEncodings::ASCII);
}

QString TaskMan::runCommandWithArgumentsUsingEncoding(const QString& path,
                                                      const QStringList& arguments,
                                                      unsigned long encoding, OneWayReport* report,
                                                      qint64 outputLimit)
{
    OneWayReport ignored;
    OneWayReport& outcome = report ? *report : ignored;
    const QByteArray data = runCommandWithArgumentsForBytes(path, arguments, &outcome, outputLimit);
    if (data.isEmpty())
        return {};
    bool ok = false;
    QString result = StringEncodings::decode(data, encoding, &ok);
    if (!ok) {
        Console::log("TaskMan", "runCommand (one-way)", QStringLiteral("result string is NIL."));
        // The program did run, so exitStatus keeps its value; only the missing text makes this a
        // failure.
        outcome.failed = true;
        return {};
    }
    return result;
}

QByteArray TaskMan::runCommandWithArgumentsForBytes(const QString& path,
                                                    const QStringList& arguments,
                                                    OneWayReport* report, qint64 outputLimit)
{
    OneWayReport ignored;
    OneWayReport& outcome = report ? *report : ignored;
    // Failure is assumed until the end: each early return below leaves failed true and exitStatus
    // at -1.
    outcome = OneWayReport{true, false};
    ChildProcess child;
    QString reason;
    if (!child.start(path, arguments, std::nullopt, QDir::homePath(), ChildProcess::Input::Inherit,
                     &reason)) {
        logCannotStart(path, reason);
        return {};
    }
    sleepOneMicrosecond();

    // Blocking reads to the end of the output.
    OneWayOutput output;
    QByteArray data;
    ReadBuffer buffer(64 * 1024);
    int error = 0;
    ReadEnd end;
    // The reads block, so the loop ends at the end of the output, at the limit or on a real error.
    // After a signal it goes on with the same output, so the limit counts the total.
    do {
        end = readAvailable(child.outputFd(), buffer, output, &error, outputLimit);
    } while (end == ReadEnd::Interrupted);
    if (end == ReadEnd::Full) {
        // What was read is only the front of the output: none of it is kept.
        child.closeOutput();
        child.terminateAndWait();
        // Tells this case from a failed start or read, which also return nothing with failed set.
        outcome.tooLarge = true;
        return {};
    }
    // After a failed read the program is ended and the pipe is read once more, as what it had
    // written earlier can still be waiting there. The blocks gathered before the error are kept,
    // so take() gives both parts in order. If there are any bytes, the run goes on below as a
    // success.
    if (end == ReadEnd::Failed) {
        Console::log("TaskMan", "runCommand (one-way)",
                     cocoaFormat(QStringLiteral(" *** Exception during readDataToEndOfFile:%@"),
                                 {errnoText(error)}));
        child.terminateAndWait();
        const bool readAgain =
            readAvailable(child.outputFd(), buffer, output, &error) != ReadEnd::Failed;
        data = output.blocks.take();
        if (readAgain && !data.isEmpty()) {
            Console::log(
                "TaskMan", "runCommand (one-way)",
                cocoaFormat(
                    QStringLiteral("NS_HANDLER:got %d bytes of inData after waitUntilExit:%@"),
                    {qint64(data.size()), QString::fromLatin1(data.left(256).toHex())}));
        } else {
            Console::log("TaskMan", "runCommand (one-way)",
                         QStringLiteral("NS_HANDLER:inData STILL NIL after waitUntilExit"));
            return {};
        }
    }
    child.closeOutput();
    // The end of the output comes just before the end of the program: its own exit status
    // is waited for before it is made to end.
    child.waitForExit(ExitGraceMilliseconds);
    outcome.exitStatus = child.exitStatus();
    child.terminateAndWait();

    if (data.isEmpty())
        data = output.blocks.take();
    // Also reached with no data: failed false with an empty result means the program ran and
    // printed nothing.
    outcome.failed = false;
    return data;
}

void TaskMan::runCommandWithArgsOnTextInPlace(const QString& path, const QStringList& arguments,
                                              QString& text)
{
    runCommandWithArgsOnTextInPlaceWithDebugInfo(path, arguments, text, false);
}

void TaskMan::runCommandWithArgsOnTextInPlaceWithDebugInfo(const QString& path,
                                                           const QStringList& arguments,
                                                           QString& text, bool debug)
{
    runCommandWithArgsOnTextInPlaceUsingEncodingWithDebugInfo(path, arguments, text,
                                                              StringEncodings::ASCII, debug);
}

void TaskMan::runCommandWithArgsOnTextInPlaceUsingEncodingWithDebugInfo(
    const QString& path, const QStringList& arguments, QString& text, unsigned long encoding,
    bool /*debug: accepted, no effect*/)
{
    const qsizetype bufferSize = bufferSizeForTextLength(text.size());
    // A null QString counts as empty too, so this test has to come first to get its own message.
    // Both cases leave the text as it was and start no program.
    if (text.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Warning: Input to UNIX Command %@ was nil, returning "
                                       "nothing."),
                        {path}),
            LogPriority::Minimum);
        return;
    }
    if (text.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Warning: Input to UNIX Command %@ was empty, returning "
                                       "nothing."),
                        {path}),
            LogPriority::Minimum);
        return;
    }

    // The caller's text gets its line feed only where it is left in place (unencodable input,
    // undecodable output); appending it up front would copy a shared text just for one unit.
    const bool appendedLineFeed = !text.endsWith(QLatin1Char('\n'));
    // Copying a QString only shares its characters, so this is cheap for a long text; source keeps
    // them when text is later changed.
    const QString source = text;
    // "abc" becomes "abc" plus a line feed; a text that already ended with one stays as it is.
    auto keepInputWithLineFeed = [&] {
        if (appendedLineFeed)
            text.append(QLatin1Char('\n'));
    };

    // Text the encoding cannot hold goes as lossy ASCII, as the callers expect.
    CommandInput input;
    if (!input.prepare(source, appendedLineFeed, encoding)) {
        keepInputWithLineFeed();
        Console::log(
            "TaskMan", "runCommand", Console::Error,
            cocoaFormat(
                QStringLiteral(
                    "Unable to convert input string into %@ encoding OR Lossy ASCII encoding."),
                {StringEncodings::localizedName(encoding)}));
        return;
    }

    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Running UNIX Command %@ with %d args & %d bytes of Standard "
                           "Input using a %d byte buffer."),
            {path, qint64(arguments.size()), qint64(input.totalBytes()), qint64(bufferSize)}),
        LogPriority::Verbose);

    ChildProcess child;
    QString reason;
    if (!child.start(path, arguments,
                     ChildProcess::currentEnvironmentWith(QStringLiteral("NSUnbufferedIO"),
                                                          QStringLiteral("YES")),
                     QDir::homePath(), ChildProcess::Input::Pipe, &reason)) {
        logCannotStart(path, reason);
        // A program that did not start leaves an empty text, whereas input or output that cannot
        // be converted leaves the caller's text.
        text.clear();
        return;
    }
    const int wfd = child.inputFd();
    const int rfd = child.outputFd();
    // Saved before the switch to non-blocking, since the last reads need the blocking mode back.
    const int savedReadFlags = ChildProcess::fileFlags(rfd);
    // With blocking pipes both sides could wait for ever: the program on a full output pipe that
    // nobody reads, this loop on a full input pipe that the program no longer empties.
    ChildProcess::setNonBlocking(wfd);
    ChildProcess::setNonBlocking(rfd);

    ReadBuffer buffer(bufferSize);
    // Filters mostly give back about as much as they get, plus the bytes sent at the end.
    CommandOutput output(encoding, input.totalBytes() + 64 * 1024);
    qint64 chunks = 0;
    int error = 0;
    // The loop ends when the input is all written, when the program has ended or on an error. In
    // each case the output still in the pipe is read after the loop.
    while (!input.isFinished()) {
        if (!child.isRunning())
            break;
        bool stop = false;
        pauseUntilPipesMove(wfd, rfd);
        if (ChildProcess::fileFlags(wfd) < 0) {
            Console::log(
                "TaskMan", "runCommand", Console::Debug,
                cocoaFormat(QStringLiteral("fcntl failed to get flags before writing...:%d"),
                            {errno}));
        } else {
            qsizetype length = 0;
            const char* bytes = input.pending(&length);
            ssize_t result = ::write(wfd, bytes, size_t(length));
            // A non-blocking write may take only part: with 200000 bytes pending and room for
            // 65536, the next pass starts at byte 65536. EAGAIN and EINTR leave the input where it
            // is, so the same bytes are offered again.
            if (result > 0) {
                input.advance(result);
                ++chunks;
            } else if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                // Kept at once, since the calls that build the message may change errno.
                const int writeError = errno;
                // Any other error, such as EPIPE from a program that has closed its input, ends
                // the writing; this pass still reads before it leaves the loop.
                stop = true;
                Console::log(
                    "TaskMan", "runCommand:onTextInPlace", Console::Warning,
                    cocoaFormat(
                        QStringLiteral(
                            "Stopped writing at line %d (errno %d:%s) for command %@ with args %@"),
                        {chunks, writeError, errnoText(writeError), path,
                         QStringLiteral("(%1)").arg(arguments.join(QStringLiteral(", ")))}));
            }
        }
        // Drained on every pass so that the program does not stall on a full output pipe and stop
        // reading its input. The end of the output does not end the loop, as the program may still
        // take input.
        ReadEnd end = readAvailable(rfd, buffer, output, &error);
        if (end == ReadEnd::Failed)
            break;
        if (stop)
            break;
        pumpOnePendingEvent();
    }

    // The command gets the text and its one line feed, then the end of its input: any
    // byte more would be part of what it reads and prints.
    child.closeInput();
    // Back to blocking: the reads below then wait until the program closes its output, without
    // spinning. Filters such as wc print only after their input has ended, so the input has to be
    // closed first.
    ChildProcess::setFileFlags(rfd, savedReadFlags);

    // One pass is the usual case, since readAvailable() itself goes on to the end of the output.
    // No events are dispatched here.
    for (;;) {
        ReadEnd end = readAvailable(rfd, buffer, output, &error);
        const int flags = ChildProcess::fileFlags(rfd);
        if (end == ReadEnd::Interrupted && flags >= 0 && !(flags & O_NONBLOCK))
            continue; // a blocking wait that a signal cut short
        if (end == ReadEnd::Failed) {
            // Reported and survived: the output read so far is still returned.
            Console::log("TaskMan", "runCommand", Console::Error,
                         cocoaFormat(QStringLiteral("when reading from rfd (after closing "
                                                    "wfd): (%d) %s\n"),
                                     {error, errnoText(error)}));
        }
        break;
    }

    const qint64 bytesRead = output.byteCount();
    // No output means an empty text, not the old one: a grep without a match clears it.
    if (output.isEmpty()) {
        text.clear();
    } else {
        bool ok = false;
        QString decoded = output.take(&ok);
        if (ok) {
            text = std::move(decoded);
        } else {
            keepInputWithLineFeed();
            Console::log(
                "TaskMan", "runCommand", Console::Error,
                cocoaFormat(QStringLiteral("Unable to make %@ output string from result data."),
                            {StringEncodings::localizedName(encoding)}));
        }
    }
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("UNIX Command completed, %d bytes read from command, "
                                   "returning %d bytes."),
                    {bytesRead, qint64(text.size())}),
        LogPriority::Verbose);
    child.closeOutput();
    child.terminateAndWait();
}

namespace {

QString readWordList()
{
    QFile file(QStringLiteral("/usr/share/dict/words"));
    // Without the word list the text is null, the runner returns it unchanged and the test that
    // uses it fails.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void checkSelfTest(bool passed, const QString& failureFormat, const QString& expected,
                   const QString& actual, const QString& passLine)
{
    if (!passed)
        throw std::runtime_error(cocoaFormat(failureFormat, {expected, actual}).toStdString());
    Console::logRaw(passLine);
}

} // namespace

void TaskMan::taskManTestSuite()
{
    const QString wc = QStringLiteral("/usr/bin/wc");
    const QString grep = QStringLiteral("/usr/bin/grep");

    // The letters and the line feed appended to them.
    QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    runCommandWithArgsOnTextInPlaceWithDebugInfo(wc, {}, text, true);
    // One line, one word, 26 letters plus the added line feed; wc pads each count to 7 columns
    // here.
    QString expected = QStringLiteral("      1       1      27\n");
    checkSelfTest(text == expected,
                  QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandSimple:FAILED:(expected/"
                                 "actual)\n%@\n%@"),
                  expected, text,
                  QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandSimple:PASS"));

    text = QStringLiteral("apple pie\nberry tart");
    runCommandWithArgsOnTextInPlace(grep, {QStringLiteral("y")}, text);
    expected = QStringLiteral("berry tart\n");
    checkSelfTest(
        text == expected,
        QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandGrepSmall:FAILED:(expected/"
                       "actual)\n%@\n%@"),
        expected, text, QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandGrepSmall:PASS"));

    text = readWordList();
    runCommandWithArgsOnTextInPlace(grep, {QStringLiteral("aag")}, text);
    expected = QStringLiteral("Rolvaag\nRolvaag's\n");
    checkSelfTest(
        text == expected,
        QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandGrepLarge:FAILED:(expected/"
                       "actual)\n%@\n%@"),
        expected, text, QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandGrepLarge:PASS"));

    // The last three lines come out right only when the whole list and the end of the input reach
    // the program.
    text = readWordList();
    runCommandWithArgsOnTextInPlaceWithDebugInfo(QStringLiteral("/usr/bin/tail"),
                                                 {QStringLiteral("-3")}, text, false);
    expected = QStringLiteral("zygote\nzygote's\nzygotes\n");
    checkSelfTest(text == expected,
                  QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandTail:FAIL:(expected/"
                                 "actual):\n----------\n%@\n----------\n%@\n----------"),
                  expected, text,
                  QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandTail:PASS"));

    text = runCommandWithArguments(QStringLiteral("/usr/bin/uname"), {});
    expected = QStringLiteral("Linux\n");
    checkSelfTest(text == expected,
                  QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandUname:FAIL:(expected/"
                                 "actual):\n%@\n%@"),
                  expected, text,
                  QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandUname:PASS"));

    Console::log("TaskMan", "TaskManTestSuite", QStringLiteral("TestRunCommandHead:NOT RUN"));
}
