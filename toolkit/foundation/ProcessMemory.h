#pragma once

#include "core/CoreExport.h"

#include <cstddef>

// How the process's allocator treats freed memory. On these machines memory fresh from the
// kernel costs more to touch than most of what is then done with it (a page fault per 4 KiB),
// and a run allocates the same large texts again and again: pages, their decoded strings,
// match lists, command output. Blocks up to 32 MiB therefore come from the heap rather than
// their own mappings, and up to 128 MiB freed at the heap's top is kept for the next run
// instead of being handed back and faulted in anew.
namespace ProcessMemory {
// Call once, early in main.
QUILL_CORE_EXPORT void reuseFreedMemory();
// For a run of one document: all of the allocator's memory in one heap of 2 MiB pages.
QUILL_CORE_EXPORT void keepTheHeapInHugePages();
// Asks for 2 MiB pages in the whole 2 MiB spans of a new block that is about to be written
// from its start: one fault per 2 MiB instead of one per 4 KiB (measured: a fifth of a run
// over one 20 MB page). Pages are still made only where the block is written.
void adviseHugePages(const void* block, size_t size);
// A stack of its own for deep work: address space reserved, pages made where it is used;
// nullptr when none can be had.
void* mapStack(size_t size);
// Hands the pages of a mapping back; the addresses stay reserved and read as zeros.
void releasePages(void* block, size_t size);
// Ends a mapping made by mapStack.
void unmapStack(void* block, size_t size);
} // namespace ProcessMemory
