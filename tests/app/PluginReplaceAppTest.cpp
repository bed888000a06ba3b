#include "AppWindowRig.h"
#include "UserScript.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/plugins/PluginManager.h"
#include "support/TestPlugins.h"
#include "support/TestProcessors.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/plugins/PluginNavigator.h"
#include "ui/plugins/PluginNavigatorList.h"
#include "ui/routing/chains/ChainAreaComp.h"
#include "ui/routing/chains/ChainPlugBox.h"
#include "ui/routing/chains/ChainUiComp.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/routing/chains/ChainsContainer.h"
#include "app/commands/AppCommands.h"
#include "ui/routing/patchgrid/PatchGirdProcessorNode.h"
#include "ui/routing/patchgrid/PatchGridLabelArea.h"
#include "ui/routing/patchgrid/PatchGridView.h"
#include "ui/routing/wire/GraphView.h"
#include "ui/routing/wire/IOpinComp.h"
#include "ui/routing/wire/ProcessorView.h"
#include "ui/routing/wire/WireView.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

namespace
{
using namespace AudioEngine;

// The main window on the private JACK server with the gain and latency test
// plug-ins known to its picker, the user answering yes to "Do you want to
// replace the selected plugin?"; and, for the ear, a steady 0.5 (node 300) to
// be wired into what plays and a listener (node 301) on the first input, which
// the server loops back from the first output.
struct ReplaceRig
{
    ReplaceRig()
    {
        rig.user.yesNoAnswer = true;
        auto& known = rig.data().getPluginManager()->getKnownPlugins();
        known.addType (gainType);
        known.addType (latencyType);
        rig.ui().rebuildPluginMenu();
        source->constantToAdd = 0.5f;
    }

    ~ReplaceRig()
    {
        router().removeNode (300);
        router().removeNode (301);
    }

    AudioEngine::Router& router() { return *rig.data().getAudioCore()->getRouter(); }

    bool listen()
    {
        router().addNode (source, 300);
        router().addNode (heard, 301);
        return rig.jack.connect (rig.jack.getClientName() + ":out_1", rig.jack.getClientName() + ":in_1")
               && router().addConnection (hardwareInputNodeId, 301, 0, 0, true);
    }

    bool hears (float level)
    {
        heard->lastInputPeak = -1.0f;
        return ui::pumpUntil ([&] { return std::abs (heard->lastInputPeak.load() - level) < 0.01f; }, 20000);
    }

    // The user's steps once the plug-in's menu is asked for: "Replace
    // plugin", then "latency" typed into the picker's text view, and Return.
    UserScript replaceWithLatency()
    {
        return UserScript ({
            { "the plug-in's menu opens", [] { return ui::findMenuItem ("Replace plugin") != nullptr; },
              [] { clickMenuItem ("Replace plugin"); } },
            { "the picker opens", [this] { return (picker = rig.ui().getPluginMenu()) != nullptr && picker->isShowing() && findCallOut() != nullptr; },
              [this]
              {
                  // The text view, where typing filters the list.
                  dynamic_cast<juce::ComboBox&> (*picker->getChildComponent (6)).setSelectedItemIndex (0, juce::sendNotificationSync);
                  ui::pumpMessages (200);
                  ui::typeKeys (*picker, { "l", "a", "t", "e", "n", "c", "y", "Return" });
              } },
        });
    }

    // The program writes the known plug-ins back as it ends: gone after it.
    struct ForgetKnownPlugins
    {
        ~ForgetKnownPlugins() { PluginListFile::getDefaultFile().deleteFile(); }
    } forget;

    AppWindowRig rig;
    const juce::PluginDescription gainType = testplugins::describe (testplugins::Kind::gain);
    const juce::PluginDescription latencyType = testplugins::describe (testplugins::Kind::latency);
    PluginMenuComponent* picker = nullptr;
    std::shared_ptr<TestProcessor> source = std::make_shared<TestProcessor> (2, 0.0f);
    std::shared_ptr<TestProcessor> heard = std::make_shared<TestProcessor> (2, 1.0f);
};
} // namespace

// "Replace plugin" from a plug-in's menu in the running main window, as a
// user does it: a right click on the plug-in's box in a chain that plays, the
// menu item clicked, the new plug-in chosen in the picker. The chain plays on
// through the new plug-in, heard through the JACK server's loop back.
TEST (PluginReplaceInTheApplication, TheBoxMenuReplacesAPluginInAPlayingChainWithItsSettingsAndPlace)
{
    KS_REQUIRE_DISPLAY();
    ReplaceRig replacing;
    auto& rig = replacing.rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& data = rig.data();
    auto& router = replacing.router();
    auto& chains = *data.getAudioCore()->getChainManager();
    const auto& gainType = replacing.gainType;
    const auto& latencyType = replacing.latencyType;

    // A stereo chain of two gain plug-ins; the first one halves its output.
    auto chain = chains.createChain ("Vocals");
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    chain->changeBusesLayout (stereo);
    std::shared_ptr<PluginContainer> lead, comp;

    for (auto* plugin : { &lead, &comp })
    {
        data.addPlugin (*plugin, gainType, 0, false, chain.get());
        ASSERT_NE (*plugin, nullptr);
        chain->insertPlugin (*plugin, -1);
    }

    lead->setName ("Lead", false);
    lead->setOutputGain (0.5f);
    const auto leadId = lead->getProcessorId();

    // The steady 0.5 into the chain, the chain's first channel out of the
    // first output.
    const auto c = (std::uint32_t) chain->getProcessorId();
    router.removeNodeConnections (hardwareOutputNodeId);
    ASSERT_TRUE (replacing.listen());

    for (int channel : { 0, 1 })
        ASSERT_TRUE (router.addConnection (300, c, channel, channel, true));

    ASSERT_TRUE (router.addConnection (c, hardwareOutputNodeId, 0, 0, true));
    data.getAudioCore()->resumeProcessing();
    ASSERT_TRUE (replacing.hears (0.25f)) << replacing.heard->lastInputPeak.load();

    // Saved: from here on only the replacement changes the project.
    ASSERT_TRUE (rig.project().doSaveProject (rig.folder.getChildFile ("Show.rack2"), true, false));
    ui::pumpMessages (200);
    ASSERT_FALSE (rig.project().hasUnsavedChanges());

    auto& strip = rig.ui().getChainView()->getContainer();
    ASSERT_TRUE (ui::pumpUntil ([&] { return strip.getNumRows() == 1 && strip.getRow (0)->getStrip().getBox (0) != nullptr
                                             && strip.getRow (0)->getStrip().getBox (0)->isShowing(); }));
    auto* box = strip.getRow (0)->getStrip().getBox (0);
    ASSERT_EQ (box->getPlugin(), lead.get());
    const auto boxArea = box->getScreenBounds();
    const auto at = box->getScreenPosition() + juce::Point<int> (94, 75);
    lead.reset();

    auto user = replacing.replaceWithLatency();

    ui::clickAt (at.x, at.y, 3);
    auto* replaced = chain.get();
    ASSERT_TRUE (ui::pumpUntil ([&] { return user.isDone() && replaced->getNumPlugins() == 2
                                             && replaced->getPlugin (0)->getPluginDescription().name == latencyType.name; }, 40000))
        << "the user's steps: " << (user.hasFailed() ? "stuck" : "done");
    ASSERT_FALSE (user.hasFailed());
    ui::pumpUntil ([] { return findCallOut() == nullptr; });

    EXPECT_TRUE (rig.user.asked.contains ("Do you want to replace the selected plugin?"));
    auto* replacement = chain->getPlugin (0);
    EXPECT_EQ (replacement->getProcessorId(), leadId);
    EXPECT_EQ (replacement->getName(), "Lead") << "its settings came with it";
    EXPECT_FLOAT_EQ (replacement->getOutputGain(), 0.5f);
    EXPECT_EQ (chain->getPlugin (1), comp.get()) << "its place in the chain";
    EXPECT_EQ (data.getPluginManager()->getPluginById (leadId), replacement);

    // Still routed, and playing through the new plug-in at the carried gain.
    EXPECT_TRUE (router.isConnected (300, 0, c, 0) && router.isConnected (300, 1, c, 1));
    EXPECT_TRUE (router.isConnected (c, 0, hardwareOutputNodeId, 0));
    EXPECT_TRUE (replacing.hears (0.25f)) << replacing.heard->lastInputPeak.load();
    EXPECT_TRUE (rig.project().hasUnsavedChanges());

    // The navigator lists it in its chain, not among the free plug-ins.
    auto* navigator = ui::findChild<PluginNavigator> (*rig.window);
    ASSERT_NE (navigator, nullptr);
    auto* row = navigator->getList().findItem (replacement);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getParentItem(), navigator->getList().findItem (chain.get()));

    // The box in the chain's place shows the new plug-in.
    ASSERT_TRUE (ui::pumpUntil ([&] { auto* b = strip.getRow (0)->getStrip().getBox (0); return b != nullptr && b->getPlugin() == replacement; }));
    ui::pumpMessages (300);
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-replaced.png");
    EXPECT_TRUE (ui::takeScreenshot (png));
    EXPECT_EQ (strip.getRow (0)->getStrip().getBox (0)->getScreenBounds(), boxArea);
}

// The same outside any chain, from the cog of the plug-in's box in the wire
// view: the box stays where the user put it and shows the new plug-in, its
// wires still end at its pins, and the patch view keeps its row and column,
// without the project being saved and opened again.
TEST (PluginReplaceInTheApplication, TheWireViewCogReplacesAFreePluginInItsBoxWiresRowsAndColumns)
{
    KS_REQUIRE_DISPLAY();
    ReplaceRig replacing;
    auto& rig = replacing.rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& data = rig.data();
    auto& router = replacing.router();
    const auto& latencyType = replacing.latencyType;

    std::shared_ptr<PluginContainer> delay;
    data.addPlugin (delay, replacing.gainType, 0, true, nullptr);
    ASSERT_NE (delay, nullptr);
    delay->suspend (false);
    delay->setOutputGain (0.5f);
    const auto id = (std::uint32_t) delay->getProcessorId();

    // Audio cues 3/4 into it, it into outputs 1/2; and the steady 0.5 into its
    // first input.
    router.removeNodeConnections (audioCueEngineNodeId);
    router.removeNodeConnections (hardwareOutputNodeId);

    for (int channel : { 0, 1 })
    {
        ASSERT_TRUE (router.addConnection (audioCueEngineNodeId, id, channel + 2, channel, true));
        ASSERT_TRUE (router.addConnection (id, hardwareOutputNodeId, channel, channel, true));
    }

    ASSERT_TRUE (replacing.listen());
    ASSERT_TRUE (router.addConnection (300, id, 0, 0, true));
    data.getAudioCore()->resumeProcessing();
    ASSERT_TRUE (replacing.hears (0.25f)) << replacing.heard->lastInputPeak.load();

    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::wireView, false));
    ASSERT_NE (rig.ui().getGraphView(), nullptr);
    auto& graph = *rig.ui().getGraphView();

    // Its wires, each ending at one of its pins (the count of them), or -1.
    const auto wiresEndAtTheirPins = [&graph, id]
    {
        auto count = 0;

        for (int i = 0; i < graph.getNumConnectors(); ++i)
        {
            auto& wire = *graph.getConnector (i);
            wire.update();
            const auto isSource = wire.getSourceNode() == (int) id;

            if (! isSource && wire.getDestinationNode() != (int) id)
                continue;

            auto* box = graph.getNodeForId ((int) id);
            auto* pin = box != nullptr ? box->findPin (isSource ? wire.getSourceChannel() : wire.getDestinationChannel(), ! isSource)
                                       : nullptr;

            if (pin == nullptr)
                return -1;

            const auto end = isSource ? wire.getSourceEnd() : wire.getDestinationEnd();

            if (end.getDistanceFrom ((box->getPosition() + pin->getBounds().getCentre()).toFloat()) > 1.0f)
                return -1;

            ++count;
        }

        return count;
    };

    ASSERT_TRUE (ui::pumpUntil ([&] { return graph.isShowing() && graph.getNodeForId ((int) id) != nullptr; }));
    auto* node = dynamic_cast<ProcessorView*> (graph.getNodeForId ((int) id));
    ASSERT_NE (node, nullptr);
    node->setTopLeftPosition (230, 330);
    graph.updateConnectors();
    ASSERT_TRUE (ui::pumpUntil ([&] { return wiresEndAtTheirPins() == 5; })) << wiresEndAtTheirPins();
    const auto numNodes = graph.getNumNodes();

    auto* cog = ui::findButton (*node, "optionsButton");
    ASSERT_NE (cog, nullptr);
    auto user = replacing.replaceWithLatency();
    const auto at = ui::screenCentreOf (*cog);
    delay.reset();
    ui::clickAt (at.x, at.y);
    std::shared_ptr<PluginContainer> replacement;
    ASSERT_TRUE (ui::pumpUntil ([&]
                                {
                                    replacement = data.getPluginManager()->getSharedPlugin (data.getPluginManager()->getPluginById ((int) id));
                                    return user.isDone() && replacement != nullptr
                                           && replacement->getPluginDescription().name == latencyType.name;
                                }, 40000))
        << "the user's steps: " << (user.hasFailed() ? "stuck" : "done");
    ui::pumpUntil ([] { return findCallOut() == nullptr; });
    EXPECT_TRUE (rig.user.asked.contains ("Do you want to replace the selected plugin?"));
    EXPECT_TRUE (replacing.hears (0.25f)) << "the sound flows through the new plug-in " << replacing.heard->lastInputPeak.load();

    // The same box, in the same place, now the new plug-in's; its wires end
    // at its pins, not in the view's corner.
    ui::pumpMessages (300);
    auto* box = graph.getNodeForId ((int) id);
    ASSERT_NE (box, nullptr) << "its box is gone from the wire view";
    EXPECT_EQ (box->getProcessorBase(), replacement.get());
    EXPECT_EQ (box->getPosition(), juce::Point<int> (230, 330));
    EXPECT_EQ (graph.getNumNodes(), numNodes);
    EXPECT_TRUE (box->isShowing());
    EXPECT_EQ (wiresEndAtTheirPins(), 5);
    EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("free-plugin-replaced.png")));

    // The patch view: its row (as a source) and its column (as a destination).
    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::patchView, false));
    auto* grid = rig.ui().getPatchGrid();
    ASSERT_NE (grid, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return grid->isShowing(); }));
    ui::pumpMessages (300);

    for (auto* area : { &grid->getRowArea(), &grid->getColumnArea() })
    {
        auto* label = area->findProcessorNode ((int) id);
        ASSERT_NE (label, nullptr) << "no row or column for it in the patch view";
        EXPECT_EQ (label->getKsProcessor(), replacement.get());
        EXPECT_TRUE (label->isShowing());
        EXPECT_GE (area->getIndexOf ((int) id, 1), 0);
    }

    // Its connections lit where its row and column cross the others'.
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("free-plugin-replaced-patch.png");
    ASSERT_TRUE (ui::takeScreenshot (png));
    const auto shot = juce::ImageFileFormat::loadFrom (png);
    auto& rows = grid->getRowArea();
    auto& columns = grid->getColumnArea();

    for (int channel : { 0, 1 })
    {
        const juce::Point<int> in { columns.getIndexOf ((int) id, channel), rows.getIndexOf ((int) audioCueEngineNodeId, channel + 2) };
        const juce::Point<int> out { columns.getIndexOf ((int) hardwareOutputNodeId, channel), rows.getIndexOf ((int) id, channel) };

        for (auto cell : { in, out })
        {
            const auto p = grid->getXpointArea().getScreenPosition() + cell * 25 + juce::Point<int> (12, 12);
            EXPECT_TRUE (ui::pixelIs (shot, p.x, p.y, UiColours::accent)) << "the cell " << cell.x << "/" << cell.y << " shows its wire";
        }
    }
}
