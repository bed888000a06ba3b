/*
 * Exercises the view sets of a PluginWindowManager: numbering, cloning, recalling, removing,
 * storing, and what each does to the plug-in windows. Each test builds its own PluginWindowRig,
 * whose manager starts with one set, already active. Windows shown through the manager are
 * recorded in the active set, so the order of adding, recalling and showing decides which set
 * holds what. Stored state goes in and out as value trees, built here by storedItem and storedSet.
 * ActionLog collects the messages the manager sends, and tests create it after their setup so that
 * only the step under test is counted.
 */
#include "PluginWindowRig.h"

#include <set>

namespace
{
// Builds one window entry with the property names the loader reads. The null argument of each
// setProperty means that no undo history is kept.
juce::ValueTree storedItem (int pluginId, int x, int y, int w, int h, bool hidden = false)
{
    juce::ValueTree item ("storedViewSetItem");
    item.setProperty ("storedViewSetItemPluginId", pluginId, nullptr);
    item.setProperty ("storedViewSetItemPosX", x, nullptr);
    item.setProperty ("storedViewSetItemPosY", y, nullptr);
    item.setProperty ("storedViewSetItemWidth", w, nullptr);
    item.setProperty ("storedViewSetItemHeight", h, nullptr);
    item.setProperty ("storedViewSetItemWindowHidden", hidden, nullptr);
    return item;
}

// The items sit in a child of their own, "storedViewSetItems", which is added even when the list
// is empty. A tree node can have only one parent, so each item passed in must be newly made.
juce::ValueTree storedSet (const juce::String& name, int id, std::initializer_list<juce::ValueTree> items)
{
    juce::ValueTree set ("ViewSet");
    set.setProperty ("storedViewSetName", name, nullptr);
    set.setProperty ("storedViewSetId", id, nullptr);
    juce::ValueTree stored ("storedViewSetItems");

    for (const auto& item : items)
        stored.appendChild (item, nullptr);

    set.appendChild (stored, nullptr);
    return set;
}

// The part of the main display that task bars and the like leave free. Positions given relative to
// it are on screen, so a load has no cause to move them.
juce::Rectangle<int> mainUserArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}
} // namespace

TEST (ViewSets, NewSetsAreNumberedAndNeverShareAnId)
{
    PluginWindowRig rig;
    auto& manager = *rig.manager;
    ActionLog log (manager);

    // Made within the same millisecond, as a burst of commands would.
    for (int i = 0; i < 5; ++i)
        manager.addViewSet (false);

    // A std::set drops duplicates, so its size equals the number of view sets only if no two share
    // an id.
    std::set<int> ids;

    for (int i = 0; i < manager.getNumViewSets(); ++i)
        ids.insert (manager.getViewSet (i)->getId());

    // The set the manager starts with plus the five added.
    EXPECT_EQ ((int) ids.size(), 6);
    EXPECT_EQ (manager.getViewSet (2)->getName(), "View Set 3");
    EXPECT_EQ (log.arrived().size(), 5);

    // Names follow the count, so after a removal two sets can share one.
    manager.removeViewSet (manager.getViewSet (5));
    // Five sets remain, so the new one is the sixth and takes the name "View Set 6" that was just
    // freed.
    manager.addViewSet (false);
    EXPECT_EQ (manager.getViewSet (4)->getName(), "View Set 5");
    EXPECT_EQ (manager.getViewSet (5)->getName(), "View Set 6");
    // Removing the first leaves the sets named 2 to 6. The count is five again, so the next
    // addition is also called "View Set 6" and stands beside the older one.
    manager.removeViewSet (manager.getViewSet (0));
    manager.addViewSet (false);
    EXPECT_EQ (manager.getViewSet (5)->getName(), manager.getViewSet (4)->getName());
}

TEST (ViewSets, CloneTakesTheNameWithCopyAndBecomesActive)
{
    PluginWindowRig rig;
    auto& manager = *rig.manager;
    auto* drums = manager.getViewSet (0);
    manager.renameViewSet (drums, "Drums");
    ActionLog log (manager);
    // The result is dropped on purpose: the exact list compared at the end should hold the clone's
    // messages alone.
    log.arrived();

    manager.cloneViewSet (*drums);

    ASSERT_EQ (manager.getNumViewSets(), 2);
    EXPECT_EQ (manager.getViewSet (1)->getName(), "Drums Copy");
    EXPECT_EQ (manager.getActiveViewSet(), manager.getViewSet (1));
    EXPECT_NE (manager.getViewSet (1)->getId(), drums->getId());
    // The order matters too: the clone is announced before it is recalled, so a listener hears of
    // the set before it becomes the active one.
    EXPECT_EQ (log.arrived(), juce::StringArray ({ "ViewSetAdded", "ViewSetRecalled" }));
}

TEST (ViewSets, RecallIndexesOutsideTheListFollowTheirRules)
{
    PluginWindowRig rig;
    auto& manager = *rig.manager;
    manager.addViewSet (false);
    manager.addViewSet (false);
    // Three sets, so the valid indexes are 0 to 2, and the rows below that use count ask for 3 and
    // 4.
    const int count = manager.getNumViewSets();

    struct Case
    {
        int from, index, expected;
    };

    const Case cases[] = {
        { 2, -1, 0 },        // -1 counts as the first
        { 0, count, 2 },     // the count counts as the last
        { 1, count + 1, 1 }, // beyond that: nothing
        { 2, -5, 0 },        // anything further below: the first
    };

    for (const auto& c : cases)
    {
        // Each row sets its own starting point, and does so before the log exists, so this recall
        // is not mistaken for the one being tested.
        manager.recallViewSet (c.from);
        ASSERT_EQ (manager.getActiveViewSetIndex(), c.from);
        ActionLog log (manager);
        manager.recallViewSet (c.index);
        EXPECT_EQ (manager.getActiveViewSetIndex(), c.expected) << "recall " << c.index;
        // A message is expected only when the active set changes. Asking for index 4 from set 1
        // stays at 1 and must send nothing, while asking for 3 from set 0 moves to 2 and must send
        // one.
        EXPECT_EQ (log.arrived().contains ("ViewSetRecalled"), c.expected != c.from) << "recall " << c.index;
    }

    // By id: an unknown id does nothing.
    const auto secondId = manager.getViewSet (1)->getId();
    manager.recallViewSetById (secondId);
    EXPECT_EQ (manager.getActiveViewSetIndex(), 1);
    manager.recallViewSetById (-77);
    EXPECT_EQ (manager.getActiveViewSetIndex(), 1);
}

TEST (ViewSets, RemovingTheActiveSetRecallsANeighbourAndTheLastSetStays)
{
    PluginWindowRig rig;
    auto& manager = *rig.manager;
    auto* first = manager.getViewSet (0);
    auto* second = manager.addViewSet (false);
    auto* third = manager.addViewSet (false);

    // The first set is active, and has no set before it, so the following one takes over and moves
    // to index 0.
    manager.removeViewSet (first);
    EXPECT_EQ (manager.getActiveViewSet(), second);
    EXPECT_EQ (manager.getNumViewSets(), 2);

    manager.recallViewSet (1);
    ASSERT_EQ (manager.getActiveViewSet(), third);
    // Now the active set is the last in the list, so the one before it takes over.
    manager.removeViewSet (third);
    EXPECT_EQ (manager.getActiveViewSet(), second);

    ActionLog log (manager);
    // The only set left cannot go: the same object stays and remains active, yet the removal
    // message is still sent, so a listener cannot conclude from it that the count fell.
    manager.removeViewSet (second);
    EXPECT_EQ (manager.getNumViewSets(), 1);
    EXPECT_EQ (manager.getActiveViewSet(), second);
    EXPECT_TRUE (log.arrived().contains ("ViewSetRemoved"));
}

TEST (ViewSets, TheTreeRoundTripsAndSkipsPluginsThatAreGone)
{
    PluginWindowRig rig;
    auto* keys = rig.addFreePlugin ("Keys");
    auto* vox = rig.addFreePlugin ("Vox");
    const auto area = mainUserArea();

    juce::ValueTree stored ("WindowManager");
    // Three items: a known plug-in, an id that no plug-in has, and a hidden window. Skipping the
    // middle one moves the hidden one from index 2 to index 1, which is where it is looked for
    // below.
    stored.appendChild (storedSet ("Stage", 42, { storedItem (keys->getProcessorId(), area.getX() + 10, area.getY() + 20, 200, 100),
                                                  storedItem (987654, area.getX() + 30, area.getY() + 40, 200, 100),
                                                  storedItem (vox->getProcessorId(), area.getX() + 50, area.getY() + 60, 210, 110, true) }),
                        nullptr);
    stored.appendChild (juce::ValueTree ("SomethingElse"), nullptr);
    // A second set of the same id, as an older file may hold: kept as stored.
    stored.appendChild (storedSet ("Backline", 42, {}), nullptr);

    rig.manager->loadFromValueTree (stored);

    // The third child goes to the third place, which is past the end: a new
    // set is appended in the second.
    ASSERT_EQ (rig.manager->getNumViewSets(), 2);
    auto* stage = rig.manager->getViewSet (0);
    EXPECT_EQ (stage->getName(), "Stage");
    EXPECT_EQ (stage->getId(), 42);
    ASSERT_EQ (stage->getNumItems(), 2) << "the item of a plug-in that is gone is skipped";
    EXPECT_EQ (stage->getItem (1)->getProcessor(), vox);
    EXPECT_TRUE (stage->getItem (1)->isHidden());
    EXPECT_EQ (rig.manager->getViewSet (1)->getName(), "Backline");
    EXPECT_EQ (rig.manager->getViewSet (1)->getId(), 42);
    EXPECT_FALSE (rig.manager->isPluginWindowOpen (keys)) << "a load opens no window";

    juce::ValueTree saved ("WindowManager");
    rig.manager->saveToValueTree (saved);

    // A second manager over the same plug-in data, so the stored ids resolve to the same plug-ins
    // while the sets come from the saved tree alone.
    PluginWindowManager reread (rig.data());
    reread.loadFromValueTree (saved);
    juce::ValueTree again ("WindowManager");
    reread.saveToValueTree (again);

    // The two saves are compared with each other and not with the hand-made tree, which holds a
    // foreign child and an item that loading drops. The comparison covers types, properties and
    // children at all depths.
    EXPECT_TRUE (again.isEquivalentTo (saved)) << again.toXmlString() << saved.toXmlString();
    EXPECT_EQ (saved.getNumChildren(), 2);
    EXPECT_EQ (saved.getChild (0).getChildWithName ("storedViewSetItems").getChild (0)["storedViewSetItemPosY"],
               juce::var (area.getY() + 20));
}

TEST (ViewSets, StoredPositionsAreBroughtBackOntoTheScreens)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto* plugin = rig.addFreePlugin ("Keys");
    const auto id = plugin->getProcessorId();

    // Grows to the box around the user areas of all displays, from which the cases below measure
    // their edges.
    juce::Rectangle<int> all;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        all = all.isEmpty() ? display.userArea : all.getUnion (display.userArea);

    struct Case
    {
        const char* what;
        juce::Rectangle<int> stored, expected;
    };

    // A window partly over an edge is pushed back just far enough. If the box runs from 0 to 1280,
    // x 1230 with width 300 becomes 980. A window that lies wholly outside (from -500 to -200) or
    // is too wide to fit goes to 100, 100 instead. The size is kept in every row.
    const Case cases[] = {
        { "beyond the right edge", { all.getRight() - 50, 100, 300, 200 }, { all.getRight() - 300, 100, 300, 200 } },
        { "above the top", { 100, -40, 300, 200 }, { 100, 0, 300, 200 } },
        { "below the bottom", { 100, all.getBottom() - 10, 300, 200 }, { 100, all.getBottom() - 200, 300, 200 } },
        { "left of every display", { -500, 120, 300, 200 }, { 100, 100, 300, 200 } },
        { "wider than the displays", { 10, 10, all.getWidth() + 40, 200 }, { 100, 100, all.getWidth() + 40, 200 } },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree stored ("WindowManager");
        stored.appendChild (storedSet ("S", 5, { storedItem (id, c.stored.getX(), c.stored.getY(), c.stored.getWidth(),
                                                             c.stored.getHeight()) }),
                            nullptr);
        // A new manager for each row, so no position carries over from the row before.
        PluginWindowManager fresh (rig.data());
        fresh.loadFromValueTree (stored);
        ASSERT_NE (fresh.getViewSet (0)->getItem (0), nullptr);
        EXPECT_EQ (fresh.getViewSet (0)->getItem (0)->getStoredBounds(), c.expected) << c.what;
    }
}

TEST (ViewSets, ANeverMovedWindowOpensCentredHighOnTheMainDisplay)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto* plugin = rig.addFreePlugin ("Keys");

    rig.manager->showPluginWindow (plugin);
    auto* window = rig.manager->getPluginWindow (plugin);
    ASSERT_NE (window, nullptr);

    const auto area = mainUserArea();
    // Centred across, but high up: with a user area of 1280 by 800 at 0, 0 and a window 400 wide,
    // x is 640 - 200 = 440 and y is 400 / 5 = 80. The area's own top is added before the division
    // by five, so an area starting at y 30 shifts the window by only about 6.
    EXPECT_EQ (window->getX(), area.getX() + area.getWidth() / 2 - window->getWidth() / 2);
    EXPECT_EQ (window->getY(), (area.getY() + area.getHeight() / 2) / 5);
}

TEST (ViewSets, RecallKeepsSharedWindowsAndRemembersTheSelection)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto& manager = *rig.manager;
    auto* shared = rig.addFreePlugin ("Shared");
    auto* onlyInA = rig.addFreePlugin ("Only A");
    auto* hiddenInB = rig.addFreePlugin ("Hidden in B");
    // Taken before anything is shown, so the three windows opened next are recorded in this set,
    // in the order of the loop.
    auto* setA = manager.getActiveViewSet();

    for (auto* plugin : { shared, onlyInA, hiddenInB })
        manager.showPluginWindow (plugin);

    auto* sharedWindow = manager.getPluginWindow (shared);
    // Kept to compare by address after the recall: an editor that was closed and made again would
    // look the same but lose its state.
    auto* sharedEditor = sharedWindow->getEditorWindow().getEditor();
    ASSERT_NE (sharedEditor, nullptr) << "the test gain plug-in has an editor";

    auto* setB = manager.addViewSet (false);
    juce::ValueTree b ("ViewSet");
    setA->saveToValueTree (b);
    auto items = b.getChildWithName ("storedViewSetItems");
    // From here on the indexes shift: "Hidden in B" moves from 2 to 1, which the edits below rely
    // on.
    items.removeChild (1, nullptr);                                    // without "Only A"
    items.getChild (0).setProperty ("storedViewSetItemPosX", 333, nullptr); // "Shared" elsewhere
    items.getChild (0).setProperty ("storedViewSetItemPosY", 222, nullptr);
    items.getChild (1).setProperty ("storedViewSetItemWindowHidden", true, nullptr);
    setB->loadFromValueTree (b, false, false);

    // Selected while A is active, so leaving A is what makes A remember this plug-in.
    manager.setSelectedProcessor (onlyInA);
    manager.recallViewSet (1);

    EXPECT_EQ (manager.getPluginWindow (shared), sharedWindow) << "the same window object";
    EXPECT_EQ (sharedWindow->getEditorWindow().getEditor(), sharedEditor) << "the editor is not made again";
    EXPECT_EQ (sharedWindow->getPosition(), juce::Point<int> (333, 222));
    EXPECT_FALSE (onlyInA->isEditorShown());
    EXPECT_FALSE (hiddenInB->isEditorShown());
    // B has no remembered plug-in, so recalling it clears the selection instead of keeping one
    // whose window has just closed.
    EXPECT_EQ (manager.getSelectedProcessor(), nullptr);

    // A chain selected on leaving B leaves B without a remembered plug-in.
    auto chain = rig.makeChain ("Bass");
    manager.setSelectedProcessor (chain.get());
    manager.recallViewSet (0);
    EXPECT_EQ (manager.getSelectedProcessor(), onlyInA) << "A's plug-in is selected again";
    // A chain can be selected but is no plug-in, so nothing is stored for B.
    EXPECT_EQ (setB->getRememberedPlugin(), nullptr);
    EXPECT_TRUE (onlyInA->isEditorShown());
}

TEST (ViewSets, RemovingAPluginTakesItOutOfEverySetAtOnce)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto& manager = *rig.manager;
    auto* plugin = rig.addFreePlugin ("Keys");
    auto* other = rig.addFreePlugin ("Pad");

    // The first pass uses the set that is already there; the others add one and make it active at
    // once, so each of the three sets records both plug-ins.
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            manager.addViewSet (true);

        manager.showPluginWindow (other);
        manager.showPluginWindow (plugin);
    }

    manager.getViewSet (0)->setRememberedPlugin (plugin);
    manager.setSelectedProcessor (plugin);
    // Lets messages left over from the setup go out before the watch is attached.
    ui::pumpMessages (50);

    // What the selection's listeners see while the plug-in is still there.
    struct SelectionWatch : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster* b) override
        {
            // The cast holds because this listener is registered with the plug-in selection and
            // nothing else.
            emptyWhenTold = static_cast<pluginSelection*> (b)->getNumSelected() == 0;
        }
        // Starts as false, so a listener that is never called fails the check just like one told
        // too early.
        bool emptyWhenTold = false;
    } watch;
    rig.selection().addChangeListener (&watch);

    // Becomes null when the window is deleted, so the check below can tell deletion from mere
    // hiding without touching a dead object.
    juce::Component::SafePointer<juce::Component> window (manager.getPluginWindow (plugin));
    rig.data().removePlugin (plugin, false);

    // No messages are pumped between the removal and this line, so only a direct call can have set
    // the flag.
    EXPECT_TRUE (watch.emptyWhenTold) << "told synchronously";
    // The watch is a local that goes before the rig does, so it must not stay registered. The
    // plug-in pointer is not followed any more after the removal, only the sets are asked.
    rig.selection().removeChangeListener (&watch);
    EXPECT_EQ (window, nullptr);

    for (int i = 0; i < 3; ++i)
    {
        // The one item left is that of the other plug-in, in inactive sets as well as in the
        // active one.
        EXPECT_EQ (manager.getViewSet (i)->getNumItems(), 1) << "set " << i;
        EXPECT_EQ (manager.getViewSet (i)->getRememberedPlugin(), nullptr);
    }

    EXPECT_TRUE (manager.isPluginWindowOpen (other));
}
