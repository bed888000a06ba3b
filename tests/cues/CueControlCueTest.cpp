#include "CueTestSupport.h"
#include "cues/CommentCue.h"
#include "cues/CueControlCue.h"
#include "cues/CueFactory.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
struct CountingControlCue : public CueControlCue
{
    void start (DataModule* dataModule) override
    {
        ++starts;
        CueControlCue::start (dataModule);
    }

    int starts = 0;
};

// Two lists: A holds the control cue and two plain cues, B three plain cues
// and a group with one cue inside.
struct ControlTest : public ::testing::Test
{
    void SetUp() override
    {
        a = manager.addCueList();
        b = manager.addCueList();
        control = new CountingControlCue();
        a->insertCue (control, -1, false);
        a1 = add (a, "a1");
        b1 = add (b, "b1");
        b2 = add (b, "b2");
        group = new CueGroup();
        b->insertCue (group, -1, false);
        inGroup = new Cue (Cue::genericTypeId);
        group->insertCue (inGroup, -1, false);
    }

    static Cue* add (CueList* list, const juce::String& name)
    {
        auto* cue = new Cue (Cue::genericTypeId);
        cue->setName (name);
        list->insertCue (cue, -1, false);
        return cue;
    }

    void aim (int action, CueList* list, Cue* cue)
    {
        control->setControlAction (action);
        control->setExternalListId (list != nullptr ? list->getUid() : 0);
        control->setExternalCueId (cue != nullptr ? cue->getUid() : 0);
    }

    bool run() { return control->tick (&manager, nullptr); }

    CueListManager manager { nullptr };
    CueList *a = nullptr, *b = nullptr;
    CountingControlCue* control = nullptr;
    CueGroup* group = nullptr;
    Cue *a1 = nullptr, *b1 = nullptr, *b2 = nullptr, *inGroup = nullptr;
};
} // namespace

TEST_F (ControlTest, ActionsWorkOnDirectChildrenOfTheTargetList)
{
    aim (CueControlCue::fireCue, b, b2);
    b->setNextCue (b2);
    EXPECT_TRUE (run());
    EXPECT_EQ (manager.getLastFiredCue(), b2);
    EXPECT_EQ (b->getNextCue(), group); // firing the next cue moves the marker on

    manager.setLastFiredCue (nullptr);
    aim (CueControlCue::fireCue, b, inGroup); // inside a group: not searched
    EXPECT_TRUE (run());
    EXPECT_EQ (manager.getLastFiredCue(), nullptr);

    aim (CueControlCue::goNext, b, nullptr);
    b->setNextCue (nullptr);
    run();
    EXPECT_EQ (manager.getLastFiredCue(), b1); // no next cue: GO starts at the first
    EXPECT_EQ (b->getNextCue(), b2);

    aim (CueControlCue::setNextCue, b, b1);
    run();
    EXPECT_EQ (b->getNextCue(), b1);
    aim (CueControlCue::setNextCue, b, nullptr);
    run();
    EXPECT_EQ (b->getNextCue(), nullptr);

    ASSERT_EQ (manager.getArmedList(), a);
    aim (CueControlCue::armList, b, nullptr);
    run();
    EXPECT_EQ (manager.getArmedList(), b);
    EXPECT_FALSE (a->isArmed());
}

TEST_F (ControlTest, AGoneTargetListDoesNothing)
{
    aim (CueControlCue::goNext, b, nullptr);
    ASSERT_TRUE (manager.removeCueList (1));
    EXPECT_TRUE (run());
    EXPECT_EQ (manager.getLastFiredCue(), nullptr);
}

TEST_F (ControlTest, ACueThatWouldFireItselfRunsOnce)
{
    manager.startProcessing();

    // Fire Cue at itself, and GO on its own list when it is the only cue left
    // to fire: either would restart it, and the restart would fire it again.
    struct Case { int action; bool own; };
    for (auto c : { Case { CueControlCue::fireCue, true }, Case { CueControlCue::goNext, false } })
    {
        aim (c.action, a, c.own ? control : nullptr);
        a->setNextCue (nullptr);
        if (a1 != nullptr)
            a->removeCue (std::exchange (a1, nullptr), true);
        manager.setLastFiredCue (nullptr);
        control->starts = 0;

        a->fireCue (control, false);
        ASSERT_TRUE (cuetest::pumpUntil ([&] { return control->isActionFinished(); }));
        ASSERT_TRUE (cuetest::pumpUntil ([&] { return ! control->isRunning(); })) << c.action;
        cuetest::pumpMessages();
        EXPECT_EQ (control->starts, 1) << c.action;
    }

    manager.stopProcessing();
}

// Two control cues in two lists, each firing the other's group: one GO runs
// each once, where they used to fire each other at every step of the timer.
// A third control cue further down the chain may still fire a group that is
// not on it.
TEST_F (ControlTest, ControlCuesThatFireEachOtherRunOnceEachPerGo)
{
    auto* groupA = new CueGroup();
    a->insertCue (groupA, 0, false);
    auto* toB = new CountingControlCue();
    groupA->insertCue (toB, -1, false);
    auto* groupB = new CueGroup();
    b->insertCue (groupB, -1, false);
    auto* toA = new CountingControlCue();
    groupB->insertCue (toA, -1, false);
    auto* third = new CountingControlCue();
    groupB->insertCue (third, -1, false);

    toB->setControlAction (CueControlCue::fireCue);
    toB->setExternalListId (b->getUid());
    toB->setExternalCueId (groupB->getUid());
    toA->setControlAction (CueControlCue::fireCue);
    toA->setExternalListId (a->getUid());
    toA->setExternalCueId (groupA->getUid());
    third->setControlAction (CueControlCue::goNext);
    third->setExternalListId (b->getUid());
    b->setNextCue (b1);

    a->setNextCue (groupA);
    a->go();
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return b->getNextCue() == b2; })); // the third cue's GO
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // forty ticks

    EXPECT_EQ (toB->starts, 1);
    EXPECT_EQ (toA->starts, 1);
    EXPECT_EQ (third->starts, 1);

    // A fresh GO is a new chain: it runs again, once.
    a->setNextCue (groupA);
    a->go();
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return toA->starts == 2; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (toB->starts, 2);
    EXPECT_EQ (toA->starts, 2);
}

TEST (ControlCueState, NamesFollowTheActionAndLoadsKeepTheStoredOnes)
{
    std::unique_ptr<Cue> made (CueFactory::createCue (CueControlCue::typeIdValue));
    auto* cue = dynamic_cast<CueControlCue*> (made.get());
    ASSERT_NE (cue, nullptr);
    EXPECT_EQ (cue->getDisplayName(), "Go Next");
    cue->setControlAction (CueControlCue::setNextCue);
    EXPECT_EQ (cue->getDisplayName(), "Set Next Cue");
    cue->setControlAction (9);
    EXPECT_EQ (cue->getDefaultName(), "Set Next Cue");
    cue->setExternalListId (-7);
    cue->setExternalCueId (-8);

    juce::ValueTree tree ("Cue");
    cue->saveState (tree);
    EXPECT_EQ ((juce::int64) tree["ExternalListId"], 4294967296LL - 7);
    tree.setProperty ("DefaultName", "Kept", nullptr);

    CueControlCue loaded;
    loaded.loadState (tree, false);
    EXPECT_EQ (loaded.getDefaultName(), "Kept");
    EXPECT_EQ (loaded.getExternalListId(), -7);
    EXPECT_EQ (loaded.getExternalCueId(), -8);
    EXPECT_EQ (loaded.getControlAction(), 9);

    std::unique_ptr<Cue> copy (loaded.clone());
    EXPECT_EQ (dynamic_cast<CueControlCue*> (copy.get())->getExternalCueId(), -8);
    EXPECT_NE (copy->getUid(), loaded.getUid());
}

TEST (CommentCueState, TheTextNamesTheCueAndIsStored)
{
    std::unique_ptr<Cue> made (CueFactory::createCue (CommentCue::typeIdValue));
    auto* cue = dynamic_cast<CommentCue*> (made.get());
    ASSERT_NE (cue, nullptr);
    EXPECT_EQ (cue->getDefaultName(), "");
    cue->setComment ("Wait for the actor");
    EXPECT_EQ (cue->getDisplayName(), "Wait for the actor");

    juce::ValueTree tree ("Cue");
    cue->saveState (tree);
    tree.setProperty ("DefaultName", "Stored", nullptr);
    CommentCue loaded;
    loaded.loadState (tree, false);
    EXPECT_EQ (loaded.getComment(), "Wait for the actor");
    EXPECT_EQ (loaded.getDefaultName(), "Stored");
    EXPECT_TRUE (loaded.tick (nullptr, nullptr)); // nothing to do: done at once
}
