#pragma once

// Marks the threads that must never lock, allocate, log or wait: the audio
// device's callback thread and the node player's workers. Debug checks and the
// allocation test read the mark, and the graph's play head gives the threads
// that run a block the position it took at the block's start.
namespace realtime
{
void markCurrentThreadRealtime() noexcept;
bool isCurrentThreadRealtime() noexcept;
} // namespace realtime
