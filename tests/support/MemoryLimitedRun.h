#pragma once

#include <QString>

#include <functional>

// Runs a piece of work in a forked child process whose memory may grow by at most a given
// number of bytes above what it held when it started. Work that would exhaust the machine
// is stopped there instead, and the test learns of it:
//
//     const MemoryLimitedRun run = MemoryLimitedRun::run(1024LL << 20, [] {
//         return parse(hostilePage).isEmpty();
//     });
//     EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
//
// The limit is on the child's resident memory, watched by a thread of the child; the child
// ends however the work ends, and when the watch cannot start the work does not run. The
// child shares nothing with the test afterwards: what the work changes stays in the child,
// and only its answer comes back.
struct MemoryLimitedRun
{
    enum class Outcome {
        Succeeded,
        WorkFailed,
        OverLimit,
        OverCpuTime,
        AllocationFailed,
        WatchNotStarted,
        Crashed
    };

    // Work that goes quadratic may crawl instead of growing fast; it is stopped after this
    // much processor time.
    static constexpr int CpuSecondsLimit = 120;

    Outcome outcome = Outcome::Crashed;
    long peakResidentKilobytes = 0; // of the child, the memory shared with the test included

    bool succeeded() const { return outcome == Outcome::Succeeded; }
    QString describe() const;

    // work returns whether its own checks passed; it runs on the child's only thread.
    static MemoryLimitedRun run(long long limitBytes, const std::function<bool()>& work);
    // Like run, for work that may hold at most boundBytes more than it started with. The
    // sanitizer keeps freed memory back, so its resident size says little: there the
    // allocator's own peak bounds the work, and the resident size only guards the machine;
    // elsewhere the resident size bounds it.
    static MemoryLimitedRun runHoldingAtMost(long long boundBytes,
                                             const std::function<bool()>& work);

    // The bytes the allocator has handed out and not had back: what the program holds at
    // this moment. Unlike the resident size it is not swollen by memory the sanitizer keeps
    // back after it is freed, so a work may check what it holds at given moments.
    static long long heapBytesInUse();
    // The most heapBytesInUse() has been since the last call of resetHeapPeak(), seen at
    // every allocation and every free: the peak of a work, not only what it holds at chosen
    // moments. Only the sanitizer's allocator lets every call be seen; elsewhere -1.
    static bool heapPeakSeen();
    static void resetHeapPeak();
    static long long heapPeakBytes();
};
