#pragma once

#include <cstddef>

// Counts heap allocations and frees made on threads marked real-time (the audio
// device's callback thread and the node player's workers). The test binary
// that links AllocationCounter.cpp replaces the C allocator's entry points
// (malloc, calloc, realloc, free, memalign, aligned_alloc, posix_memalign),
// through which operator new and delete and JUCE's own buffers all go
// (except under a sanitizer, see below).
namespace allocationCounter
{
// Starting to count sets both counts back to zero.
void setCounting (bool shouldCount) noexcept;
std::size_t getRealtimeAllocations() noexcept;
std::size_t getRealtimeFrees() noexcept;

// False in a sanitizer build, where only operator new and delete are counted.
bool seesTheCAllocator() noexcept;

// While watched, a child that this process forks and that calls the allocator
// before a program replaces it ends at once with this status: another thread
// may have held the allocator's lock at the fork, and such a child would wait
// for it forever. A child started without fork (posix_spawn) is not seen.
constexpr int forkedChildTouchedTheHeap = 97;
void setWatchingForkedChildren (bool shouldWatch) noexcept;
} // namespace allocationCounter
