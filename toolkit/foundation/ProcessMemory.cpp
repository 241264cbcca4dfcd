#include "toolkit/foundation/ProcessMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {
constexpr int OwnMappingFrom = 32 * 1024 * 1024; // the allocator's largest allowed value
constexpr int KeptAtTop = 128 * 1024 * 1024;
constexpr size_t HeapReserve = size_t(512) * 1024 * 1024;
constexpr int KeptOfTheReserve = 1024 * 1024 * 1024;
} // namespace

void ProcessMemory::reuseFreedMemory()
{
    // Setting the values also stops glibc from moving them as blocks are freed.
    mallopt(M_MMAP_THRESHOLD, OwnMappingFrom);
    mallopt(M_TRIM_THRESHOLD, KeptAtTop);
}

void ProcessMemory::adviseHugePages(const void* block, size_t size)
{
    constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(HugePage - 1);
    // Only advice: a kernel that refuses leaves the block as it was.
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* ProcessMemory::mapStack(size_t size)
{
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void ProcessMemory::releasePages(void* block, size_t size)
{
    madvise(block, size, MADV_DONTNEED);
}

void ProcessMemory::unmapStack(void* block, size_t size)
{
    munmap(block, size);
}

void ProcessMemory::keepTheHeapInHugePages()
{
    // The sanitizer's allocator ignores these settings, and would mark the whole reserve.
#if !defined(__SANITIZE_ADDRESS__)
    // Every block, however large and from whichever thread, comes from the one heap ...
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, KeptOfTheReserve);
    // ... which is grown once, advised for 2 MiB pages and kept. Untouched, the reserve costs
    // address space only.
    char* const start = static_cast<char*>(sbrk(0));
    void* const block = malloc(HeapReserve);
    char* const end = static_cast<char*>(sbrk(0));
    if (block && end > start)
        adviseHugePages(start, size_t(end - start));
    free(block);
#endif
}
