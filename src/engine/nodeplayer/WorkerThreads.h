#pragma once

#include "NodePlayer.h"

#include <semaphore.h>

#include <atomic>
#include <thread>
#include <vector>

namespace nodeplayer
{
// The node player's helper threads. Each waits for the audio thread to open a
// block, takes ready nodes from the block's queue until the root is done, and
// then waits again in the way its pool kind prescribes. The audio thread wakes
// sleeping workers with a semaphore post, which never blocks the poster.
class WorkerThreads
{
public:
    WorkerThreads (LockFreeMultiThreadedNodePlayer&, ThreadPoolKind, size_t numThreads);
    ~WorkerThreads();

    size_t size() const noexcept { return threads.size(); }

    // Audio thread, after the block's queue is filled: announce and wake.
    void blockStarted() noexcept;

private:
    void run (size_t index);
    void sleepUntilWoken (std::uint32_t lastSeenGeneration) noexcept;

    LockFreeMultiThreadedNodePlayer& player;
    const ThreadPoolKind kind;
    std::vector<std::thread> threads;
    std::atomic<bool> shouldExit { false };
    alignas (64) std::atomic<std::uint32_t> generation { 0 };
    alignas (64) std::atomic<int> sleepers { 0 };
    sem_t wakeUp;
};
} // namespace nodeplayer
