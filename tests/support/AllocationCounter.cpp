#include "AllocationCounter.h"
#include "engine/RealtimeThread.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    std::atomic<bool> counting { false };
    std::atomic<std::size_t> allocations { 0 };
    std::atomic<std::size_t> frees { 0 };

    void* allocate (std::size_t size)
    {
        if (counting.load (std::memory_order_relaxed) && realtime::isCurrentThreadRealtime())
            allocations.fetch_add (1, std::memory_order_relaxed);

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void release (void* p) noexcept
    {
        if (p != nullptr && counting.load (std::memory_order_relaxed) && realtime::isCurrentThreadRealtime())
            frees.fetch_add (1, std::memory_order_relaxed);

        std::free (p);
    }
}

namespace allocationCounter
{
void setCounting (bool shouldCount) noexcept { counting.store (shouldCount); }
std::size_t getRealtimeAllocations() noexcept { return allocations.load(); }
std::size_t getRealtimeFrees() noexcept { return frees.load(); }
} // namespace allocationCounter

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
