#include "toolkit/xml/XmlArena.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QUILL_ARENA_POISON(start, size) ASAN_POISON_MEMORY_REGION(start, size)
#define QUILL_ARENA_UNPOISON(start, size) ASAN_UNPOISON_MEMORY_REGION(start, size)
#else
#define QUILL_ARENA_POISON(start, size) ((void)(start), (void)(size))
#define QUILL_ARENA_UNPOISON(start, size) ((void)(start), (void)(size))
#endif

namespace {

// Address space only: pages are backed as they are first touched. A tree takes some 30 bytes
// for each byte of its page, so this holds the tree of a page of over 100 MB; a larger one
// goes on in malloc.
constexpr std::size_t ReservedBytes = std::size_t(4) << 30;
// What a lease leaves backed for the next one; the rest of a large tree's pages go back.
constexpr std::size_t KeptBytes = std::size_t(64) << 20;
// Each block starts with its size, and keeps malloc's alignment.
constexpr std::size_t BlockHeader = 16;

std::size_t roundedUp(std::size_t size)
{
    return (size + BlockHeader - 1) & ~(BlockHeader - 1);
}

struct Region
{
    char* base = nullptr;
    std::size_t used = 0;
    std::size_t highWater = 0; // bytes touched since they were last given back
    bool leased = false;
    bool filling = false;

    bool holds(const void* pointer) const
    {
        return std::uintptr_t(pointer) - std::uintptr_t(base) < ReservedBytes;
    }

    static std::size_t sizeOf(const void* block)
    {
        std::size_t size;
        std::memcpy(&size, static_cast<const char*>(block) - BlockHeader, sizeof size);
        return size;
    }

    // A block of the arena, or nullptr when it is full.
    void* take(std::size_t size)
    {
        const std::size_t need = roundedUp(size) + BlockHeader;
        if (size > ReservedBytes || need > ReservedBytes - used)
            return nullptr;
        char* header = base + used;
        QUILL_ARENA_UNPOISON(header, need);
        used += need;
        if (used > highWater)
            highWater = used;
        std::memcpy(header, &size, sizeof size);
        return header + BlockHeader;
    }

    // Grows the block in place when it is the last one handed out.
    bool grow(void* block, std::size_t size)
    {
        char* const start = static_cast<char*>(block);
        const std::size_t old = roundedUp(sizeOf(block));
        if (start + old != base + used || size > ReservedBytes
            || roundedUp(size) - old > ReservedBytes - used)
            return false;
        QUILL_ARENA_UNPOISON(base + used, roundedUp(size) - old);
        used += roundedUp(size) - old;
        if (used > highWater)
            highWater = used;
        std::memcpy(start - BlockHeader, &size, sizeof size);
        return true;
    }

    void giveBack()
    {
        QUILL_ARENA_POISON(base, used);
        used = 0;
        if (highWater > KeptBytes) {
            madvise(base + KeptBytes, highWater - KeptBytes, MADV_DONTNEED);
            highWater = KeptBytes;
        }
    }
};

// Plain, so that the allocation functions may read it at any moment of a thread's life; in
// the static block, as it is read at every allocation libxml2 makes.
__attribute__((tls_model("initial-exec"))) thread_local Region* t_region = nullptr;

// Unmaps the thread's region when the thread ends; the functions then see none.
struct RegionOwner
{
    ~RegionOwner()
    {
        Region* const region = t_region;
        t_region = nullptr;
        if (region) {
            munmap(region->base, ReservedBytes);
            delete region;
        }
    }
};
thread_local RegionOwner t_regionOwner;

Region* regionOfThisThread()
{
    if (!t_region) {
        void* const base = mmap(nullptr, ReservedBytes, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED)
            return nullptr;
        (void)&t_regionOwner; // its end unmaps the region
        t_region = new Region{static_cast<char*>(base)};
    }
    return t_region;
}

void* arenaMalloc(std::size_t size)
{
    Region* const region = t_region;
    if (region && region->filling) {
        if (void* block = region->take(size))
            return block;
    }
    return std::malloc(size);
}

void arenaFree(void* pointer)
{
    const Region* const region = t_region;
    if (region && region->holds(pointer))
        return;
    std::free(pointer);
}

void* arenaRealloc(void* pointer, std::size_t size)
{
    Region* const region = t_region;
    if (!pointer)
        return arenaMalloc(size);
    if (!region || !region->holds(pointer))
        return std::realloc(pointer, size);
    const std::size_t old = Region::sizeOf(pointer);
    if (size <= old)
        return pointer;
    if (region->filling && region->grow(pointer, size))
        return pointer;
    void* const moved = arenaMalloc(size);
    if (moved)
        std::memcpy(moved, pointer, old);
    return moved;
}

char* arenaStrdup(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    auto* const copy = static_cast<char*>(arenaMalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

} // namespace

void XmlArena::install()
{
    xmlMemSetup(&arenaFree, &arenaMalloc, &arenaRealloc, &arenaStrdup);
}

XmlArena::Lease::Lease()
{
    Region* const region = regionOfThisThread();
    if (region && !region->leased) {
        region->leased = true;
        m_region = region;
    }
}

XmlArena::Lease::~Lease()
{
    if (!m_region)
        return;
    auto* const region = static_cast<Region*>(m_region);
    region->filling = false;
    region->leased = false;
    region->giveBack();
}

XmlArena::Filling::Filling(const Lease* lease)
{
    // Only on the thread whose region it is: the frees of another thread would not know it.
    if (lease && lease->m_region && lease->m_region == t_region && !t_region->filling) {
        t_region->filling = true;
        m_filling = true;
    }
}

XmlArena::Filling::~Filling()
{
    if (!m_filling)
        return;
    xmlResetLastError();
    t_region->filling = false;
}
