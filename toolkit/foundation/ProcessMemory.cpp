#include "toolkit/foundation/ProcessMemory.h"

#include <malloc.h>

namespace {
constexpr int OwnMappingFrom = 32 * 1024 * 1024;   // the allocator's largest allowed value
constexpr int KeptAtTop = 128 * 1024 * 1024;
}

void ProcessMemory::reuseFreedMemory()
{
    // Setting the values also stops glibc from moving them as blocks are freed.
    mallopt(M_MMAP_THRESHOLD, OwnMappingFrom);
    mallopt(M_TRIM_THRESHOLD, KeptAtTop);
}
