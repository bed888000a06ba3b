#pragma once

// Marks the threads that must never lock, allocate, log or wait: the audio
// device's callback thread and the node player's workers. Debug checks and the
// allocation test read the mark; nothing in the engine's logic depends on it.
namespace realtime
{
void markCurrentThreadRealtime() noexcept;
bool isCurrentThreadRealtime() noexcept;
} // namespace realtime
