#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "support/TestPlugins.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/wire/IOpinComp.h"
#include "ui/routing/wire/ProcessorView.h"
#include "ui/routing/wire/WireColours.h"
#include "ui/routing/wire/WireView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace
{
using namespace AudioEngine;

std::shared_ptr<ProcessorChain> addStereoChain (ChainManager& chains, const juce::String& name)
{
    auto chain = chains.createChain (name);
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    chain->changeBusesLayout (stereo);
    return chain;
}
} // namespace

// "Wire View" in the running main window: the graph of two chains and a free
// plug-in with their wires fills the centre, the zoom commands scale it, and
// the node positions go into the project and come back with it.
TEST (MainComponent, WireViewShowsTheRigAsNodesAndWiresAndKeepsThePositionsInTheProject)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& chains = *rig.data().getAudioCore()->getChainManager();
    auto& router = *rig.data().getAudioCore()->getRouter();
    // Only the wires made here: the new project's audio cues, which play on
    // the first outputs, are unplugged.
    router.removeNodeConnections (AudioEngine::audioCueEngineNodeId);
    auto vocals = addStereoChain (chains, "Vocals");
    auto guitar = addStereoChain (chains, "Guitar");
    std::shared_ptr<PluginContainer> plugin;
    rig.data().addPlugin (plugin, testplugins::describe (testplugins::Kind::midi), 0, true, nullptr);
    ASSERT_NE (plugin, nullptr);
    plugin->suspend (false);
    const auto v = (std::uint32_t) vocals->getProcessorId();
    const auto g = (std::uint32_t) guitar->getProcessorId();
    const auto p = (std::uint32_t) plugin->getProcessorId();

    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, v, 0, 0, true));
    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, v, 1, 1, true));
    ASSERT_TRUE (router.addConnection (v, g, 0, 0, true));
    ASSERT_TRUE (router.addConnection (v, hardwareOutputNodeId, 1, 1, true));
    ASSERT_TRUE (router.addConnection (g, hardwareOutputNodeId, 0, 0, true));
    ASSERT_TRUE (router.addConnection (p, v, midiChannelIndex, midiChannelIndex, true));

    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::wireView, false));
    auto* wireView = rig.ui().getWireView();
    ASSERT_NE (wireView, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return wireView->isShowing(); }));
    EXPECT_EQ (rig.ui().getViewMode(), 4);
    EXPECT_EQ (rig.ui().getCentreComponent(), wireView);
    auto& graph = *rig.ui().getGraphView();
    EXPECT_EQ (&graph, &wireView->getGraphView());
    ASSERT_TRUE (ui::pumpUntil ([&] { return graph.getNumConnectors() == 6; }));

    // The device opened before the view was made: the hardware nodes still
    // show its channels.
    EXPECT_EQ (graph.getNodeForId ((int) hardwareInputNodeId)->getOutputPins().size(), 2);
    EXPECT_EQ (graph.getNodeForId ((int) hardwareOutputNodeId)->getInputPins().size(), 2);

    // Somewhere the wires do not cross: the chains to the right of the inputs.
    graph.getNodeForId ((int) v)->setTopLeftPosition (300, 60);
    graph.getNodeForId ((int) g)->setTopLeftPosition (520, 300);
    graph.getNodeForId ((int) p)->setTopLeftPosition (300, 330);
    graph.getNodeForId ((int) hardwareOutputNodeId)->setTopLeftPosition (760, 480);
    graph.updateConnectors();

    // The zoom buttons carry their commands' descriptions.
    auto* zoomIn = ui::findButton (*wireView, "Zoom In Button");
    ASSERT_NE (zoomIn, nullptr);
    EXPECT_EQ (zoomIn->getTooltip(), "Zoom In Wire View");
    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::zoomInWireView, false));
    EXPECT_FLOAT_EQ (graph.getTransform().mat00, 1.1f);
    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::zoomOutWireView, false));
    EXPECT_NEAR (graph.getTransform().mat00, 0.99f, 1.0e-5f);
    graph.setTransform ({});
    graph.updateSize();
    ui::pumpMessages (300);

    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("wire-view.png");
    ASSERT_TRUE (ui::takeScreenshot (png));
    const auto shot = juce::ImageFileFormat::loadFrom (png);
    // Below the nodes, inside the visible centre beside the panel columns.
    const auto empty = graph.getScreenPosition() + juce::Point<int> (400, 600);
    EXPECT_TRUE (ui::pixelIs (shot, empty.x, empty.y, WireColours::background));

    // A point in the middle of the wire from Vocals into Guitar.
    for (int i = 0; i < graph.getNumConnectors(); ++i)
    {
        auto& wire = *graph.getConnector (i);

        if (wire.getSourceNode() == (int) v && wire.getDestinationNode() == (int) g)
        {
            const auto middle = graph.getScreenPosition() + ((wire.getSourceEnd() + wire.getDestinationEnd()) / 2.0f).roundToInt();
            int found = 0;

            for (int dx = -3; dx <= 3; ++dx)
                found += ui::countInColumn (shot, middle.x + dx, middle.y - 8, middle.y + 8, WireColours::audio, 8);

            EXPECT_GT (found, 0);
        }
    }

    // Saved, moved, reopened: the saved places come back.
    const auto file = rig.folder.getChildFile ("Wired.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));
    graph.getNodeForId ((int) v)->setTopLeftPosition (40, 600);
    rig.project().openProject (file);
    ASSERT_TRUE (ui::pumpUntil ([&] { return chains.getNumChains() == 2; }));
    ui::pumpMessages (200);

    auto* reopened = chains.getChainById ((int) v);
    ASSERT_NE (reopened, nullptr);
    auto* node = rig.ui().getGraphView()->getNodeForId ((int) v);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getPosition(), juce::Point<int> (300, 60));
    EXPECT_EQ (rig.ui().getGraphView()->getNodeForId ((int) g)->getPosition(), juce::Point<int> (520, 300));
    EXPECT_FALSE (rig.project().hasUnsavedChanges());

    // A node dragged by the user marks the project changed.
    const auto grip = node->getScreenPosition() + juce::Point<int> (150, node->getHeight() - 6);
    ui::dragWithPointer (grip, grip + juce::Point<int> (40, 30));
    EXPECT_EQ (node->getPosition(), juce::Point<int> (340, 90));
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
}

namespace
{
// The wire view of the running main window, showing, with its graph.
GraphView& showWireView (AppWindowRig& rig)
{
    EXPECT_TRUE (rig.commands.invokeDirectly (AppCommands::wireView, false));
    auto* wireView = rig.ui().getWireView();
    EXPECT_NE (wireView, nullptr);
    EXPECT_TRUE (ui::pumpUntil ([&] { return wireView != nullptr && wireView->isShowing(); }));
    return *rig.ui().getGraphView();
}
} // namespace

// A chain playing its second channel to the second output, its node below
// and left of the outputs so that that wire leaves its pin upwards, over the
// chain's first output pin. A press on that first pin starts a wire there:
// dragged to the first output it connects, and the second channel plays on.
TEST (MainComponent, APressOnAnOutputPinStartsAtThatPinAndLeavesTheNeighboursWirePlaying)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& chains = *rig.data().getAudioCore()->getChainManager();
    auto& router = *rig.data().getAudioCore()->getRouter();
    router.removeNodeConnections (AudioEngine::audioCueEngineNodeId);
    auto vocals = addStereoChain (chains, "Vocals");
    const auto v = (std::uint32_t) vocals->getProcessorId();
    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, v, 0, 0, true));
    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, v, 1, 1, true));
    ASSERT_TRUE (router.addConnection (v, hardwareOutputNodeId, 1, 1, true));

    auto& graph = showWireView (rig);
    ASSERT_TRUE (ui::pumpUntil ([&] { return graph.getNumConnectors() == 3; }));
    auto& chainNode = *graph.getNodeForId ((int) v);
    auto& outputs = *graph.getNodeForId ((int) hardwareOutputNodeId);
    chainNode.setTopLeftPosition (300, 330);
    outputs.setTopLeftPosition (520, 40);
    graph.updateConnectors();
    ui::pumpMessages (300);

    auto* first = chainNode.findPin (0, false);
    auto* target = outputs.findPin (0, true);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (target, nullptr);
    ui::dragWithPointer (ui::screenCentreOf (*first), ui::screenCentreOf (*target));

    EXPECT_TRUE (router.isConnected (v, 0, hardwareOutputNodeId, 0)) << "the wire starts at the pin pressed";
    EXPECT_TRUE (router.isConnected (v, 1, hardwareOutputNodeId, 1)) << "the neighbour's output still plays";
    EXPECT_TRUE (ui::pumpUntil ([&] { return graph.getNumConnectors() == 4; }));
    EXPECT_EQ (graph.getDraggingConnector(), nullptr);

    // Away from the pins the wire is still there to grab.
    for (int i = 0; i < graph.getNumConnectors(); ++i)
    {
        auto& wire = *graph.getConnector (i);

        if (wire.getSourceNode() == (int) v && wire.getSourceChannel() == 1)
        {
            const auto middle = ((wire.getSourceEnd() + wire.getDestinationEnd()) / 2.0f).roundToInt() - wire.getPosition();
            EXPECT_TRUE (wire.hitTest (middle.x, middle.y));
            const auto overFirst = first->getScreenBounds().getCentre() - wire.getScreenPosition();
            EXPECT_FALSE (wire.hitTest (overFirst.x, overFirst.y));
        }
    }
}

// Thirty-two chains, added one after another as a show grows: no new node
// covers the fixed inputs, outputs, audio cues or listen bus, so their pins
// and wire ends stay in sight.
TEST (MainComponent, NewNodesKeepClearOfTheFixedNodesWithManyChains)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& graph = showWireView (rig);
    auto& chains = *rig.data().getAudioCore()->getChainManager();

    for (int i = 0; i < 32; ++i)
        addStereoChain (chains, "Chain " + juce::String (i + 1));

    ASSERT_TRUE (ui::pumpUntil ([&] { return graph.getNumNodes() >= 4 + 32; }));
    ui::pumpMessages (300);

    const int fixedIds[] = { (int) hardwareInputNodeId, (int) hardwareOutputNodeId, (int) audioCueEngineNodeId, (int) listenBusNodeId };

    for (int i = 0; i < graph.getNumNodes(); ++i)
    {
        auto* node = graph.getNode (i);

        if (std::find (std::begin (fixedIds), std::end (fixedIds), node->getNodeId()) != std::end (fixedIds))
            continue;

        for (const auto id : fixedIds)
            EXPECT_FALSE (node->getBounds().intersects (graph.getNodeForId (id)->getBounds()))
                << "node " << node->getNodeId() << " at " << node->getBounds().toString() << " covers node " << id;
    }
}

// A plug-in's box in the wire view opens and closes the plug-in's editor by
// its view button and by a double click, both with the real pointer; the
// button shows whether the editor is open.
TEST (MainComponent, AWirePluginBoxOpensAndClosesItsEditorByItsButtonAndADoubleClick)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto* windows = rig.ui().getPluginWindowManager();
    ASSERT_NE (windows, nullptr);

    std::shared_ptr<PluginContainer> plugin;
    rig.data().addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
    ASSERT_NE (plugin, nullptr);
    plugin->suspend (false);

    auto& graph = showWireView (rig);
    ProcessorView* box = nullptr;
    ASSERT_TRUE (ui::pumpUntil ([&] { return (box = dynamic_cast<ProcessorView*> (graph.getNodeForId (plugin->getProcessorId()))) != nullptr; }));
    box->setTopLeftPosition (300, 200);
    graph.updateConnectors();
    ui::pumpMessages (300);

    auto* view = ui::findButton (*box, "viewPluginButton");
    ASSERT_NE (view, nullptr);
    EXPECT_TRUE (view->isVisible() && view->isEnabled());
    ASSERT_FALSE (windows->isPluginWindowOpen (plugin.get()));
    EXPECT_FALSE (view->getToggleState());

    // Opens where it does not cover the box, as a user would move it.
    auto showsEditor = [&] (bool open)
    {
        if (! ui::pumpUntil ([&] { return windows->isPluginWindowOpen (plugin.get()) == open && view->getToggleState() == open; }, 10000))
            return false;

        if (auto* window = windows->getPluginWindow (plugin.get()); window != nullptr && open)
            window->setWindowPosition (rig.window->getScreenBounds().getBottomRight() - juce::Point<int> (300, 200));

        ui::pumpMessages (300);
        return true;
    };

    ui::clickCentreOf (*view);
    ASSERT_TRUE (showsEditor (true)) << "the view button opens the editor";
    EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("wire-view-editor-open.png")));
    ui::clickCentreOf (*view);
    ASSERT_TRUE (showsEditor (false)) << "and closes it";

    // Beside the last button of the second row, away from the pins.
    auto* isolate = ui::findButton (*box, "isolateButton");
    ASSERT_NE (isolate, nullptr);
    const auto empty = isolate->getScreenBounds().getCentre() + juce::Point<int> (isolate->getWidth() + 2, 0);
    ASSERT_EQ (box->getComponentAt (box->getLocalPoint (nullptr, empty)), box);
    ui::clickAt (empty.x, empty.y, 1, 2);
    ASSERT_TRUE (showsEditor (true)) << "a double click opens it";
    ui::clickAt (empty.x, empty.y, 1, 2);
    EXPECT_TRUE (showsEditor (false)) << "and closes it";
}
