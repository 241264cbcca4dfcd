#pragma once

#include "core/CoreExport.h"

#include <cstddef>
#include <functional>

// The stack left to the calling thread. The archive's reader and writer recurse once per
// nested object, and a document's connections nest as deep as its longest chain of boxes, so
// they stop on the stack actually left rather than on a count of levels, and they run on a
// large stack of their own (runOnLargeStack) so that long chains fit.
class QUILL_CORE_EXPORT StackRoom
{
public:
    // Kept free below the deepest level: one level's frames between two checks, the refusal
    // and the unwinding after it take a small part of it.
    static constexpr std::size_t Reserve = 256 * 1024;
    // The private stack's size: address space only, its pages are used as it deepens.
    static constexpr std::size_t LargeStackSize = std::size_t(256) << 20;

    // Measures the stack the caller runs on (the thread's, or the large one); use the object
    // on that thread only.
    StackRoom();

    // True while more than Reserve bytes of stack lie below the caller's frame.
    bool enough() const;

    // True while the calling thread runs work given to runOnLargeStack.
    static bool onLargeStack();
    // Runs the work on this thread, on the thread's large stack unless it already runs there
    // or the stack cannot be had (then on the current one). An exception of the work is
    // thrown on here.
    static void runOnLargeStack(const std::function<void()>& work);

private:
    const char* m_floor = nullptr;
};
