#include "ControlFixtures.h"
#include "control/maps/ControlAssignment.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "control/parameters/ParameterChangeQueue.h"
#include "engine/RealtimeThread.h"
#include "project/DataModule.h"
#include "support/TemporarySettings.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// How parameter changes travel from any thread to the assignments of their
// controllable: the queue, its wake-ups, and the dispatch on the message
// thread.

namespace
{
// A controllable with one control following its parameter 7 through a plain
// assignment, so every delivered change shows up as feedback.
struct FollowedControllable
{
    explicit FollowedControllable (juce::WeakReference<ControllerManager> manager = nullptr)
        : target (manager)
    {
        control = controller.addNewControl();
        assignment = std::make_unique<ControlAssignment> (control, &target, parameterId);
        control->addListener (&shown);
        shown.feedback.clear();
    }

    ~FollowedControllable() { control->removeListener (&shown); }

    static constexpr juce::int32 parameterId = 7;
    TestController controller;
    KsControl* control = nullptr;
    TestControllable target;
    std::unique_ptr<ControlAssignment> assignment;
    FeedbackRecorder shown;
};
} // namespace

TEST (ParameterChangeQueue, HoldsNinetyFiveAndDropsTheRest)
{
    FollowedControllable f;

    for (int i = 0; i < 96; ++i)
        f.target.notifyParameterChanged (f.parameterId, (float) i / 100.0f, nullptr);

    pumpMessages();
    ASSERT_EQ (f.shown.feedback.size(), 95u);

    for (int i = 0; i < 95; ++i)
        EXPECT_EQ (f.shown.feedback[(size_t) i], (float) i / 100.0f) << i;

    // Nothing of the burst is left for later wake-ups.
    pumpMessages();
    EXPECT_EQ (f.shown.feedback.size(), 95u);

    // The queue takes changes again once drained.
    f.target.notifyParameterChanged (f.parameterId, 0.99f, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.shown.feedback.size() == 96u; }));
    EXPECT_EQ (f.shown.feedback.back(), 0.99f);
}

// Changes from threads that may not post messages, real-time or not, reach the
// message thread through the sweep.
TEST (ParameterChangeQueue, ChangesFromOtherThreadsAreCollected)
{
    for (bool realtimeThread : { false, true })
    {
        SCOPED_TRACE (realtimeThread ? "audio thread" : "plain thread");
        FollowedControllable f;

        std::thread pusher ([&] {
            if (realtimeThread)
                realtime::markCurrentThreadRealtime();

            for (int i = 0; i < 10; ++i)
                f.target.notifyParameterChanged (f.parameterId, (float) i / 10.0f, nullptr);
        });
        pusher.join();

        ASSERT_TRUE (pumpMessagesUntil ([&] { return f.shown.feedback.size() == 10u; }));
        EXPECT_EQ (f.shown.feedback[3], 0.3f);
    }
}

// Two writers at once, a reader at the same time: every entry arrives whole,
// each writer's entries in its order, and nothing is counted twice or lost
// beyond what the queue reported as dropped.
TEST (ParameterChangeQueue, ConcurrentWritersNeverCorruptAnEntry)
{
    ParameterChangeQueue queue;
    constexpr int acceptedPerWriter = 20000;
    std::array<KsControl*, 2> sources { reinterpret_cast<KsControl*> (0x1000), reinterpret_cast<KsControl*> (0x2000) };
    std::array<std::atomic<int>, 2> accepted { { 0, 0 } };
    std::atomic<int> writersDone { 0 }, writersReady { 0 };

    // Each writer goes on until a fair share of its entries got in, however
    // the scheduler treats it; both start together, so that they overlap.
    auto write = [&] (int writer) {
        writersReady.fetch_add (1);

        while (writersReady.load() < 2)
            std::this_thread::yield();

        for (int seq = 0; accepted[(size_t) writer].load() < acceptedPerWriter && seq < (1 << 24); ++seq)
        {
            if (queue.push ({ (float) seq, (writer << 24) | seq, sources[(size_t) writer] }))
                accepted[(size_t) writer].fetch_add (1);
            else
                std::this_thread::yield();
        }

        writersDone.fetch_add (1);
    };

    std::thread first (write, 0), second (write, 1);

    std::array<int, 2> received { 0, 0 }, lastSeq { -1, -1 };
    int corrupt = 0, outOfOrder = 0;
    ParameterChange change;

    for (;;)
    {
        const bool finished = writersDone.load() == 2;

        while (queue.pop (change))
        {
            const int writer = change.parameterId >> 24;
            const int seq = change.parameterId & 0xffffff;

            if (writer < 0 || writer > 1 || change.value != (float) seq || change.source != sources[(size_t) writer])
            {
                ++corrupt;
                continue;
            }

            if (seq <= lastSeq[(size_t) writer])
                ++outOfOrder;

            lastSeq[(size_t) writer] = seq;
            ++received[(size_t) writer];
        }

        if (finished)
            break;
    }

    first.join();
    second.join();

    EXPECT_EQ (corrupt, 0);
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (received[0], accepted[0].load());
    EXPECT_EQ (received[1], accepted[1].load());
    EXPECT_EQ (received[0], acceptedPerWriter);
    EXPECT_EQ (received[1], acceptedPerWriter);
}

// The same through a controllable, with its wake-ups and dispatch: values
// that encode the writer and a sequence number come out whole and in order.
TEST (ParameterChangeQueue, TwoThreadsPushingIntoOneControllable)
{
    FollowedControllable f;
    constexpr int perWriter = 20000;
    std::atomic<int> writersDone { 0 };

    // Both writers pause now and then, so that each finds room in the queue.
    auto write = [&] (int writer) {
        for (int seq = 0; seq < perWriter; ++seq)
        {
            f.target.notifyParameterChanged (f.parameterId, (float) ((writer << 20) | seq) / (float) (1 << 21), nullptr);

            if (seq % 16 == 15)
                std::this_thread::sleep_for (std::chrono::microseconds (100));
        }

        writersDone.fetch_add (1);
    };

    std::thread first (write, 0), second (write, 1);

    while (writersDone.load() < 2)
        pumpMessages (1);

    first.join();
    second.join();
    pumpMessages();

    std::array<int, 2> received { 0, 0 }, lastSeq { -1, -1 };
    int corrupt = 0, outOfOrder = 0;

    for (auto value : f.shown.feedback)
    {
        const auto code = value * (float) (1 << 21);
        const int whole = (int) code;
        const int writer = whole >> 20, seq = whole & 0xfffff;

        if ((float) whole != code || writer > 1 || seq >= perWriter)
        {
            ++corrupt;
            continue;
        }

        outOfOrder += seq <= lastSeq[(size_t) writer] ? 1 : 0;
        lastSeq[(size_t) writer] = seq;
        ++received[(size_t) writer];
    }

    EXPECT_EQ (corrupt, 0);
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_GT (received[0], 0);
    EXPECT_GT (received[1], 0);
}

// A processor removed right after a parameter change: its wake-up, posted or
// left to the sweep, must find nothing to do.
TEST (ParameterChangeDispatch, APendingDispatchOfADeletedControllableDoesNothing)
{
    ControllerManager manager (nullptr);

    for (bool fromMessageThread : { true, false })
    {
        SCOPED_TRACE (fromMessageThread ? "posted wake-up" : "sweep");
        int deliveries = 0;
        auto target = std::make_unique<TestControllable> (&manager);
        target->deliveries = &deliveries;
        target->values[3] = 0.9f;

        auto push = [&] { target->notifyParameterChanged (3, 0.9f, nullptr); };

        if (fromMessageThread)
            push();
        else
            std::thread (push).join();

        target.reset();
        pumpMessages();

        EXPECT_EQ (deliveries, 0);
        EXPECT_EQ (manager.getTouchedParameterValue(), 0.0f);
    }
}

// A callback of the dispatch may delete the controllable itself, even the
// last one there is; the dispatch then stops instead of touching it again,
// whether a posted wake-up or the sweep runs it.
TEST (ParameterChangeDispatch, StopsWhenACallbackDeletesTheControllable)
{
    for (bool fromMessageThread : { true, false })
    {
        SCOPED_TRACE (fromMessageThread ? "posted wake-up" : "sweep");
        TestController controller;
        auto* control = controller.addNewControl();
        auto target = std::make_unique<TestControllable>();
        auto assignment = std::make_unique<ControlAssignment> (control, target.get(), 1);
        int deliveries = 0;
        target->deliveries = &deliveries;

        // As its map would: the assignment goes first, then the controllable.
        controller.onShowText = [&] {
            assignment.reset();
            target.reset();
        };

        auto push = [&] {
            for (int i = 0; i < 5; ++i)
                target->notifyParameterChanged (1, 0.5f, nullptr);
        };

        if (fromMessageThread)
            push();
        else
            std::thread (push).join();

        ASSERT_TRUE (pumpMessagesUntil ([&] { return target == nullptr; }));
        pumpMessages();
        EXPECT_EQ (deliveries, 1);
    }
}

// A toggle has no source: every control of the parameter gets exactly 1 or 0,
// the one that caused it too, even before it ever moved.
TEST (ParameterChangeDispatch, ToggledStatesReachEveryControlAsOneOrZero)
{
    TestController controller;
    auto* button = controller.addNewControl (KsControl::button);
    ASSERT_FALSE (button->getTransform().getEchoFeedback());
    TestControllable target;
    ControlAssignment assignment (button, &target, bypassParameterId);
    FeedbackRecorder shown;
    button->addListener (&shown);

    target.notifyParameterToggled (bypassParameterId, true);
    target.notifyParameterToggled (bypassParameterId, false);
    pumpMessages();

    EXPECT_EQ (shown.feedback, (std::vector<float> { 1.0f, 0.0f }));
    button->removeListener (&shown);
}

// Assignments that leave during the walk (a feedback callback removing
// another) are skipped without error; the rest still get their feedback.
TEST (ParameterChangeDispatch, AssignmentsRemovedDuringTheWalkAreSkipped)
{
    TestController controller;
    TestControllable target;
    std::array<KsControl*, 3> controls {};
    std::array<std::unique_ptr<ControlAssignment>, 3> assignments;
    std::array<FeedbackRecorder, 3> shown;

    for (size_t i = 0; i < 3; ++i)
    {
        controls[i] = controller.addNewControl();
        assignments[i] = std::make_unique<ControlAssignment> (controls[i], &target, 1);
        controls[i]->addListener (&shown[i]);
        shown[i].feedback.clear();
    }

    // The walk runs from the last assignment to the first.
    shown[2].onFeedback = [&] (float) { assignments[1].reset(); };

    target.notifyParameterChanged (1, 0.4f, nullptr);
    pumpMessages();

    EXPECT_FALSE (shown[2].feedback.empty());
    EXPECT_TRUE (shown[1].feedback.empty());
    EXPECT_EQ (shown[0].feedback, (std::vector<float> { 0.4f }));
    EXPECT_EQ (target.getAssignments().size(), 2);

    for (size_t i = 0; i < 3; ++i)
        controls[i]->removeListener (&shown[i]);
}

// Every dispatched change makes its parameter the Touch'n Turn target of the
// data module's controller manager.
TEST (ParameterChangeDispatch, TheChangedParameterBecomesTheTouchAndTurnTarget)
{
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    auto* manager = data->getControllerManager();
    ASSERT_NE (manager, nullptr);
    ASSERT_NE (manager->getActiveMap(), nullptr);
    EXPECT_EQ (manager->getActiveMap()->getName(), "Default Controller Map");

    TestControllable first (manager, "Processor1");
    first.values[3] = 0.3f;

    {
        TestControllable second (manager, "Processor2");
        second.values[4] = 0.8f;

        first.notifyParameterChanged (3, 0.3f, nullptr);
        pumpMessages();
        EXPECT_FLOAT_EQ (manager->getTouchedParameterValue(), 0.3f);

        second.notifyParameterChanged (4, 0.8f, nullptr);
        pumpMessages();
        EXPECT_FLOAT_EQ (manager->getTouchedParameterValue(), 0.8f);
    }

    EXPECT_EQ (manager->getTouchedParameterValue(), 0.0f); // its controllable is gone
    first.refreshFeedback(); // an empty active map: nothing to send, nothing breaks
}

TEST (Controllable, FindsItselfOnlyByItsExactIdText)
{
    TestControllable target (nullptr, "Processor12");
    EXPECT_EQ (target.findById ("Processor12"), &target);
    EXPECT_EQ (target.findById ("Processor1"), nullptr);
    EXPECT_EQ (target.findById ("processor12"), nullptr);
    EXPECT_EQ (target.findById (""), nullptr);
}

TEST (Controllable, ParameterTreeNodes)
{
    TestControllable target (nullptr, "Processor3");
    juce::ValueTree parent ("PluginTree");
    target.buildParameterTree (parent);

    ASSERT_EQ (parent.getNumChildren(), 1);
    const auto group = parent.getChild (0);
    EXPECT_TRUE (group.hasType ("ControllerMapNode"));
    ASSERT_EQ (group.getNumProperties(), 3);
    EXPECT_EQ (group.getPropertyName (0).toString(), "ctrl_ControllableId");
    EXPECT_EQ (group.getPropertyName (1).toString(), "ctrl_ParameterId");
    EXPECT_EQ (group.getPropertyName (2).toString(), "ctrl_ParameterName");
    EXPECT_EQ (group["ctrl_ControllableId"].toString(), "Processor3");
    EXPECT_TRUE (group["ctrl_ParameterId"].isInt());
    EXPECT_EQ ((int) group["ctrl_ParameterId"], -1);
    EXPECT_EQ ((int) group.getChild (0)["ctrl_ParameterId"], bypassParameterId);
    EXPECT_EQ (group.getChild (0)["ctrl_ParameterName"].toString(), "Bypass Processing");
}

TEST (Controllable, ListsEachAssignmentOnce)
{
    TestController controller;
    auto* control = controller.addNewControl();
    TestControllable target;
    ControlAssignment assignment (control, &target, 1);

    target.addAssignment (&assignment);
    target.addAssignment (nullptr);
    EXPECT_EQ (target.getAssignments().size(), 1);

    target.removeAssignment (nullptr);
    target.removeAssignment (&assignment);
    target.removeAssignment (&assignment);
    EXPECT_TRUE (target.getAssignments().isEmpty());
}
