#include "tests/support/MemoryLimitedRun.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_TEST_ASAN 1
#endif
#endif

#ifdef QUILL_TEST_ASAN
// From the sanitizer's runtime (its header is not always installed): the bytes handed out
// and not yet freed, without those it keeps back after they are freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

enum ExitCode {
    WorkPassed = 0,
    WorkFailed = 1,
    OverLimit = 97,
    AllocationFailed = 98,
    WatchNotStarted = 99
};

// The resident memory of the process's own, in bytes, from /proc/self/statm: resident pages
// less those shared with files. A forked child maps the test's files afresh, so every
// library page it touches would otherwise count as memory its work took.
bool ownResidentBytes(long long& bytes)
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return false;
    long long pages = 0;
    long long residentPages = 0;
    long long sharedPages = 0;
    const bool ok = std::fscanf(statm, "%lld %lld %lld", &pages, &residentPages, &sharedPages) == 3;
    std::fclose(statm);
    bytes = (residentPages - sharedPages) * sysconf(_SC_PAGESIZE);
    return ok;
}

// The child's answer. Only its resident memory is limited: a limit on its address space would
// also count what it reserves and never touches (a thread's stack, an allocator's arena), so
// the watch itself could fail to start, and the limit would say nothing of what the work
// holds.
int childOutcome(long long limitBytes, const std::function<bool()>& work)
{
    long long baseResident = 0;
    if (!ownResidentBytes(baseResident))
        return WorkFailed;
    const rlimit cpu{rlim_t(MemoryLimitedRun::CpuSecondsLimit),
                     rlim_t(MemoryLimitedRun::CpuSecondsLimit + 5)};
    setrlimit(RLIMIT_CPU, &cpu);
    // The watch stops the whole child the moment it is over the limit; the work never has
    // the chance to take the machine's memory.
    std::atomic<bool> done{false};
    std::thread watch;
    try {
        watch = std::thread([&] {
            while (!done.load()) {
                long long resident = 0;
                if (ownResidentBytes(resident) && resident - baseResident > limitBytes)
                    _exit(OverLimit);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    } catch (...) {
        return WatchNotStarted; // unwatched, the work could take the machine
    }
    int code = WorkFailed;
    try {
        code = work() ? WorkPassed : WorkFailed;
    } catch (const std::bad_alloc&) {
        code = AllocationFailed;
    } catch (...) {
        code = WorkFailed;
    }
    done.store(true);
    watch.join();
    return code;
}

// Whatever happens in it, the child ends here: were it to return or throw, it would go on
// with the rest of the suite beside the test process.
[[noreturn]] void runChild(long long limitBytes, const std::function<bool()>& work) noexcept
{
    int code = WorkFailed;
    try {
        code = childOutcome(limitBytes, work);
    } catch (...) {
        code = WorkFailed;
    }
    std::fflush(nullptr);
    _exit(code); // no destructors, no leak report: they belong to the test process
}

} // namespace

QString MemoryLimitedRun::describe() const
{
    QString what;
    switch (outcome) {
    case Outcome::Succeeded: what = QStringLiteral("succeeded"); break;
    case Outcome::WorkFailed: what = QStringLiteral("the work's own checks failed"); break;
    case Outcome::OverLimit: what = QStringLiteral("stopped over the memory limit"); break;
    case Outcome::OverCpuTime:
        what = QStringLiteral("stopped over the processor time limit");
        break;
    case Outcome::AllocationFailed: what = QStringLiteral("an allocation failed"); break;
    case Outcome::WatchNotStarted: what = QStringLiteral("the memory watch could not start"); break;
    case Outcome::Crashed: what = QStringLiteral("the child crashed"); break;
    }
    return what + QStringLiteral(" (peak resident %1 MB)").arg(peakResidentKilobytes / 1024);
}

MemoryLimitedRun MemoryLimitedRun::run(long long limitBytes, const std::function<bool()>& work)
{
    MemoryLimitedRun result;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0)
        runChild(limitBytes, work);
    int status = 0;
    rusage usage{};
    pid_t waited;
    do {
        waited = wait4(child, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    if (waited != child)
        return result;
    result.peakResidentKilobytes = usage.ru_maxrss;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        result.outcome = Outcome::OverCpuTime;
    if (!WIFEXITED(status))
        return result;
    switch (WEXITSTATUS(status)) {
    case WorkPassed: result.outcome = Outcome::Succeeded; break;
    case WorkFailed: result.outcome = Outcome::WorkFailed; break;
    case OverLimit: result.outcome = Outcome::OverLimit; break;
    case AllocationFailed: result.outcome = Outcome::AllocationFailed; break;
    case WatchNotStarted: result.outcome = Outcome::WatchNotStarted; break;
    default: result.outcome = Outcome::Crashed; break;
    }
    return result;
}

MemoryLimitedRun MemoryLimitedRun::runHoldingAtMost(long long boundBytes,
                                                    const std::function<bool()>& work)
{
    if (!heapPeakSeen())
        return run(boundBytes, work);
    return run(std::max(boundBytes, 1LL << 30), [&] {
        const long long start = heapBytesInUse();
        resetHeapPeak();
        const bool passed = work();
        const long long held = heapPeakBytes() - start;
        if (held >= boundBytes)
            std::fprintf(stderr, "held at most %lld bytes, %lld allowed\n", held, boundBytes);
        return passed && held < boundBytes;
    });
}

namespace {

#ifdef QUILL_TEST_ASAN
std::atomic<long long> g_heapPeak{-1};
// Kept by the hooks themselves: asking the runtime for its total at every call merges the
// statistics of every thread, which costs more than the work being measured.
std::atomic<long long> g_heapInUse{0};

void notePeak(long long now)
{
    long long seen = g_heapPeak.load(std::memory_order_relaxed);
    while (now > seen && !g_heapPeak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

// Called after each allocation and before each free; the most is held right after one.
void afterAllocation(const volatile void*, size_t size)
{
    notePeak(g_heapInUse.fetch_add((long long)size, std::memory_order_relaxed) + (long long)size);
}

void beforeFree(const volatile void* block)
{
    if (block)
        g_heapInUse.fetch_sub((long long)__sanitizer_get_allocated_size(block),
                              std::memory_order_relaxed);
}
#endif

} // namespace

bool MemoryLimitedRun::heapPeakSeen()
{
#ifdef QUILL_TEST_ASAN
    return true;
#else
    return false;
#endif
}

void MemoryLimitedRun::resetHeapPeak()
{
#ifdef QUILL_TEST_ASAN
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(afterAllocation, beforeFree) != 0;
    g_heapInUse.store(heapBytesInUse());
    g_heapPeak.store(installed ? g_heapInUse.load() : -1);
#endif
}

long long MemoryLimitedRun::heapPeakBytes()
{
#ifdef QUILL_TEST_ASAN
    return g_heapPeak.load();
#else
    return -1;
#endif
}

long long MemoryLimitedRun::heapBytesInUse()
{
#ifdef QUILL_TEST_ASAN
    return (long long)__sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return (long long)(info.uordblks + info.hblkhd);
#endif
}
