#include "processors/BlockGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
void spinBriefly()
{
    for (volatile int i = 0; i < 200; ++i) {}
}
} // namespace

// A processing thread enters and leaves as fast as it can while this thread
// closes and opens the gate: once close() has returned, no block is inside
// until the gate opens again.
TEST (BlockGate, NoBlockIsInsideWhileTheGateIsClosed)
{
    BlockGate gate;
    std::atomic<bool> stop { false };
    std::atomic<bool> inside { false };
    std::atomic<int> blocks { 0 };

    std::thread processing ([&]
    {
        while (! stop.load())
        {
            const BlockGate::BlockScope scope (gate);

            if (scope.isEntered())
            {
                inside = true;
                spinBriefly();
                inside = false;
                ++blocks;
            }
        }
    });

    int seenInside = 0;

    for (int i = 0; i < 2000; ++i)
    {
        // Each round closes the gate on a processing thread that is running.
        for (const auto before = blocks.load(); blocks.load() == before;)
            std::this_thread::yield();

        gate.close();

        if (inside.load())
            ++seenInside;

        spinBriefly();

        if (inside.load())
            ++seenInside;

        gate.open();
    }

    stop = true;
    processing.join();
    EXPECT_EQ (seenInside, 0);
}

// The lock is recursive like the framework's, and shares its gate with
// other closers: blocks run again only when the outermost holder of every
// lock, and every other closer, has let go.
TEST (GatedLock, KeepsBlocksOutUntilEveryHolderLetsGo)
{
    BlockGate gate;
    GatedLock first (gate), second (gate);
    const auto blockRuns = [&gate] { return BlockGate::BlockScope (gate).isEntered(); };

    EXPECT_TRUE (blockRuns());
    {
        const GatedLock::ScopedLockType outer (first);
        {
            const GatedLock::ScopedLockType inner (first);
            EXPECT_FALSE (blockRuns());
        }
        EXPECT_FALSE (blockRuns());

        const GatedLock::ScopedLockType other (second);
        gate.close();
    }
    EXPECT_FALSE (blockRuns());
    gate.open();
    EXPECT_TRUE (blockRuns());
}
