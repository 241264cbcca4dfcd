/*
 * Drives real system programs through TaskMan and checks what they received and what came back.
 * The one-way runner returns the command's output as a new string; the text runner takes a QString
 * by reference, feeds it to the command and puts the output in its place, so a test must keep its
 * own copy of an input it still needs. Console and log captures are set up before the run whose
 * messages they check. The cases cover failed starts, commands that stop reading, encodings, large
 * texts and the built-in self test.
 */
#include "toolkit/tasks/TaskMan.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/tasks/Shell.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <csignal>

namespace {

const QString kCat = QStringLiteral("/bin/cat");

// The bytes the command received, as `od -An -c -v` prints them, one token per byte.
QStringList odTokensOf(const QString& text, unsigned long encoding)
{
    // The text goes in and the dump comes back in the same string. The -An option drops the
    // offsets, and -v keeps od from folding repeated lines into an asterisk.
    QString output = text;
    TaskMan().runCommandWithArgsOnTextInPlaceUsingEncodingWithDebugInfo(
        QStringLiteral("/usr/bin/od"),
        {QStringLiteral("-An"), QStringLiteral("-c"), QStringLiteral("-v")}, output, encoding,
        false);
    // A blank byte prints as white space and would vanish in this split, so the texts passed in
    // hold none.
    return output.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace

TEST(TaskManOneWay, ReturnsStandardOutputAndErrorTogether)
{
    // The error text falls between two pieces of standard output, so joining one whole stream to
    // the other would give a different string.
    QString result = TaskMan().runCommandWithArguments(
        kSh, {QStringLiteral("-c"), QStringLiteral("printf out; printf err >&2; printf more")});
    EXPECT_EQ(result, QStringLiteral("outerrmore"));
}

TEST(TaskManOneWay, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    // Shell metacharacters in an argument stay literal: no shell sits between.
    const QString tricky = QStringLiteral("a b;$(echo x)|`id`'\"*");
    QString result = TaskMan().runCommandWithArguments(QStringLiteral("/usr/bin/printf"),
                                                       {QStringLiteral("%s"), tricky});
    EXPECT_EQ(result, tricky);
}

TEST(TaskManOneWay, NoOutputOrUndecodableOutputGivesNull)
{
    EXPECT_TRUE(TaskMan().runCommandWithArguments(QStringLiteral("/bin/true"), {}).isNull());

    ConsoleCapture console;
    // Octal 351 is the byte E9, which in UTF-8 opens a three-byte sequence; with nothing after it
    // the output does not decode.
    QString latin = TaskMan().runCommandWithArgumentsUsingEncoding(
        QStringLiteral("/usr/bin/printf"), {QStringLiteral("caf\\351")}, StringEncodings::UTF8);
    EXPECT_TRUE(latin.isNull());
    EXPECT_TRUE(
        console.contains(QStringLiteral("TaskMan:runCommand (one-way):result string is NIL.")));

    // The same byte is a whole character in Latin-1, so the null above comes from the encoding and
    // not from the run.
    EXPECT_EQ(TaskMan().runCommandWithArgumentsUsingEncoding(QStringLiteral("/usr/bin/printf"),
                                                             {QStringLiteral("caf\\351")},
                                                             StringEncodings::ISOLatin1),
              QString::fromUtf8("café"));
}

TEST(TaskManOneWay, RunsInTheHomeFolder)
{
    QString result = TaskMan().runCommandWithArguments(QStringLiteral("/bin/pwd"), {});
    EXPECT_EQ(result.trimmed(), QDir::homePath());
}

TEST(TaskManRunners, AProgramThatCannotStartLeavesNothingAndTheCallerGoesOn)
{
    LogCapture log;
    const QString missing = QStringLiteral("/nonexistent/quill-no-such-program");
    EXPECT_TRUE(TaskMan().runCommandWithArguments(missing, {}).isNull());
    // A failed start empties the caller's text, so the input is not left there to be taken for
    // output.
    QString text = QStringLiteral("input\n");
    TaskMan().runCommandWithArgsOnTextInPlace(missing, {}, text);
    EXPECT_TRUE(text.isEmpty());
    int mentions = 0;
    for (const QString& line : log.texts())
        mentions += line.startsWith(QStringLiteral("Unable to start UNIX Command ") + missing);
    EXPECT_EQ(mentions, 2);
}

// An ignored signal stays ignored across exec, so the sleep inherits the trap, and exec keeps the
// process id that the shell printed as $$. The one number therefore names the process the runner
// has to kill.
TEST(TaskManRunners, AChildIgnoringSigtermIsKilledAfterTheGracePeriod)
{
    // The child prints its pid, then lets go of the output pipe and sleeps for ever with
    // SIGTERM ignored: the runner returns only when it has killed it.
    QString pidText = TaskMan().runCommandWithArguments(
        kSh,
        {QStringLiteral("-c"),
         QStringLiteral("trap '' TERM; echo $$; exec sleep infinity >/dev/null 2>&1")});
    bool ok = false;
    // A failed conversion gives 0, and kill with pid 0 addresses the caller's own process group,
    // hence the stop before the number is used.
    pid_t pid = pidText.trimmed().toInt(&ok);
    ASSERT_TRUE(ok) << pidText.toStdString();
    // Signal 0 sends nothing and asks whether the process exists. A killed child that has not been
    // waited for still exists, so ESRCH shows that the runner also reaped it.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// What the command receives from the text runner: the text and the line feed appended when
// it had none, then the end of its input.
TEST(TaskManTextRunner, TheCommandReceivesTheExactBytes)
{
    struct Case
    {
        const char* name;
        QString text;
        unsigned long encoding;
        // od prints bytes outside printable ASCII as three octal digits: é in UTF-8 is C3 A9,
        // shown as 303 and 251, and ü in Latin-1 is FC, shown as 374.
        QStringList expected;
    };
    const QString lf = QStringLiteral("\\n");
    const Case cases[] = {
        {"no final line feed", QStringLiteral("abc"), StringEncodings::ASCII, {"a", "b", "c", lf}},
        {"final line feed", QStringLiteral("ab\n"), StringEncodings::ASCII, {"a", "b", lf}},
        {"utf-8 keeps every byte",
         QString::fromUtf8("é"),
         StringEncodings::UTF8,
         {"303", "251", lf}},
        {"ascii is lossy", QString::fromUtf8("é€"), StringEncodings::ASCII, {"e", "?", lf}},
        {"latin 1", QString::fromUtf8("ü\n"), StringEncodings::ISOLatin1, {"374", lf}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(odTokensOf(c.text, c.encoding), c.expected) << c.name;
}

TEST(TaskManTextRunner, TheLineFeedIsAppendedToTheCallersText)
{
    // Output that does not decode leaves the caller's text as it was, line feed included.
    ConsoleCapture console;
    // One character without a line feed becomes two, although the byte FF that comes back occurs
    // in no UTF-8 text.
    QString text = QStringLiteral("x");
    TaskMan().runCommandWithArgsOnTextInPlaceUsingEncodingWithDebugInfo(
        kSh, {QStringLiteral("-c"), QStringLiteral("cat >/dev/null; printf '\\377'")}, text,
        StringEncodings::UTF8, false);
    EXPECT_EQ(text, QStringLiteral("x\n"));
    EXPECT_TRUE(console.contains(QStringLiteral("TaskMan:runCommand:ERROR:Unable to make Unicode "
                                                "(UTF-8) output string from result data.")));
}

TEST(TaskManTextRunner, OutputWaitingAtTheEndAddsNothingToTheInput)
{
    // A background writer keeps the output pipe full while `cat` copies our input to a
    // file, so output is waiting when the runner ends its input. It writes once before it
    // looks, so a slow start still gives output.
    TempDir dir;
    // The word sh after the script fills $0 and puts the folder in $1. The done file appears once
    // cat has met the end of its input; that stops the writer, and wait holds the shell until the
    // writer has gone.
    QString text = QStringLiteral("line\n");
    TaskMan().runCommandWithArgsOnTextInPlace(
        kSh,
        {QStringLiteral("-c"),
         QStringLiteral("d=$1; (echo tick; while [ ! -e \"$d/done\" ]; do echo tick; done) & "
                        "cat > \"$d/in\"; : > \"$d/done\"; wait"),
         QStringLiteral("sh"), dir.path()},
        text);
    // An extra byte sent while the input is being ended would land in this file, and the hex form
    // makes it visible on failure.
    QByteArray received = dir.readFile(QStringLiteral("in"));
    EXPECT_EQ(received, "line\n") << received.toHex().data();
    EXPECT_TRUE(text.startsWith(QStringLiteral("tick\n")));
}

TEST(TaskManTextRunner, NullOrEmptyTextDoesNotStartTheCommand)
{
    TempDir dir;
    // Both runs would create this file, so its absence at the end shows that neither started a
    // shell.
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QStringList args{QStringLiteral("-c"), QStringLiteral("touch \"$1\""),
                           QStringLiteral("sh"), marker};
    struct Case
    {
        QString text;
        const char* word;
    };
    for (const Case& c : {Case{QString(), "nil"}, Case{QStringLiteral(""), "empty"}}) {
        LogCapture log;
        QString text = c.text;
        TaskMan().runCommandWithArgsOnTextInPlace(kSh, args, text);
        // Null stays null and empty stays empty: isEmpty is true for both and could not tell them
        // apart.
        EXPECT_EQ(text.isNull(), c.text.isNull());
        EXPECT_TRUE(text.isEmpty());
        const LogCapture::Line expected{
            3,
            QStringLiteral("Warning: Input to UNIX Command /bin/sh was %1, returning nothing.")
                .arg(QLatin1String(c.word))};
        EXPECT_TRUE(log.prioritisedLines().contains(expected)) << c.word;
    }
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(TaskManTextRunner, NoOutputLeavesTheTextEmptyAndLogsTheRun)
{
    LogCapture log;
    // Ten characters and the appended line feed make the 11 bytes in the log, and 4096 is the
    // smallest buffer.
    QString text = QStringLiteral("some input");
    TaskMan().runCommandWithArgsOnTextInPlace(QStringLiteral("/bin/true"), {}, text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        1,
        QStringLiteral("Running UNIX Command /bin/true with 0 args & 11 bytes of Standard "
                       "Input using a 4096 byte buffer.")}));
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        1,
        QStringLiteral("UNIX Command completed, 0 bytes read from command, returning 0 bytes.")}));
}

TEST(TaskManTextRunner, StandardErrorIsMixedIn)
{
    QString text = QStringLiteral("in\n");
    TaskMan().runCommandWithArgsOnTextInPlace(
        kSh, {QStringLiteral("-c"), QStringLiteral("cat >/dev/null; echo out; echo err >&2")},
        text);
    EXPECT_EQ(text, QStringLiteral("out\nerr\n"));
}

TEST(TaskManTextRunner, MoreThanFourMebibytesPassThroughCat)
{
    QString text;
    // Whole lines are added until the size reaches 5 MiB, more than the 4 MiB the buffer is
    // bounded to. The text ends in a line feed, so none is appended and cat must return it
    // unchanged.
    for (int i = 0; text.size() < 5 * 1024 * 1024; ++i)
        text += QStringLiteral("line %1 of a long input\n").arg(i);
    const QString input = text;
    TaskMan().runCommandWithArgsOnTextInPlace(kCat, {}, text);
    EXPECT_EQ(text, input);
}

// Writing to a pipe that has no reader raises SIGPIPE, which by default ends the writing process,
// here the test program itself. The third case also needs the runner to go on reading after the
// command has closed its input.
TEST(TaskManTextRunner, ACommandThatStopsReadingDoesNotEndTheProcess)
{
    struct Case
    {
        const char* name;
        QString path;
        QStringList args;
        QString expected;
    };
    const Case cases[] = {
        {"exits at once", QStringLiteral("/bin/true"), {}, QString()},
        {"reads a little, then answers",
         kSh,
         {QStringLiteral("-c"), QStringLiteral("head -c 10 >/dev/null; echo done")},
         QStringLiteral("done\n")},
        {"closes its input and keeps running",
         kSh,
         {QStringLiteral("-c"), QStringLiteral("exec 0<&-; sleep 0.3; echo late")},
         QStringLiteral("late\n")},
    };
    QString big(8 * 1024 * 1024, QLatin1Char('z'));
    for (const Case& c : cases) {
        ConsoleCapture console;
        QString text = big;
        TaskMan().runCommandWithArgsOnTextInPlace(c.path, c.args, text);
        EXPECT_EQ(text, c.expected.isNull() ? QStringLiteral("") : c.expected) << c.name;
    }
}

// Large inputs reach the command byte for byte, whether they are narrowed piece by piece
// (ASCII and Latin-1 texts that fit) or encoded whole; md5sum answers only at the end of
// its input, so output is never waiting while the runner writes.
TEST(TaskManTextRunner, LargeInputsArriveIntactInEveryEncoding)
{
    struct Case
    {
        const char* name;
        qsizetype length;
        QString pattern;
        unsigned long encoding;
        bool finalLineFeed;
    };
    const qsizetype chunk = 2 * 1024 * 1024;
    const Case cases[] = {
        {"ascii, one chunk exactly", chunk, QStringLiteral("ab\ncd"), StringEncodings::ASCII, true},
        {"ascii, past two chunks, no line feed", 2 * chunk + 7, QStringLiteral("xyz"),
         StringEncodings::ASCII, false},
        {"latin 1 past a chunk", chunk + 1, QString::fromUtf8("\u00e9t\u00e9 "),
         StringEncodings::ISOLatin1, false},
        {"ascii with a character outside it", chunk + 3, QString::fromUtf8("caf\u00e9 "),
         StringEncodings::ASCII, true},
        {"utf-8", chunk + 5, QString::fromUtf8("\u20ac\U0001F600 "), StringEncodings::UTF8, false},
    };
    for (const Case& c : cases) {
        QString text;
        while (text.size() < c.length)
            text += c.pattern;
        text.truncate(c.length);
        // The cut may split a surrogate pair, and half of one has no UTF-8 form. At the present
        // length, chunk + 5, the four-unit pattern leaves remainder 1 and the cut falls after the
        // euro sign; a remainder of 2 would need the chop.
        if (text.back().isHighSurrogate())
            text.chop(1);
        if (c.finalLineFeed)
            text.back() = QLatin1Char('\n');
        // What the command must read: the bytes of the text in its encoding (lossy ASCII
        // when it does not fit), and a line feed for a text that had none.
        QByteArray expected;
        // In the ASCII cases é is the one character outside ASCII, so replacing its Latin-1 byte
        // E9 by e gives the lossy form.
        if (c.encoding == StringEncodings::UTF8)
            expected = text.toUtf8();
        else if (c.encoding == StringEncodings::ISOLatin1)
            expected = text.toLatin1();
        else
            expected = text.toLatin1().replace('\xe9', 'e');
        if (!c.finalLineFeed)
            expected += '\n';
        const QString checksum = QString::fromLatin1(
            QCryptographicHash::hash(expected, QCryptographicHash::Md5).toHex());

        TaskMan().runCommandWithArgsOnTextInPlaceUsingEncodingWithDebugInfo(
            QStringLiteral("/usr/bin/md5sum"), {}, text, c.encoding, false);
        EXPECT_EQ(text, checksum + QStringLiteral("  -\n")) << c.name;
    }
}

// Output is collected whole however its size compares with the input, and decoded in the
// run's encoding; ASCII reads a byte above 127 as its Latin-1 character.
TEST(TaskManTextRunner, OutputOfAnySizeIsDecodedInTheRunsEncoding)
{
    struct Case
    {
        const char* name;
        QString script;
        unsigned long encoding;
        QString expected;
    };
    // The input is three bytes, which calls for a 4096 byte buffer, so output of this size
    // outgrows it many times over.
    const qsizetype big = 3 * 1024 * 1024 + 11;
    const Case cases[] = {
        {"ascii, far more than the input",
         QStringLiteral("cat >/dev/null; head -c %1 /dev/zero | tr '\\0' a").arg(big),
         StringEncodings::ASCII, QString(big, QLatin1Char('a'))},
        {"utf-8, far more than the input",
         QStringLiteral("cat >/dev/null; head -c %1 /dev/zero | tr '\\0' b").arg(big),
         StringEncodings::UTF8, QString(big, QLatin1Char('b'))},
        {"ascii reads high bytes as latin 1", QStringLiteral("cat >/dev/null; printf 'caf\\351'"),
         StringEncodings::ASCII, QString::fromUtf8("caf\u00e9")},
        {"utf-8 decodes multi-byte characters",
         QStringLiteral("cat >/dev/null; printf '\\342\\202\\254'"), StringEncodings::UTF8,
         QString::fromUtf8("\u20ac")},
    };
    for (const Case& c : cases) {
        QString text = QStringLiteral("in\n");
        TaskMan().runCommandWithArgsOnTextInPlaceUsingEncodingWithDebugInfo(
            kSh, {QStringLiteral("-c"), c.script}, text, c.encoding, false);
        EXPECT_EQ(text.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(text == c.expected) << c.name;
    }
}

TEST(TaskManTextRunner, TheInterfaceStaysAliveWhileTheCommandDoesNotRead)
{
    // The command ignores its input for a while; pending events are still delivered.
    int delivered = 0;
    // A timer of zero fires when events are processed, and nothing in this test does that but the
    // runner while the command is busy.
    QTimer::singleShot(0, [&delivered] { ++delivered; });
    QString text(1024 * 1024, QLatin1Char('q'));
    TaskMan().runCommandWithArgsOnTextInPlace(
        kSh, {QStringLiteral("-c"), QStringLiteral("sleep 0.5; cat >/dev/null; echo ok")}, text);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(text, QStringLiteral("ok\n"));
}

TEST(TaskManTextRunner, BufferSizeIsBoundedFromTheTextLength)
{
    struct Case
    {
        qsizetype length;
        qsizetype expected;
    };
    // The values fit the length plus one, held between 4096 and 4,194,304: 4095 gives 4096 and
    // 4096 gives 4097, while 50 MiB is cut to the upper bound.
    for (const Case& c :
         {Case{0, 4096}, Case{4095, 4096}, Case{4096, 4097},
          Case{4 * 1024 * 1024 - 1, 4 * 1024 * 1024}, Case{50 * 1024 * 1024, 4 * 1024 * 1024}})
        EXPECT_EQ(TaskMan::bufferSizeForTextLength(c.length), c.expected) << c.length;
}

TEST(TaskManSelfTest, PassesOnThisSystem)
{
    ConsoleCapture console;
    // A suite that ran nothing would throw nothing either, so the PASS lines are looked for one by
    // one.
    EXPECT_NO_THROW(TaskMan().taskManTestSuite());
    for (const char* check : {"Simple", "GrepSmall", "GrepLarge", "Tail", "Uname"}) {
        EXPECT_TRUE(
            console.contains(QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommand%1:PASS")
                                 .arg(QLatin1String(check))))
            << check;
    }
    EXPECT_EQ(console.lines().last(),
              QStringLiteral("TaskMan:TaskManTestSuite:TestRunCommandHead:NOT RUN"));
}
