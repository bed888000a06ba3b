#include "AllocationCounter.h"
#include "engine/RealtimeThread.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <unistd.h>

// A sanitizer brings its own allocator and intercepts the C entry points
// itself; replacing them too would mix two allocators. Under a sanitizer only
// operator new and delete are counted.
#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
 #define KESTRUM_COUNT_C_ALLOCATOR 0
#elif defined (__has_feature)
 #if __has_feature (thread_sanitizer) || __has_feature (address_sanitizer)
  #define KESTRUM_COUNT_C_ALLOCATOR 0
 #endif
#endif

#ifndef KESTRUM_COUNT_C_ALLOCATOR
 #define KESTRUM_COUNT_C_ALLOCATOR 1
#endif

// The C allocator's entry points are replaced for the whole test binary: JUCE's
// HeapBlock, MidiBuffer and AudioBuffer call malloc/realloc/calloc/free
// directly, and the default operator new and delete end up in malloc and free
// too, so counting here sees every way onto the heap. The real work is done by
// glibc's own implementations, which it exports under these names.
#if KESTRUM_COUNT_C_ALLOCATOR
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}
#endif

namespace
{
    std::atomic<bool> counting { false };
    std::atomic<std::size_t> allocations { 0 };
    std::atomic<std::size_t> frees { 0 };

    // Reads only a flag and the thread's own static TLS mark: nothing here may
    // allocate, or every allocation would recurse into itself.
    bool shouldCount() noexcept
    {
        return counting.load (std::memory_order_relaxed) && realtime::isCurrentThreadRealtime();
    }

    // Set in a forked child (its own copy of memory) while forks are watched.
    std::atomic<bool> watchingForks { false };
    std::atomic<bool> inWatchedChild { false };

    void noteForkedChild() noexcept
    {
        if (watchingForks.load (std::memory_order_relaxed))
            inWatchedChild.store (true, std::memory_order_relaxed);
    }

    void endWatchedChildOnTheHeap() noexcept
    {
        if (inWatchedChild.load (std::memory_order_relaxed))
            _exit (allocationCounter::forkedChildTouchedTheHeap);
    }

    void countAllocation() noexcept
    {
        endWatchedChildOnTheHeap();

        if (shouldCount())
            allocations.fetch_add (1, std::memory_order_relaxed);
    }

    void countFree (void* p) noexcept
    {
        if (p != nullptr)
            endWatchedChildOnTheHeap();

        if (p != nullptr && shouldCount())
            frees.fetch_add (1, std::memory_order_relaxed);
    }
}

namespace allocationCounter
{
void setCounting (bool shouldCount) noexcept
{
    // Each counting window starts from zero, so that one test's counts never
    // reach the next one's.
    if (shouldCount)
    {
        allocations.store (0);
        frees.store (0);
    }

    counting.store (shouldCount);
}
std::size_t getRealtimeAllocations() noexcept { return allocations.load(); }
std::size_t getRealtimeFrees() noexcept { return frees.load(); }
bool seesTheCAllocator() noexcept { return KESTRUM_COUNT_C_ALLOCATOR != 0; }

void setWatchingForkedChildren (bool shouldWatch) noexcept
{
    // The child's handler runs in every forked child, before fork returns there.
    static const auto registered = pthread_atfork (nullptr, nullptr, noteForkedChild);
    (void) registered;
    watchingForks.store (shouldWatch);
}
} // namespace allocationCounter

#if KESTRUM_COUNT_C_ALLOCATOR
extern "C"
{
void* malloc (std::size_t size) noexcept
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    countAllocation();
    return __libc_calloc (count, size);
}

// Growing, shrinking or moving a block all take the allocator's lock; only a
// realloc that merely frees counts as a free.
void* realloc (void* p, std::size_t size) noexcept
{
    if (p != nullptr && size == 0)
        countFree (p);
    else
        countAllocation();

    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    countFree (p);
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    countAllocation();
    auto* p = __libc_memalign (alignment, size);

    if (p == nullptr)
        return ENOMEM;

    *result = p;
    return 0;
}
} // extern "C"
#else
namespace
{
    void* allocate (std::size_t size)
    {
        countAllocation();

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void release (void* p) noexcept
    {
        countFree (p);
        std::free (p);
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
#endif
