#include "CueTestSupport.h"
#include "cues/CueFactory.h"
#include "cues/CueGroup.h"

#include <gtest/gtest.h>

using namespace cuetest;

namespace
{
// Steps a fired group the way its list does until it stops running.
bool runToEnd (CueGroup& group)
{
    return pumpUntil ([&] { group.process (nullptr, nullptr); pumpMessages(); return ! group.getRunningFlag(); });
}

CueGroup* addGroup (CueGroup& parent, const juce::String& name, bool stepIn = false)
{
    auto* group = new CueGroup();
    group->setName (name);
    group->setGroupMode (stepIn);
    parent.insertCue (group, parent.getNumChildren(), false);
    return group;
}

RecordingCue* addAction (CueGroup& parent, const juce::String& name, std::vector<juce::String>* log = nullptr)
{
    auto* cue = new RecordingCue (name, log);
    parent.insertCue (cue, parent.getNumChildren(), false);
    return cue;
}
} // namespace

TEST (CueGroupRun, FireAllStartsEveryChildAndStepInOnlyTheActions)
{
    for (const bool stepIn : { false, true })
    {
        CueGroup group;
        group.setGroupMode (stepIn);
        auto* action = addAction (group, "X");
        auto* sub = addGroup (group, "G1");

        group.start (nullptr);
        EXPECT_TRUE (action->getRunningFlag());
        EXPECT_EQ (sub->getRunningFlag(), ! stepIn) << stepIn;
    }
}

TEST (CueGroupRun, ChildrenWithoutWaitsBeginInTheSameGroupStep)
{
    std::vector<juce::String> order;
    CueGroup group;
    auto* a = addAction (group, "A", &order);
    auto* b = addAction (group, "B", &order);

    group.start (nullptr);
    group.process (nullptr, nullptr); // hands the group's action over
    pumpMessages(); // the group's action steps both children, whose actions follow

    EXPECT_EQ (a->begins, 1);
    EXPECT_EQ (b->begins, 1);
    EXPECT_TRUE (runToEnd (group));
}

TEST (CueGroupRun, APostWaitHoldsTheChildrenAfterItAndChainsThem)
{
    std::vector<juce::String> order;
    CueGroup group;
    auto* a = addAction (group, "A", &order);
    auto* b = addAction (group, "B", &order);
    a->setPostWait (60000);

    group.start (nullptr);

    for (int i = 0; i < 6; ++i)
    {
        group.process (nullptr, nullptr);
        pumpMessages();
    }

    EXPECT_EQ (a->begins, 1);
    EXPECT_EQ (b->begins, 0);
    EXPECT_TRUE (group.getRunningFlag());

    // With a short post-wait B follows once it has passed, and the group ends after B.
    CueGroup chained;
    auto* c = addAction (chained, "C", &order);
    addAction (chained, "D", &order);
    c->setPostWait (20);
    order.clear();

    chained.start (nullptr);
    ASSERT_TRUE (runToEnd (chained));
    EXPECT_EQ (order, (std::vector<juce::String> { "C", "D" }));
}

TEST (CueGroupRun, StopEndsTheGroupAndEveryChild)
{
    CueGroup group;
    auto* a = addAction (group, "A");
    a->setPreWait (60000);
    group.start (nullptr);
    group.process (nullptr, nullptr);
    pumpMessages();

    group.stop();
    EXPECT_FALSE (group.getRunningFlag());
    EXPECT_FALSE (a->getRunningFlag());
}

//==============================================================================
TEST (CueGroupWalk, FindFollowingCueGoesThroughStepInSubGroupsAndClimbsOut)
{
    // root: X, S (step in: x1, G1, G2), F (fire all: f1), E (step in, no sub-groups), T
    CueGroup root;
    auto* x = addAction (root, "X");
    auto* s = addGroup (root, "S", true);
    addAction (*s, "x1");
    auto* g1 = addGroup (*s, "G1");
    auto* g2 = addGroup (*s, "G2");
    auto* f = addGroup (root, "F");
    addAction (*f, "f1");
    auto* e = addGroup (root, "E", true);
    addAction (*e, "e1");
    auto* t = addAction (root, "T");

    const struct
    {
        Cue* fired;
        Cue* following;
    } cases[] = {
        { x, s },
        { s, g1 }, // a step-in group continues with its first sub-group
        { g1, g2 },
        { g2, f }, // the last sub-group climbs out to the step-in group's sibling
        { f, e }, // a fire-all group continues with its sibling
        { e, t }, // a step-in group without sub-groups too, instead of ending the list
        { t, nullptr },
    };

    for (auto& c : cases)
        EXPECT_EQ (CueGroup::findFollowingCue (c.fired->getParent(), c.fired, false), c.following) << c.fired->getName();
}

TEST (CueGroupWalk, FindCueByNumberAndByIdSearchDepthFirst)
{
    CueGroup root;
    auto* one = addAction (root, "one");
    one->setCueNumber ("1");
    auto* two = addGroup (root, "two");
    two->setCueNumber ("2");
    auto* inner = addAction (*two, "inner");
    inner->setCueNumber ("2");
    auto* deep = addGroup (*two, "deep");
    auto* deepest = addAction (*deep, "deepest");
    deepest->setCueNumber ("3.1");
    auto* after = addAction (root, "after");
    after->setCueNumber ("3.1");

    EXPECT_EQ (root.findCueByNumber ("2"), two); // the group before its own children
    EXPECT_EQ (root.findCueByNumber ("3.1"), deepest);
    EXPECT_EQ (root.findCueByNumber ("4"), nullptr);

    // "deep" has no number, as the actions inside a cue have none: an empty
    // or blank number names no cue.
    for (const auto* blank : { "", "  ", "\t" })
        EXPECT_EQ (root.findCueByNumber (blank), nullptr) << "\"" << blank << "\"";

    EXPECT_EQ (root.findCueById (deepest->getUid()), deepest);
    EXPECT_EQ (root.getChildById (deepest->getUid()), nullptr);
    EXPECT_EQ (root.getChildById (0), nullptr);
    EXPECT_EQ (root.indexOfChildById (after->getUid()), 2);
}

// After the row at index, or in the gap before it where a drop puts it: the
// number always reads as the name does.
TEST (CueGroupEdit, InsertNewCueNumbersAndNamesTheGroupAfterTheRow)
{
    for (const juce::String parentNumber : { "", "5" })
    {
        CueGroup parent;
        parent.setCueNumber (parentNumber);
        for (auto* name : { "a", "b", "c" })
            addAction (parent, name);

        auto* added = parent.insertNewCue (2);
        EXPECT_EQ (parent.getChild (3), added);
        EXPECT_EQ (added->getName(), "Cue 3");
        EXPECT_EQ (added->getCueNumber(), parentNumber.isEmpty() ? "3" : "5.3");
        EXPECT_EQ (added->getParent(), &parent);

        auto* inGap = parent.insertNewCueBefore (1);
        EXPECT_EQ (parent.getChild (1), inGap);
        EXPECT_EQ (inGap->getName(), "Cue 2");
        EXPECT_EQ (inGap->getCueNumber(), parentNumber.isEmpty() ? "2" : "5.2");

        auto* atEnd = parent.insertNewCueBefore (parent.getNumChildren());
        EXPECT_EQ (parent.getChild (5), atEnd);
        EXPECT_EQ (atEnd->getName(), "Cue 6");
        EXPECT_EQ (atEnd->getCueNumber(), parentNumber.isEmpty() ? "6" : "5.6");
    }

    CueGroup parent;
    auto* unnumbered = new Cue();
    parent.insertCue (unnumbered, 0, true);
    EXPECT_EQ (unnumbered->getCueNumber(), "");
}

TEST (CueGroupEdit, CollectCuesOfTypeListsMatchesFlatWithTheirGroups)
{
    CueGroup list;
    auto* g = addGroup (list, "G");
    auto* a = new Cue (31);
    a->setName ("A");
    g->insertCue (a, 0, false);
    addAction (list, "other");

    juce::ValueTree out ("Cues");
    list.collectCuesOfType (31, true, out);

    ASSERT_EQ (out.getNumChildren(), 2);
    EXPECT_EQ (out.getChild (0)["Name"].toString(), "G");
    EXPECT_TRUE ((bool) out.getChild (0)["IsGroup"]);
    EXPECT_EQ ((int) out.getChild (1)["Id"], a->getUid());
    EXPECT_FALSE (out.getChild (1).hasProperty ("IsGroup"));
}

//==============================================================================
TEST (CueGroupStoredForm, NestedGroupsRoundTripAndUnknownTypesAreSkipped)
{
    CueGroup original;
    original.setGroupMode (true);
    auto* sub = addGroup (original, "Sub");
    sub->setCueNumber ("1.1");
    addAction (*sub, "Inner");

    juce::ValueTree tree ("KSCue");
    original.saveState (tree);

    // Stored children of types this build cannot make, and a stray tree.
    auto items = tree.getChildWithName ("CueGroupSubItems");
    for (int type : { 1, 15, 35, -1 })
        items.appendChild (juce::ValueTree ("KSCue", { { "CueTypeId", type }, { "CueName", "bad" } }), nullptr);
    items.appendChild (juce::ValueTree ("Other", { { "CueTypeId", 0 } }), nullptr);

    CueGroup loaded;
    loaded.loadState (tree, false);

    EXPECT_TRUE (loaded.getGroupMode());
    ASSERT_EQ (loaded.getNumChildren(), 1);
    auto* loadedSub = dynamic_cast<CueGroup*> (loaded.getChild (0));
    ASSERT_NE (loadedSub, nullptr);
    EXPECT_EQ (loadedSub->getUid(), sub->getUid());
    EXPECT_EQ (loadedSub->getCueNumber(), "1.1");
    ASSERT_EQ (loadedSub->getNumChildren(), 1);
    EXPECT_EQ (loadedSub->getChild (0)->getName(), "Inner");
    EXPECT_EQ (loadedSub->getParent(), &loaded);

    // A clone copies the whole tree under fresh uids.
    std::unique_ptr<Cue> copy (loaded.clone());
    auto* copiedSub = dynamic_cast<CueGroup*> (dynamic_cast<CueGroup&> (*copy).getChild (0));
    ASSERT_NE (copiedSub, nullptr);
    EXPECT_NE (copiedSub->getUid(), sub->getUid());
    EXPECT_NE (copiedSub->getChild (0)->getUid(), loadedSub->getChild (0)->getUid());
    EXPECT_EQ (copiedSub->getChild (0)->getName(), "Inner");
}

// A show saved by a build that knows more cue kinds keeps those cues: they
// do not run here, but a save writes them back unchanged at their place.
TEST (CueGroupStoredForm, CuesOfUnknownKindsAreWrittenBackAsTheyWere)
{
    CueGroup original;
    addAction (original, "First");
    addAction (original, "Last");

    juce::ValueTree tree ("KSCue");
    original.saveState (tree);
    auto items = tree.getChildWithName ("CueGroupSubItems");
    juce::ValueTree unknown ("KSCue", { { "CueTypeId", 35 }, { "CueName", "Future" }, { "Extra", "kept" } });
    unknown.appendChild (juce::ValueTree ("Payload", { { "x", 1 } }), nullptr);
    items.addChild (unknown.createCopy(), 1, nullptr);

    CueGroup once;
    once.loadState (tree, false);
    ASSERT_EQ (once.getNumChildren(), 2);

    juce::ValueTree saved ("KSCue");
    once.saveState (saved);
    const auto savedItems = saved.getChildWithName ("CueGroupSubItems");
    ASSERT_EQ (savedItems.getNumChildren(), 3);
    EXPECT_TRUE (savedItems.getChild (1).isEquivalentTo (unknown));
    EXPECT_EQ (savedItems.getChild (0)["CueName"].toString(), "First");
    EXPECT_EQ (savedItems.getChild (2)["CueName"].toString(), "Last");

    // Saved once more after a reload, still exactly one copy.
    CueGroup again;
    again.loadState (saved, false);
    juce::ValueTree savedAgain ("KSCue");
    again.saveState (savedAgain);
    EXPECT_EQ (savedAgain.getChildWithName ("CueGroupSubItems").getNumChildren(), 3);
}

//==============================================================================
TEST (CueTypeTable, TheFactoryMakesTheTypesOfThisBuildAndNothingForUnknownIds)
{
    std::unique_ptr<Cue> generic (CueFactory::createCue (0));
    ASSERT_NE (generic, nullptr);
    EXPECT_FALSE (generic->isGroup());
    EXPECT_EQ (generic->getDefaultName(), "");
    generic->updateDefaultName();
    EXPECT_EQ (generic->getDefaultName(), "Generic Cue");

    std::unique_ptr<Cue> group (CueFactory::createCue (16));
    ASSERT_NE (dynamic_cast<CueGroup*> (group.get()), nullptr);
    EXPECT_EQ (group->getName(), "Cue");
    EXPECT_FALSE (dynamic_cast<CueGroup&> (*group).getGroupMode());
    EXPECT_EQ (group->getNumChildren(), 0);

    for (int id : { -1, 1, 15, 35 })
    {
        EXPECT_EQ (CueFactory::createCue (id), nullptr) << id;
        EXPECT_EQ (CueFactory::findType (id), nullptr) << id;
    }

    // Every type the table knows: 0, 16 and 17 to 34, with the toolbar's names.
    const auto& table = CueFactory::getTypeTable();
    ASSERT_EQ (table.size(), 20u);
    EXPECT_EQ (table[0].typeId, 0);
    EXPECT_EQ (table[1].typeId, 16);
    for (int id = 17; id <= 34; ++id)
        EXPECT_EQ (table[(size_t) id - 15].typeId, id);

    EXPECT_STREQ (CueFactory::findType (17)->displayName, "Plugin Snapshot");
    EXPECT_STREQ (CueFactory::findType (26)->displayName, "Cue List Cue");
    EXPECT_STREQ (CueFactory::findType (34)->className, "OSCsendCue");

    for (auto& type : table)
        if (auto* cue = CueFactory::createCue (type.typeId))
        {
            EXPECT_EQ (cue->getTypeId(), type.typeId);
            delete cue;
        }
}
