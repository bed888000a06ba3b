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
} // namespace allocationCounter
