#include "toolkit/tasks/ChildProcess.h"
#include "toolkit/tasks/SecretPipe.h"
#include "toolkit/tasks/TaskMan.h"

#include "tests/toolkit/tasks/Shell.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <csignal>

#include <pthread.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// What a shell child finds under the path: its bytes, or "missing".
QString readThroughChild(const QString& path)
{
    return TaskMan().runCommandWithArguments(
        kSh,
        {QStringLiteral("-c"), QStringLiteral("cat \"$0\" 2>/dev/null || echo missing"), path});
}

} // namespace

TEST(SecretPipe, TheNextChildReadsTheSecretAndNoFileHoldsIt)
{
    SecretPipe secret;
    ASSERT_TRUE(secret.open("user = \"joe:pw\"\n"));
    const QString path = secret.path();
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/fd/"))) << path.toStdString();
    EXPECT_EQ(readThroughChild(path), QStringLiteral("user = \"joe:pw\"\n"));
    // Only the next child inherits it: a second one finds nothing under the same path.
    EXPECT_EQ(readThroughChild(path), QStringLiteral("missing\n"));

    // A secret whose child never starts is dropped with its object.
    {
        SecretPipe unused;
        ASSERT_TRUE(unused.open("x"));
    }
    EXPECT_EQ(SecretPipe::takePendingDescriptor(), -1);

    // One secret at a time: a second waits for no child of its own.
    SecretPipe first, second;
    ASSERT_TRUE(first.open("one"));
    EXPECT_FALSE(second.open("two"));
    EXPECT_EQ(readThroughChild(first.path()), QStringLiteral("one"));
}

TEST(ChildProcess, AChildDiesWithTheProgramThatStartedIt)
{
    // A forked copy of this test plays the program: it starts a long child, reports its pid
    // and ends. As subreaper this process inherits the orphan and sees how it ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(report[0]);
        ChildProcess child;
        pid_t pid = -1;
        if (child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, std::nullopt,
                        QDir::tempPath(), ChildProcess::Input::Inherit, nullptr))
            pid = child.pid();
        ssize_t ignored = ::write(report[1], &pid, sizeof pid);
        (void)ignored;
        _exit(0); // no destructor: the child is left running, as after a kill
    }
    ::close(report[1]);
    pid_t orphan = -1;
    ASSERT_EQ(::read(report[0], &orphan, sizeof orphan), ssize_t(sizeof orphan));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_GT(orphan, 0);

    // The orphan is ours now; a child that went on would still sleep long after this.
    pid_t reaped = 0;
    for (int tries = 0; tries < 1000 && reaped == 0; ++tries) {
        reaped = waitpid(orphan, &status, WNOHANG);
        if (reaped == 0) {
            timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    if (reaped == 0) {
        ::kill(orphan, SIGKILL);
        waitpid(orphan, &status, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(reaped, orphan) << "the child outlived the program";
    EXPECT_TRUE(WIFSIGNALED(status));
}

// Signals stay blocked while a child is being started; afterwards the program's mask is what
// it was, and the child runs with none blocked and SIGPIPE back to its default.
TEST(ChildProcess, StartingAChildLeavesBothSignalMasksClean)
{
    ChildProcess::ignoreSigpipe();
    sigset_t usr2, before, after;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr2, &before), 0);
    const QString status = TaskMan().runCommandWithArguments(
        kSh, {QStringLiteral("-c"), QStringLiteral("grep -E '^Sig(Blk|Ign)' /proc/self/status")});
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, &after), 0);
    EXPECT_EQ(sigismember(&after, SIGUSR2), 1);
    EXPECT_EQ(sigismember(&after, SIGTERM), 0);
    EXPECT_TRUE(status.contains(QStringLiteral("SigBlk:\t0000000000000000")))
        << status.toStdString();
    // SIGPIPE is signal 13: bit 0x1000 of the ignored set.
    const qsizetype ignored = status.indexOf(QStringLiteral("SigIgn:\t"));
    ASSERT_GE(ignored, 0) << status.toStdString();
    const qulonglong ignoredSet = status.mid(ignored + 8, 16).toULongLong(nullptr, 16);
    EXPECT_EQ(ignoredSet & 0x1000, 0u) << status.toStdString();
}
