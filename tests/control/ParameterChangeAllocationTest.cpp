#include "ControlFixtures.h"
#include "control/maps/ControlAssignment.h"
#include "engine/RealtimeThread.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Queuing parameter changes on the audio thread and the graph's workers must
// never touch the heap: not for the first change of a controllable (its
// wake-up), not when the queue is full, not while another writer holds the
// queue, not while the message thread drains it.
TEST (RealtimeParameterChanges, QueuingAllocatesNothingOnRealtimeThreads)
{
    TestController controller;
    auto* control = controller.addNewControl();
    TestControllable target;
    ControlAssignment assignment (control, &target, 1);
    FeedbackRecorder shown;
    control->addListener (&shown);

    allocationCounter::setCounting (true);
    std::atomic<int> running { 2 };
    std::atomic<bool> mayExit { false };

    auto audioThread = [&] (int seed) {
        realtime::markCurrentThreadRealtime();

        for (int i = 0; i < 20000; ++i)
        {
            target.notifyParameterChanged (1, (float) ((i + seed) % 100) / 100.0f, nullptr);
            target.notifyParameterToggled (bypassParameterId, i % 2 == 0);

            // Blocks of changes with gaps, so the queue both fills and drains.
            if (i % 40 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        running.fetch_sub (1);

        // A thread frees its own start-up state as it ends; that is no part
        // of queuing, so the count stops first.
        while (! mayExit.load())
            std::this_thread::yield();
    };

    std::thread audio (audioThread, 0), worker (audioThread, 50);

    // The message thread writes too (a processor state setter) and drains.
    for (int i = 0; running.load() > 0; ++i)
    {
        target.notifyParameterChanged (1, 0.5f, control);
        pumpMessages (1);
    }

    pumpMessages();
    allocationCounter::setCounting (false);
    mayExit.store (true);
    audio.join();
    worker.join();

    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), 0u);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), 0u);
    EXPECT_GT (shown.feedback.size(), 100u);

    control->removeListener (&shown);
}
