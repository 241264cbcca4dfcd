#pragma once
// Wall and CPU clocks for benchmarks that compare this process with other processes: CPU is
// counted for whole processes (every thread), as the kernel accounts it.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

// User+system CPU seconds of RUSAGE_SELF (all threads of this process) or RUSAGE_CHILDREN
// (children that ended and were waited for).
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The wall and CPU seconds of each timed run of one side of a comparison.
struct Runs
{
    std::vector<double> wallSeconds;
    std::vector<double> cpuSeconds;

    void add(double wall, double cpu)
    {
        wallSeconds.push_back(wall);
        cpuSeconds.push_back(cpu);
    }
    double wall() const { return median(wallSeconds); }
    double cpu() const { return median(cpuSeconds); }
};

// Prints one line comparing the medians of this program's side with a peer's; a ratio above 1
// means this program's side took longer or used more CPU. Nothing when a side did not run.
inline void printComparison(const char* ours, const Runs& ourRuns, const char* peer,
                            const Runs& peerRuns)
{
    if (ourRuns.wall() <= 0 || peerRuns.wall() <= 0 || peerRuns.cpu() <= 0)
        return;
    std::printf("%s %.0f ms (CPU %.3f s), %s %.0f ms (CPU %.3f s): ratio %.2f, CPU ratio %.2f\n",
                ours, ourRuns.wall() * 1000, ourRuns.cpu(), peer, peerRuns.wall() * 1000,
                peerRuns.cpu(), ourRuns.wall() / peerRuns.wall(), ourRuns.cpu() / peerRuns.cpu());
}

} // namespace bench
