#include "ChainStripRig.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"

#include <map>

namespace
{
// The chains view over the rig's chains, in the program's look, synced with
// the chain manager as its change messages arrive.
struct ViewRig : ChainStripRig
{
    ViewRig() { view.setLookAndFeel (&look); }
    ~ViewRig() override { view.setLookAndFeel (nullptr); }

    ChainsContainer& container() { return view.getContainer(); }

    void sync() { ui::pumpMessages (30); }

    // The names of the chains the rows show, top to bottom ("-" for none).
    juce::String rowNames()
    {
        juce::StringArray names;

        for (int i = 0; i < container().getNumRows(); ++i)
            names.add (container().getRow (i)->getChain() != nullptr ? container().getRow (i)->getChain()->getName() : "-");

        return names.joinIntoString (" ");
    }

    // Chain A with plug-ins A1 and A2, chain B with B1, in rows 0 and 1.
    void makeChainsAandB()
    {
        a = makeChain ("A");
        b = makeChain ("B");

        for (auto* name : { "A1", "A2" })
            addPlugin (*a, testplugins::Kind::gain, name);

        addPlugin (*b, testplugins::Kind::gain, "B1");
    }

    juce::String viewOrders()
    {
        juce::StringArray orders;

        for (int i = 0; i < chains().getNumChains(); ++i)
            orders.add (chains().getChain (i)->getName() + juce::String (chains().getChain (i)->getViewOrder()));

        return orders.joinIntoString (" ");
    }

    HalvornLookAndFeel look;
    ChainViewComp view { data(), chains() };
    std::shared_ptr<ProcessorChain> a, b;
};

// Records the kinds of plug-in list changes a chain reports.
struct ListChangeRecorder : ksProcessorListener
{
    void processorChanged (KsProcessorBase*) override {}
    void pluginListChanged (KsProcessorBase*, int kind) override { kinds.add (kind); }
    juce::Array<int> kinds;
};

juce::String namesIn (const ProcessorChain& chain)
{
    juce::StringArray names;

    for (int i = 0; i < chain.getNumPlugins(); ++i)
        names.add (chain.getPlugin (i)->getName());

    return names.joinIntoString (" ");
}

// What each chain row held when it joined its container, and every move of
// a part of a row after it joined. Outlives the rows it watches.
struct RowJoinWatch : juce::ComponentListener
{
    void componentChildrenChanged (juce::Component& parent) override
    {
        for (auto* child : parent.getChildren())
        {
            auto* row = dynamic_cast<ChainUiComp*> (child);

            if (row == nullptr || joined.count (row) > 0)
                continue;

            joined[row] = { row->getChain() != nullptr ? row->getChain()->getName() : juce::String ("-"),
                            row->getStrip().getNumBoxes(), row->getBounds() };

            for (auto* part : { (juce::Component*) &row->getHeader(), (juce::Component*) &row->getStrip() })
                part->addComponentListener (this);

            for (int i = 0; i < row->getStrip().getNumBoxes(); ++i)
                row->getStrip().getBox (i)->addComponentListener (this);
        }
    }

    void componentMovedOrResized (juce::Component& component, bool, bool) override
    {
        // The container itself is watched for its children only.
        if (dynamic_cast<ChainsContainer*> (&component) == nullptr)
            ++movesAfterJoining;
    }

    struct Joined
    {
        juce::String chain;
        int boxes = 0;
        juce::Rectangle<int> bounds;
    };

    std::map<ChainUiComp*, Joined> joined;
    int movesAfterJoining = 0;
};

// Clears the project's changed flag the way a save does.
void markSaved (DataModule& data)
{
    const auto file = juce::File::createTempFile (".rack2");
    EXPECT_TRUE (data.getProject()->doSaveProject (file, true, false));
    file.deleteFile();
}
} // namespace

//==============================================================================
TEST (ChainsContainer, RowsStackByViewOrderWithTheAddButtonBelow)
{
    ViewRig rig;
    auto& container = rig.container();

    // No chains: one slot, the add button alone, bound to "Add New Chain".
    rig.sync();
    EXPECT_EQ (container.getNumRows(), 0);
    EXPECT_EQ (container.getHeight(), 119);
    auto& add = container.getAddChainButton();
    EXPECT_EQ (add.getName(), "addChainButton");
    EXPECT_EQ (add.getBounds(), juce::Rectangle<int> (36, 40, 34, 34));
    EXPECT_FALSE (add.isOpaque());

    auto vox = rig.makeChain ("Vox");
    auto drums = rig.makeChain ("Drums");
    auto keys = rig.makeChain ("Keys");
    drums->setViewOrder (0);
    vox->setViewOrder (1);
    rig.sync();

    ASSERT_EQ (container.getNumRows(), 3);
    EXPECT_EQ (rig.rowNames(), "Drums Vox Keys");
    EXPECT_EQ (container.getHeight(), 119 * 4);
    EXPECT_EQ (add.getPosition(), juce::Point<int> (36, 119 * 3 + 40));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (container.getRow (i)->getBounds(), juce::Rectangle<int> (0, 119 * i, container.getWidth(), 115)) << i;

    EXPECT_EQ (container.getChainRowY (keys.get()), 238);
    EXPECT_EQ (container.getChainRowY (nullptr), 0);

    // The gaps and free space are the view's dark grey; the rows are black.
    const auto image = ui::paintComponent (container);
    EXPECT_TRUE (ui::pixelIs (image, 300, 116, juce::Colour (0xff1c1c20)));
    EXPECT_TRUE (ui::pixelIs (image, 1, 1, juce::Colours::black));

    // Removing a chain deletes the first row object; the rest move up and
    // show the chains by their view order.
    auto* secondRow = container.getRow (1);
    auto* thirdRow = container.getRow (2);
    rig.chains().removeChain (vox.get());
    rig.sync();
    ASSERT_EQ (container.getNumRows(), 2);
    EXPECT_EQ (container.getRow (0), secondRow);
    EXPECT_EQ (container.getRow (1), thirdRow);
    EXPECT_EQ (rig.rowNames(), "Drums Keys");
    EXPECT_EQ (container.getHeight(), 119 * 3);
}

// A large show's rows arrive together at the end of its load. Each row joins
// the view already showing its chain's boxes at their places, so that nothing
// in it is laid out again once it is on the screen: every component moved on
// the screen asks the window system about its window, which kept a load of 64
// chains waiting on the display for a second.
TEST (ChainsContainer, NewRowsJoinTheViewFilledAndLaidOut)
{
    RowJoinWatch watch;
    ViewRig rig;
    auto& container = rig.container();
    // Short enough for the rows to bring the scroll bar, which narrows them.
    rig.view.setSize (900, 300);
    rig.sync();


    container.addComponentListener (&watch);

    for (int c = 0; c < 3; ++c)
    {
        auto chain = rig.makeChain ("C" + juce::String (c + 1));

        for (int p = 0; p < c + 1; ++p)
            rig.addPlugin (*chain, testplugins::Kind::gain, "P" + juce::String (p + 1));
    }

    rig.sync();
    container.removeComponentListener (&watch);

    ASSERT_EQ (container.getNumRows(), 3);
    EXPECT_EQ (rig.rowNames(), "C1 C2 C3");

    for (int i = 0; i < 3; ++i)
    {
        auto* row = container.getRow (i);
        ASSERT_EQ (watch.joined.count (row), 1u) << i;
        const auto& joined = watch.joined[row];
        EXPECT_EQ (joined.chain, "C" + juce::String (i + 1));
        EXPECT_EQ (joined.boxes, i + 1) << i;
        EXPECT_EQ (joined.bounds, row->getBounds()) << i;
        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 119 * i, container.getWidth(), 115)) << i;
        EXPECT_EQ (row->getStrip().getNumBoxes(), i + 1) << i;
    }

    EXPECT_EQ (watch.movesAfterJoining, 0);
}

// Stored view orders may repeat or leave gaps. Each chain still gets a row
// of its own, and no row holds on to a chain that has gone.
TEST (ChainsContainer, RepeatedOrMissingViewOrdersLeaveNoChainUnshownAndNoRemovedChainHeld)
{
    ViewRig rig;
    auto a = rig.makeChain ("A");
    auto b = rig.makeChain ("B");
    std::weak_ptr<ProcessorChain> c = rig.makeChain ("C");
    rig.sync();
    ASSERT_EQ (rig.rowNames(), "A B C");

    // B takes A's order, then C goes: without renumbering A would be unshown
    // and the second row would keep C, removed, alive.
    b->setViewOrder (0);
    rig.chains().removeChain (c.lock().get());
    rig.sync();
    EXPECT_EQ (rig.rowNames(), "A B");
    EXPECT_EQ (rig.viewOrders(), "A0 B1");
    EXPECT_TRUE (c.expired()) << "a row keeps the removed chain alive";

    // A gap: renumbered in order, the project told nothing new.
    auto d = rig.makeChain ("D");
    a->setViewOrder (7);
    rig.chains().sendChangeMessage();
    rig.sync();
    EXPECT_EQ (rig.rowNames(), "B D A");
    EXPECT_EQ (rig.viewOrders(), "A2 B0 D1");
}

TEST (ChainsContainer, MoveChainPlacesTheRowRenumbersAndTellsTheChain)
{
    ViewRig rig;
    std::shared_ptr<ProcessorChain> chains[] = { rig.makeChain ("A"), rig.makeChain ("B"), rig.makeChain ("C"),
                                                 rig.makeChain ("D") };
    rig.sync();

    const struct
    {
        const char* name;
        int index;
        const char* expected;
        bool changed;
    } cases[] = {
        { "A", 2, "B C A D", true },
        { "D", 0, "D B C A", true },
        { "B", -1, "D C A B", true },
        { "C", 99, "D A B C", true },
        { "A", 1, "D A B C", false }, // its own place: renumbered, laid out, told
    };

    for (const auto& c : cases)
    {
        auto* chain = rig.chains().getChain (juce::String ("ABCD").indexOf (c.name));
        ListChangeRecorder recorder;
        chain->addProcessorListener (&recorder);
        markSaved (rig.data());

        rig.container().moveChain (chain, c.index);
        chain->removeProcessorListener (&recorder);

        EXPECT_EQ (rig.rowNames(), c.expected) << c.name << " to " << c.index;
        EXPECT_EQ (recorder.kinds, juce::Array<int> { ksProcessorListener::chainOrderChanged }) << c.name;
        EXPECT_EQ (rig.data().getProject()->hasUnsavedChanges(), c.changed) << c.name << " to " << c.index;

        for (int i = 0; i < 4; ++i)
        {
            auto* row = rig.container().getRow (i);
            EXPECT_EQ (row->getChain()->getViewOrder(), i);
            EXPECT_EQ (row->getY(), 119 * i);
        }
    }

    // A chain no row shows moves nothing; next and previous follow the rows.
    rig.container().moveChain (nullptr, 0);
    EXPECT_EQ (rig.rowNames(), "D A B C");
    EXPECT_EQ (rig.chains().getNextChain (chains[3].get()), chains[0].get());
}

// The row: header, strip viewport with only its horizontal bar, black.
TEST (ChainUiComp, LaysOutHeaderAndStripAndSelectsItsChain)
{
    ViewRig rig;
    auto chain = rig.makeChain ("Vox");
    rig.addPlugin (*chain, testplugins::Kind::gain, "A");
    rig.sync();

    ChainUiComp row (rig.data());
    row.setProcessor (chain);
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 600, 115));
    EXPECT_TRUE (row.isOpaque());
    EXPECT_EQ (row.getHeader().getBounds(), juce::Rectangle<int> (2, 2, 132, 111));
    EXPECT_EQ (row.getViewport().getBounds(), juce::Rectangle<int> (134, 2, 466, 111));
    EXPECT_EQ (row.getViewport().getName(), "Plug Viewport");
    EXPECT_EQ (row.getViewport().getScrollBarThickness(), 10);
    EXPECT_FALSE (row.getViewport().isVerticalScrollBarShown());
    EXPECT_EQ (row.getStrip().getHeight(), 111);

    // Three boxes are wider than the row: the bar shows, the strip shrinks.
    rig.addPlugin (*chain, testplugins::Kind::gain, "B");
    rig.addPlugin (*chain, testplugins::Kind::gain, "C");
    EXPECT_TRUE (row.getViewport().getHorizontalScrollBar().isVisible());
    EXPECT_EQ (row.getStrip().getHeight(), 101);

    row.setProcessor (nullptr);
}

// Where a drop lands: counted by the boxes whose centre lies left of the
// point in the strip, scrolled as it is; over the header the end.
TEST (ChainUiComp, DropIndexFollowsTheBoxesInTheScrolledStrip)
{
    ViewRig rig;
    auto chain = rig.makeChain ("Vox");

    for (auto* name : { "A", "B", "C", "D", "E" })
        rig.addPlugin (*chain, testplugins::Kind::gain, name);

    ChainUiComp row (rig.data());
    row.setProcessor (chain);
    row.setSize (700, 115);

    const struct
    {
        int x, scroll, expected;
    } cases[] = {
        { 50, 0, -1 },  { 133, 0, -1 },  { 150, 0, 0 },   { 300, 0, 1 },   { 460, 0, 2 },
        { 690, 0, 3 },  { 150, 209, 1 }, { 690, 209, 4 }, { 690, 418, 5 }, { 60, 418, -1 },
    };

    for (const auto& c : cases)
    {
        row.getViewport().setViewPosition (c.scroll, 0);
        ASSERT_EQ (row.getViewport().getViewPositionX(), c.scroll);
        EXPECT_EQ (row.getDropIndex ({ c.x, 50 }), c.expected) << "x " << c.x << ", scrolled " << c.scroll;
    }

    row.setProcessor (nullptr);
}

// Drops of plug-in boxes on rows: to another chain moved or (Ctrl, Alt)
// copied; on its own row only a copy; nothing but "chainPlugin" counts. Each
// change marks the project.
TEST (ChainUiComp, DroppedBoxesMoveOrCopyPluginsBetweenChains)
{
    ViewRig rig;
    rig.makeChainsAandB();
    auto& a = rig.a;
    auto& b = rig.b;
    rig.sync();
    auto& rowA = *rig.container().getRow (0);
    auto& rowB = *rig.container().getRow (1);

    auto boxOf = [&] (ChainUiComp& row, int i) { return row.getStrip().getBox (i); };
    auto drop = [&] (ChainUiComp& row, juce::Component* source, int x, juce::ModifierKeys mods, const char* what = "chainPlugin")
    {
        ui::pumpMessages (20);
        markSaved (rig.data());
        juce::ModifierKeys::currentModifiers = mods;
        row.itemDropped ({ what, source, { x, 50 } });
        juce::ModifierKeys::currentModifiers = {};
    };

    const juce::ModifierKeys none, ctrl (juce::ModifierKeys::ctrlModifier), alt (juce::ModifierKeys::altModifier);

    EXPECT_TRUE (rowB.isInterestedInDragSource ({ "chainPlugin", boxOf (rowA, 0), {} }));
    EXPECT_FALSE (rowB.isInterestedInDragSource ({ "PluginSnapshotListItem", boxOf (rowA, 0), {} }));
    EXPECT_FALSE (rowB.isInterestedInDragSource ({ "chainPlugin", &rowB, {} }));

    drop (rowB, boxOf (rowA, 0), 300, none, "somethingElse");
    drop (rowB, &rowA, 300, none);
    EXPECT_EQ (namesIn (*a) + " | " + namesIn (*b), "A1 A2 | B1");

    // On its own row without modifiers nothing happens, and nothing is marked.
    drop (rowA, boxOf (rowA, 0), 60, none);
    EXPECT_EQ (namesIn (*a), "A1 A2");
    EXPECT_FALSE (rig.data().getProject()->hasUnsavedChanges());

    // A1 onto B's header: appended to B.
    drop (rowB, boxOf (rowA, 0), 60, none);
    EXPECT_EQ (namesIn (*a) + " | " + namesIn (*b), "A2 | B1 A1");
    EXPECT_TRUE (rig.data().getProject()->hasUnsavedChanges());
    EXPECT_EQ (rowB.getStrip().getNumBoxes(), 2);
    EXPECT_EQ (rowA.getStrip().getNumBoxes(), 1);

    // A2 with Alt before B's first plug-in: a copy, A keeps it.
    drop (rowB, boxOf (rowA, 0), 150, alt);
    ASSERT_EQ (b->getNumPlugins(), 3);
    EXPECT_EQ (namesIn (*a), "A2");
    EXPECT_EQ (b->getPlugin (1)->getName(), "B1");
    EXPECT_NE (b->getPlugin (0), a->getPlugin (0));
    EXPECT_TRUE (rig.data().getProject()->hasUnsavedChanges());

    // On its own row with Ctrl: a duplicate at the drop place.
    drop (rowA, boxOf (rowA, 0), 60, ctrl);
    EXPECT_EQ (a->getNumPlugins(), 2);
    EXPECT_TRUE (rig.data().getProject()->hasUnsavedChanges());
}

// The pointer drags a box of chain A onto chain B's header: moved there and
// appended; again with Ctrl held: copied, A keeps it. Both chains keep
// sounding throughout.
TEST (ChainUiComp, DraggingABoxOntoAnotherChainMovesOrCopiesIt)
{
    KS_REQUIRE_DISPLAY();
    ViewRig rig;
    rig.makeChainsAandB();
    auto& a = rig.a;
    auto& b = rig.b;
    rig.chains().connectChainToNodes (b.get(), (int) AudioEngine::hardwareInputNodeId,
                                      (int) AudioEngine::hardwareOutputNodeId, 0, 0);
    rig.playThrough (*a);
    rig.sync();
    rig.view.setSize (900, 400);
    ui::TestWindow shown (rig.view, &rig.look);

    auto& rowA = *rig.container().getRow (0);
    auto& rowB = *rig.container().getRow (1);
    const auto silentBefore = rig.engine.device->getNumSilentBlocks();

    auto dragFirstBoxOfA = [&] (bool withCtrl)
    {
        const auto from = rowA.getStrip().getBox (0)->getScreenPosition() + juce::Point<int> (94, 75);
        const auto to = rowB.getHeader().getScreenPosition() + juce::Point<int> (66, 10);
        pressAndMove (from, { { 25, 0 }, (to - from) / 2, to - from });
        release (withCtrl);
    };

    dragFirstBoxOfA (false);
    EXPECT_EQ (namesIn (*a) + " | " + namesIn (*b), "A2 | B1 A1");
    EXPECT_EQ (rowB.getStrip().getNumBoxes(), 2);

    dragFirstBoxOfA (true);
    EXPECT_EQ (namesIn (*a), "A2");
    ASSERT_EQ (b->getNumPlugins(), 3);
    EXPECT_NE (b->getPlugin (2), a->getPlugin (0));
    EXPECT_TRUE (rig.data().getProject()->hasUnsavedChanges());

    ASSERT_TRUE (rig.waitForBlocks (8));
    EXPECT_EQ (rig.engine.device->getNumSilentBlocks(), silentBefore) << "a chain went silent";
    EXPECT_FALSE (rig.engine.device->lastOutputWasSilent());

    // A press on the header's name or on its colour bar selects the chain alone.
    for (auto offset : { juce::Point<int> (66, 6), juce::Point<int> (66, 21) })
    {
        rig.selection().selectOnly (a->getPlugin (0));
        const auto at = rowB.getHeader().getScreenPosition() + offset;
        ui::clickAt (at.x, at.y);
        EXPECT_TRUE (ui::pumpUntil ([&] { return b->isSelected(); })) << offset.toString();
        EXPECT_EQ (rig.selection().getNumSelected(), 1);
    }
}

//==============================================================================
// A selected chain scrolls into sight unless its row top already lies in the
// visible area, at least a row above its bottom; plug-ins never scroll.
TEST (ChainViewComp, SelectingAChainScrollsItsRowIntoSight)
{
    ViewRig rig;
    std::vector<std::shared_ptr<ProcessorChain>> chains;

    for (int i = 0; i < 8; ++i)
        chains.push_back (rig.makeChain ("Chain " + juce::String (i)));

    auto* plugin = rig.addPlugin (*chains[7], testplugins::Kind::gain, "P");
    rig.sync();
    EXPECT_EQ (rig.view.getViewport().getName(), "new viewport");
    EXPECT_EQ (rig.view.getViewport().getBounds(), juce::Rectangle<int> (3, 3, 594, 394));
    EXPECT_TRUE (rig.view.getViewport().getVerticalScrollBar().isVisible());
    EXPECT_EQ (rig.container().getWidth(), 594 - 18);

    auto& viewport = rig.view.getViewport();
    auto select = [&] (KsProcessorBase* p)
    {
        rig.selection().selectOnly (p);
        ui::pumpMessages (20);
        return viewport.getViewPositionY();
    };

    // Visible area 0..394: row tops up to 274 count as visible.
    EXPECT_EQ (select (chains[2].get()), 0);
    EXPECT_EQ (select (chains[3].get()), 357) << "row top 357 lies below the band";
    EXPECT_EQ (select (chains[4].get()), 357);
    EXPECT_EQ (select (chains[1].get()), 119) << "above the visible area";
    EXPECT_EQ (select (plugin), 119);
    rig.selection().deselectAll();
    ui::pumpMessages (20);
    EXPECT_EQ (viewport.getViewPositionY(), 119);
}
