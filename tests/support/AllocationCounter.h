#pragma once

#include <cstddef>

// Counts heap allocations and frees made on threads marked real-time (the audio
// device's callback thread and the node player's workers). The test binary
// that links AllocationCounter.cpp replaces the global operator new/delete.
namespace allocationCounter
{
void setCounting (bool shouldCount) noexcept;
std::size_t getRealtimeAllocations() noexcept;
std::size_t getRealtimeFrees() noexcept;
} // namespace allocationCounter
