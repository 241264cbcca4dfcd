#include "toolkit/foundation/archive/StackRoom.h"

#include <pthread.h>
#include <ucontext.h>

#include <exception>

#include "toolkit/foundation/ProcessMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define QUILL_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define QUILL_ASAN_FIBERS 1
#endif
#endif

namespace {

// Used when the thread's stack cannot be asked for: what every thread of ours has at least.
constexpr std::size_t assumedStack = 1024 * 1024;

const char* currentFrame()
{
    // The frame address stays on the real stack even when the sanitizer moves locals to its
    // own heap frames.
    return static_cast<const char*>(__builtin_frame_address(0));
}

// The thread's large stack, made at its first use and kept for the thread's life (its pages
// are given back after each use).
struct LargeStack
{
    char* base = nullptr;
    bool failed = false;
    bool inUse = false;
    ~LargeStack()
    {
        if (base)
            ProcessMemory::unmapStack(base, StackRoom::LargeStackSize);
    }
};
thread_local LargeStack largeStack;

struct Call
{
    const std::function<void()>* work = nullptr;
    std::exception_ptr error;
    ucontext_t caller;
    ucontext_t callee;
#ifdef QUILL_ASAN_FIBERS
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
#endif
};
thread_local Call* currentCall = nullptr;

void runCall()
{
    Call* call = currentCall;
#ifdef QUILL_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, &call->callerBottom, &call->callerSize);
#endif
    try {
        (*call->work)();
    } catch (...) {
        call->error = std::current_exception();
    }
#ifdef QUILL_ASAN_FIBERS
    __sanitizer_start_switch_fiber(nullptr, call->callerBottom, call->callerSize);
#endif
    swapcontext(&call->callee, &call->caller);
}

// The lowest address of the calling thread's own stack. Asking costs a parse of
// /proc/self/maps on the main thread, and every reader and writer needs it, so each thread
// asks once.
const char* threadStackFloor()
{
    thread_local const char* floor = [] {
        const char* found = nullptr;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* lowest = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && lowest && size)
                found = static_cast<const char*>(lowest);
            pthread_attr_destroy(&attributes);
        }
        return found;
    }();
    return floor;
}

} // namespace

StackRoom::StackRoom()
{
    const char* frame = currentFrame();
    m_floor = threadStackFloor();
    if (!m_floor || m_floor >= frame)
        m_floor = frame - assumedStack;
}

bool StackRoom::enough() const
{
    const char* frame = currentFrame();
    const LargeStack& stack = largeStack;
    const bool onLarge = stack.inUse && frame > stack.base && frame < stack.base + LargeStackSize;
    const char* floor = onLarge ? stack.base : m_floor;
    return frame > floor && std::size_t(frame - floor) > Reserve;
}

bool StackRoom::onLargeStack()
{
    return largeStack.inUse;
}

void StackRoom::runOnLargeStack(const std::function<void()>& work)
{
    LargeStack& stack = largeStack;
    if (!stack.base && !stack.failed) {
        stack.base = static_cast<char*>(ProcessMemory::mapStack(LargeStackSize));
        stack.failed = !stack.base;
    }
    if (stack.inUse) {
        work();
        return;
    }
    // Marked in use even when the work runs where it is, so that it does not ask again.
    struct InUse
    {
        LargeStack& stack;
        explicit InUse(LargeStack& s) : stack(s) { stack.inUse = true; }
        ~InUse() { stack.inUse = false; }
    };
    Call call;
    call.work = &work;
    if (!stack.base || getcontext(&call.callee) != 0) {
        const InUse mark(stack);
        work();
        return;
    }
    call.callee.uc_stack.ss_sp = stack.base;
    call.callee.uc_stack.ss_size = LargeStackSize;
    call.callee.uc_link = nullptr;
    makecontext(&call.callee, runCall, 0);
    Call* outer = currentCall;
    currentCall = &call;
    const InUse mark(stack);
#ifdef QUILL_ASAN_FIBERS
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, stack.base, LargeStackSize);
#endif
    swapcontext(&call.caller, &call.callee);
#ifdef QUILL_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    currentCall = outer;
    // The pages a deep document used go back; the address range stays for the next run.
    ProcessMemory::releasePages(stack.base, LargeStackSize);
    if (call.error)
        std::rethrow_exception(call.error);
}
