/*
 * Keeps one flag per thread, false until that thread marks itself; no call clears it.
 */
#include "engine/RealtimeThread.h"

namespace realtime
{
namespace
{
    thread_local bool currentThreadIsRealtime = false;
}

void markCurrentThreadRealtime() noexcept { currentThreadIsRealtime = true; }
bool isCurrentThreadRealtime() noexcept { return currentThreadIsRealtime; }
} // namespace realtime
