#include "control/parameters/ParameterChangeQueue.h"
#include "engine/RealtimeThread.h"
#include "engine/nodeplayer/SpinPause.h"

#include <thread>

namespace
{
    // A writer holds the lock for a copy of 16 bytes; a few hundred pauses
    // cover any amount of plain contention, so running out of them means the
    // holder was preempted.
    constexpr int realtimeSpinLimit = 256;

    // Other threads may wait, but give the core away instead of burning it.
    constexpr int spinsBeforeYield = 64;
}

bool ParameterChangeQueue::lockWriters() noexcept
{
    const bool realtimeWriter = realtime::isCurrentThreadRealtime();
    int spins = 0;

    for (;;)
    {
        if (! writerBusy.exchange (true, std::memory_order_acquire))
            return true;

        while (writerBusy.load (std::memory_order_relaxed))
        {
            if (realtimeWriter && spins >= realtimeSpinLimit)
                return false;

            if (! realtimeWriter && spins >= spinsBeforeYield)
                std::this_thread::yield();
            else
                nodeplayer::spinPause();

            ++spins;
        }
    }
}

void ParameterChangeQueue::unlockWriters() noexcept
{
    writerBusy.store (false, std::memory_order_release);
}

bool ParameterChangeQueue::push (const ParameterChange& change) noexcept
{
    if (! lockWriters())
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    const bool hasRoom = size1 + size2 > 0;

    if (hasRoom)
    {
        entries[(size_t) (size1 > 0 ? start1 : start2)] = change;
        fifo.finishedWrite (1);
    }

    unlockWriters();
    return hasRoom;
}

bool ParameterChangeQueue::pop (ParameterChange& change) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return false;

    change = entries[(size_t) (size1 > 0 ? start1 : start2)];
    fifo.finishedRead (1);
    return true;
}
