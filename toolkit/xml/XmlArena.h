#pragma once

// A document read to be used once and dropped (a page read for one transformation) costs
// libxml2 a malloc for each node, name and text, and a free for each when the tree goes:
// about a fifth of such a run. Read into an arena, it takes its memory from a region of the
// reading thread's own, one bump of a pointer each, and gives it all back at once.
//
// Once installed, libxml2's allocation functions are this file's: they hand out the arena's
// memory only on a thread that is filling its arena, and pass everything else to malloc,
// realloc and free, which is all they were before. A free of the arena's memory does
// nothing; a tree in the arena is still freed as usual (xmlFreeDoc) before the arena is
// given back, which frees what came from malloc in it and releases the dictionary's lock.
// Trees made while the arena fills must therefore not outlive the lease, nor go to another
// thread; nothing freed while it fills is reused, so it suits documents read whole.
class XmlArena
{
public:
    // Makes libxml2 allocate through the arena's functions; once, before reading.
    static void install();

    class Filling;

    // This thread's arena, for one document at a time; none when this thread holds it
    // already or no region could be reserved.
    class Lease
    {
    public:
        Lease();
        ~Lease(); // everything allocated in the arena is gone
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        bool held() const { return m_region != nullptr; }

    private:
        friend class XmlArena::Filling;
        void* m_region = nullptr; // the region leased, of the thread that made the lease
    };

    // While it lives, libxml2's allocations on this thread come from the leased arena (none
    // when the lease is not held). At its end libxml2's last error, which keeps copies of
    // the message, is cleared, so that nothing of the arena stays in libxml2's own state.
    class Filling
    {
    public:
        explicit Filling(const Lease* lease);
        ~Filling();
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        bool m_filling = false;
    };
};
