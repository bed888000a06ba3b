/*
 * Drives the wire view's graph with real pointer and wheel events in a shown window and reads the
 * result back from the nodes, the selection and the project. The fixture puts one plug-in node at
 * a fixed place, so the tests can aim at plain coordinates. Input arrives through the message
 * loop, so a test pumps messages before it relies on the outcome. Arranging, adding plug-ins and
 * storing positions are called directly on the graph. The tests at the end build a rig of their
 * own and open no window.
 */
#include "WireViewRig.h"
#include "processors/plugins/PluginManager.h"

namespace
{
using namespace AudioEngine;

// A free plug-in's node and the hardware nodes, in a real window.
struct ShownGraph : public ::testing::Test
{
    // The plug-in is added before the view is built, and its node is looked up last because
    // rig.node() searches the finished view. A fatal failure here keeps the test body from
    // running, so the tests use plugin and node without checking them again.
    void SetUp() override
    {
        KS_REQUIRE_DISPLAY();
        ASSERT_NE (rig.device, nullptr);
        plugin = rig.addFreePlugin();
        ASSERT_NE (plugin, nullptr);
        rig.makeView (1000, 700);
        rig.show();
        node = &rig.node (plugin->getProcessorId());
        // The coordinates in the tests depend on this place: a node of 180 x 92 covers x 400 to
        // 580 and y 250 to 342.
        node->setTopLeftPosition (400, 250);
    }

    // Adds an offset and no scale, so it holds while the graph is not zoomed.
    juce::Point<int> onScreen (juce::Point<int> viewPoint) { return rig.graph().getScreenPosition() + viewPoint; }

    // The project as just saved: nothing changed since.
    void saveProject()
    {
        juce::String error;
        ASSERT_TRUE (rig.data->getProject()->writeProject (projectFile.getFile(), true, false, error)) << error;
        ASSERT_FALSE (rig.data->getProject()->hasUnsavedChanges());
    }

    // Declared first and so destroyed last: the plugin pointer below is released before the rig
    // removes its plug-ins and closes the device.
    WireViewRig rig;
    std::shared_ptr<PluginContainer> plugin;
    NodeBase* node = nullptr;
    juce::TemporaryFile projectFile { ".rack2" };
};
} // namespace

TEST_F (ShownGraph, ALassoSelectsOnlyTheNodesItHoldsWhole)
{
    // Over the top half of the node: it stays out.
    ui::dragWithPointer (onScreen ({ 390, 240 }), onScreen ({ 600, 290 }));
    EXPECT_FALSE (node->isSelected());
    EXPECT_EQ (rig.graph().getSelection().getNumSelected(), 0);

    // Same start, but the end at y 360 is now below the node's bottom edge at 342; the first drag
    // stopped at 290 and cut through it.
    ui::dragWithPointer (onScreen ({ 390, 240 }), onScreen ({ 600, 360 }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return node->isSelected(); }));
    EXPECT_EQ (rig.graph().getSelection().getNumSelected(), 1);

    // A press on the background clears it.
    const auto empty = onScreen ({ 700, 550 });
    // (700, 550) is clear of the plug-in's node and far below the hardware output, which starts at
    // (700, 5).
    ui::clickAt (empty.x, empty.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! node->isSelected(); }));
}

TEST_F (ShownGraph, DraggingASelectedNodeMovesEverySelectedNodeAndMarksTheProjectChanged)
{
    auto& listen = rig.node (listenBusNodeId);
    auto& output = rig.node (hardwareOutputNodeId);
    const auto listenStart = listen.getPosition();
    const auto outputStart = output.getPosition();
    rig.graph().getSelection().selectOnly (node);
    rig.graph().getSelection().addToSelection (&listen);
    // Saved after the node was placed and the selection made, so that the drag alone can account
    // for the unsaved changes checked at the end.
    saveProject();

    // In a node 92 high this is (150, 86): below the last pin row, which ends at 77, and below the
    // buttons, which end at 85. A press there takes hold of the body and not of a pin or button.
    const auto grip = node->getScreenPosition() + juce::Point<int> (150, node->getHeight() - 6);
    ui::dragWithPointer (grip, grip + juce::Point<int> (60, 40));

    EXPECT_EQ (node->getPosition(), juce::Point<int> (460, 290));
    EXPECT_EQ (listen.getPosition(), listenStart + juce::Point<int> (60, 40));
    // The output node is not selected and serves as the control: it must not move along.
    EXPECT_EQ (output.getPosition(), outputStart);
    EXPECT_TRUE (rig.data->getProject()->hasUnsavedChanges());
}

TEST_F (ShownGraph, RightClickingAnUnselectedNodeSelectsItAloneForItsMenu)
{
    auto& listen = rig.node (listenBusNodeId);
    const auto listenStart = listen.getPosition();
    rig.graph().getSelection().selectOnly (&listen);
    // Two other nodes are selected, so the right-click has to drop both and not merely add its own
    // node.
    rig.graph().getSelection().addToSelection (&rig.node (hardwareInputNodeId));

    juce::Array<int> itemIds;
    // Has to be in place before the click, as the callback closes the menu which that click opens.
    ui::whenModal ([&] (juce::Component&) { juce::PopupMenu::dismissAllActiveMenus(); });
    const auto grip = node->getScreenPosition() + juce::Point<int> (150, node->getHeight() - 6);
    ui::clickAt (grip.x, grip.y, 3);
    ASSERT_TRUE (ui::pumpUntil ([&] { return node->isSelected() && ! listen.isSelected(); }));
    EXPECT_EQ (rig.graph().getSelection().getNumSelected(), 1);

    // The menu on screen has been dismissed by now, so the items are read from a fresh one filled
    // by the same node.
    juce::PopupMenu menu;
    node->addMenuItems (menu);

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        itemIds.add (it.getItem().itemID);

    EXPECT_EQ (itemIds, (juce::Array<int> { 9001, 9002 }));

    // "Arrange Vertical" arranges that node alone: it stays where it is.
    node->handleMenuResult (NodeBase::arrangeVerticalItem);
    // With a single node selected, the left edge and the top edge to start from are its own, so
    // the result equals the old place.
    EXPECT_EQ (node->getPosition(), juce::Point<int> (400, 250));
    EXPECT_EQ (listen.getPosition(), listenStart);
}

TEST_F (ShownGraph, ArrangeAndLayoutPlaceTheSelectedNodesAndTheirDestinations)
{
    auto& cues = rig.node (audioCueEngineNodeId);
    rig.graph().getSelection().selectOnly (node);
    rig.graph().getSelection().addToSelection (&cues);
    // Read before arranging, which moves the cue node. With a hardware input 92 high the cue node
    // starts at 5 + 92 + 5 = 102, so top is 102 and not 250.
    const auto top = juce::jmin (250, cues.getY());
    rig.graph().arrangeSelectedVertically();

    // From the first selected node's left edge and the highest top edge.
    EXPECT_EQ (node->getPosition(), juce::Point<int> (400, top));
    // The stack follows the order of selection here, with a gap of 5: the plug-in's node comes
    // first although the cue node was higher up before.
    EXPECT_EQ (cues.getPosition(), juce::Point<int> (400, top + node->getHeight() + 5));

    // The plug-in's outputs go to the hardware output: it lands beside it.
    ASSERT_TRUE (rig.router().addConnection ((std::uint32_t) plugin->getProcessorId(), hardwareOutputNodeId, 0, 0, true));
    rig.graph().getSelection().selectOnly (node);
    rig.graph().layoutSelectedOutputs();
    // The node's left edge is still 400, so with a width of 180 the output lands at 580 + 50 =
    // 630, moved from its usual 700.
    EXPECT_EQ (rig.node (hardwareOutputNodeId).getX(), node->getRight() + 50);
}

TEST_F (ShownGraph, AddNewPluginPutsTheNodesCornerAtTheRightClick)
{
    juce::Rectangle<int> asked;
    // Stands in for the dialog and records the area it is given. It captures a local by reference;
    // the chooser set further down replaces it and captures nothing.
    rig.data->pluginChooser = [&] (juce::Rectangle<int> area)
    {
        asked = area;
        return std::make_unique<juce::PluginDescription> (testplugins::describe (testplugins::Kind::gain));
    };

    const auto menu = GraphView::createViewMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 100);
    EXPECT_EQ (it.getItem().text, "Add new plugin");
    EXPECT_FALSE (it.next());

    // The item's action at the right-click's point of the view.
    const juce::Point<int> point (610, 130);
    const auto before = rig.data->getPluginManager()->getNumPlugins();
    rig.graph().addPluginAt (point);
    ASSERT_EQ (rig.data->getPluginManager()->getNumPlugins(), before + 1);

    // The old count is the index of the plug-in just added, as new ones go to the end.
    auto* added = rig.data->getPluginManager()->getPlugin (before);
    auto* addedNode = rig.graph().getNodeForId (added->getProcessorId());
    ASSERT_NE (addedNode, nullptr);
    EXPECT_EQ (addedNode->getPosition(), point);
    // The node is placed in view coordinates, but the chooser gets the same point in screen
    // coordinates, as a 1 x 1 rectangle.
    EXPECT_EQ (asked, juce::Rectangle<int> (onScreen (point).x, onScreen (point).y, 1, 1));

    // A cancelled choice adds nothing.
    rig.data->pluginChooser = [] (juce::Rectangle<int>) { return std::unique_ptr<juce::PluginDescription>(); };
    rig.graph().addPluginAt ({ 50, 500 });
    EXPECT_EQ (rig.data->getPluginManager()->getNumPlugins(), before + 1);
}

TEST_F (ShownGraph, AltWheelZoomsWithoutLimitAndThePlainWheelScrolls)
{
    auto& graph = rig.graph();
    const auto p = onScreen ({ 700, 500 });
    // On X11 the wheel is sent as button 4 for up and 5 for down. Pressing Alt, clicking and
    // releasing Alt are one command, so the key is not left down for the next call.
    const auto wheel = [&] (bool alt, int button)
    {
        if (alt)
            ui::runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "keydown", "alt", "click",
                           juce::String (button), "keyup", "alt" });
        else
            ui::runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", juce::String (button) });

        ui::pumpMessages (150);
    };

    wheel (true, 4);
    ASSERT_TRUE (ui::pumpUntil ([&] { return graph.getTransform().mat00 > 1.05f; }, 2000));
    EXPECT_FLOAT_EQ (graph.getTransform().mat00, 1.1f);
    EXPECT_FLOAT_EQ (graph.getTransform().mat11, 1.1f);
    wheel (true, 5);
    // Each step multiplies the current scale, by 1.1 in and by 0.9 out, so one of each gives 0.99
    // and not 1.
    EXPECT_NEAR (graph.getTransform().mat00, 0.99f, 1.0e-5f);

    // No limit either way.
    for (int i = 0; i < 60; ++i)
        graph.zoomOut();

    // Sixty steps out from 0.99 give about 0.99 x 0.9^60 = 0.0018.
    EXPECT_LT (graph.getTransform().mat00, 0.01f);
    graph.setTransform ({});
    graph.updateSize();

    // Without Alt the viewport around the view scrolls.
    node->setTopLeftPosition (400, 1500);
    auto& viewport = rig.view->getViewport();
    // The node now at y 1500 reaches far below the 700 pixel view, which gives the viewport
    // something to scroll.
    ASSERT_EQ (viewport.getViewPositionY(), 0);
    wheel (false, 5);
    ASSERT_TRUE (ui::pumpUntil ([&] { return viewport.getViewPositionY() > 0; }, 2000));
    EXPECT_FLOAT_EQ (graph.getTransform().mat00, 1.0f);
}

TEST (WireView, ZoomButtonsSitTopRightAndTheScrollRangeFollowsZoomAndNodes)
{
    WireViewRig rig;
    auto& view = rig.makeView (1000, 700);
    auto& graph = rig.graph();

    // Both are 24 wide and flush with the right edge: 1000 - 24 = 976 and 1000 - 48 = 952.
    const std::pair<const char*, juce::Rectangle<int>> buttons[] = { { "Zoom In Button", { 952, 0, 24, 24 } },
                                                                     { "Zoom Out Button", { 976, 0, 24, 24 } } };

    for (const auto& [name, bounds] : buttons)
    {
        auto* button = ui::findButton (view, name);
        ASSERT_NE (button, nullptr) << name;
        EXPECT_EQ (button->getBounds(), bounds) << name;
        const auto image = ui::paintComponent (*button);
        // The background is sampled at (1, 1), and the 4 pixel rim is left out so that an edge
        // cannot pass for the symbol.
        EXPECT_GE (ui::strongestContrast (image, image.getBounds().reduced (4), image.getPixelAt (1, 1)), 4.5) << name;
    }

    EXPECT_EQ (view.getViewport().getBounds(), juce::Rectangle<int> (0, 24, 1000, 676));
    EXPECT_EQ (&view.getContainer(), graph.getParentComponent());

    // Nodes inside 800 x 600 keep the height at 600; a bottom edge at 650
    // makes it 750.
    for (int i = 0; i < graph.getNumNodes(); ++i)
        graph.getNode (i)->setTopLeftPosition (graph.getNode (i)->getX(), 5);

    EXPECT_EQ (graph.getHeight(), 600);
    auto& cues = rig.node (audioCueEngineNodeId);
    // Puts the bottom edge at exactly 650 whatever the node's height; the graph then adds 100
    // below it.
    cues.setTopLeftPosition (5, 650 - cues.getHeight());
    EXPECT_EQ (graph.getHeight(), 750);
    EXPECT_EQ (view.getContainer().getHeight(), 750);

    const auto width = graph.getWidth();
    view.zoomIn();
    // Zooming leaves the graph's own size alone. The container takes the scaled size, here 750 x
    // 1.1 = 825 high, and that is what the viewport scrolls.
    EXPECT_EQ (view.getContainer().getWidth(), juce::roundToInt (width * 1.1f));
    EXPECT_EQ (view.getContainer().getHeight(), juce::roundToInt (750 * 1.1f));
    view.zoomOut();
    EXPECT_NEAR (graph.getTransform().mat00, 0.99f, 1.0e-5f);
    // 750 x 0.99 is 742.5, so the height is compared with JUCE's own rounding of the transformed
    // bounds.
    EXPECT_EQ (view.getContainer().getHeight(), graph.getBoundsInParent().getHeight());
}

TEST (WireView, NodePositionsGoIntoTheSectionAndComeBackWithUnknownIdsIgnored)
{
    WireViewRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto chain = rig.addChain ("Drums");
    rig.makeView();
    auto& graph = rig.graph();
    const auto chainId = chain->getProcessorId();
    rig.node (chainId).setTopLeftPosition (321, 456);

    juce::ValueTree section ("WireView");
    graph.saveNodePositions (section);
    const auto list = section.getChildWithName ("Nodes");
    ASSERT_EQ (list.getNumChildren(), graph.getNumNodes());

    for (int i = 0; i < list.getNumChildren(); ++i)
    {
        const auto entry = list.getChild (i);
        EXPECT_TRUE (entry.hasType ("WireViewNode"));
        EXPECT_TRUE (entry.getProperty ("NodeId").isInt64());
        EXPECT_TRUE (entry.getProperty ("XPos").isInt());
        // Entries stand in the graph's node order, so index i means the same node on both sides.
        EXPECT_EQ ((int) entry.getProperty ("NodeId"), graph.getNode (i)->getNodeId());
        EXPECT_EQ ((int) entry.getProperty ("XPos"), graph.getNode (i)->getX());
        EXPECT_EQ ((int) entry.getProperty ("YPos"), graph.getNode (i)->getY());
    }

    // Moved away, then loaded back; entries of nodes that do not exist, or
    // with ids no node can have, change nothing.
    rig.node (chainId).setTopLeftPosition (10, 700);
    const auto outputBefore = rig.node (hardwareOutputNodeId).getPosition();
    auto nodes = section.getChildWithName ("Nodes");
    // A ValueTree refers to shared data, so these edits change section itself. Without its entry
    // the output node must stay wherever it is at loading.
    nodes.removeChild (nodes.indexOf (nodes.getChildWithProperty ("NodeId", (juce::int64) hardwareOutputNodeId)), nullptr);
    nodes.appendChild (juce::ValueTree ("WireViewNode").setProperty ("NodeId", (juce::int64) 987654, nullptr).setProperty ("XPos", 1, nullptr), nullptr);
    // The cast binds before the shift, so this is 2^40 in 64 bits. Cut down to 32 bits it would
    // become 0, which must not be taken for a node's id.
    nodes.appendChild (juce::ValueTree ("WireViewNode").setProperty ("NodeId", (juce::int64) 1 << 40, nullptr).setProperty ("XPos", 2, nullptr), nullptr);
    // Moved after saving, so that a restored old position would show up as a difference of 7.
    rig.node (hardwareOutputNodeId).setTopLeftPosition (outputBefore + juce::Point<int> (7, 7));

    graph.loadNodePositions (section);
    EXPECT_EQ (rig.node (chainId).getPosition(), juce::Point<int> (321, 456));
    EXPECT_EQ (rig.node (hardwareOutputNodeId).getPosition(), outputBefore + juce::Point<int> (7, 7));

    // Nothing at all in an invalid tree.
    graph.loadNodePositions ({});
    EXPECT_EQ (rig.node (chainId).getPosition(), juce::Point<int> (321, 456));
}
