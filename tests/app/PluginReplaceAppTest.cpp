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

#include <gtest/gtest.h>

// "Replace plugin" from a plug-in's menu in the running main window, as a
// user does it: a right click on the plug-in's box in a chain that plays, the
// menu item clicked, the new plug-in chosen in the picker. The chain plays on
// through the new plug-in, heard through the JACK server's loop back.
TEST (PluginReplaceInTheApplication, TheBoxMenuReplacesAPluginInAPlayingChainWithItsSettingsAndPlace)
{
    KS_REQUIRE_DISPLAY();

    // The program writes the known plug-ins back as it ends: gone after it.
    struct ForgetKnownPlugins
    {
        ~ForgetKnownPlugins() { PluginListFile::getDefaultFile().deleteFile(); }
    } forget;

    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    rig.user.yesNoAnswer = true; // "Do you want to replace the selected plugin?"

    using namespace AudioEngine;
    auto& data = rig.data();
    auto& router = *data.getAudioCore()->getRouter();
    auto& chains = *data.getAudioCore()->getChainManager();
    const auto gainType = testplugins::describe (testplugins::Kind::gain);
    const auto latencyType = testplugins::describe (testplugins::Kind::latency);
    data.getPluginManager()->getKnownPlugins().addType (gainType);
    data.getPluginManager()->getKnownPlugins().addType (latencyType);
    rig.ui().rebuildPluginMenu();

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

    // A steady 0.5 into the chain, the chain's first channel out of the first
    // output, which the server loops back into the first input.
    ASSERT_TRUE (rig.jack.connect (rig.jack.getClientName() + ":out_1", rig.jack.getClientName() + ":in_1"));
    auto source = std::make_shared<TestProcessor> (2, 0.0f);
    source->constantToAdd = 0.5f;
    auto heard = std::make_shared<TestProcessor> (2, 1.0f);
    const auto c = (std::uint32_t) chain->getProcessorId();
    router.addNode (source, 300);
    router.addNode (heard, 301);
    router.removeNodeConnections (hardwareOutputNodeId);

    for (int channel : { 0, 1 })
        ASSERT_TRUE (router.addConnection (300, c, channel, channel, true));

    ASSERT_TRUE (router.addConnection (c, hardwareOutputNodeId, 0, 0, true));
    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, 301, 0, 0, true));
    data.getAudioCore()->resumeProcessing();

    auto hears = [&heard] (float level)
    {
        heard->lastInputPeak = -1.0f;
        return ui::pumpUntil ([&] { return std::abs (heard->lastInputPeak.load() - level) < 0.01f; }, 20000);
    };
    ASSERT_TRUE (hears (0.25f)) << heard->lastInputPeak.load();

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

    PluginMenuComponent* picker = nullptr;
    UserScript user ({
        { "the plug-in's menu opens", [] { return ui::findMenuItem ("Replace plugin") != nullptr; },
          [] { clickMenuItem ("Replace plugin"); } },
        { "the picker opens", [&] { return (picker = rig.ui().getPluginMenu()) != nullptr && picker->isShowing() && findCallOut() != nullptr; },
          [&]
          {
              // The text view, where typing filters the list.
              dynamic_cast<juce::ComboBox&> (*picker->getChildComponent (6)).setSelectedItemIndex (0, juce::sendNotificationSync);
              ui::pumpMessages (200);
              ui::typeKeys (*picker, { "l", "a", "t", "e", "n", "c", "y", "Return" });
          } },
    });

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
    EXPECT_TRUE (hears (0.25f)) << heard->lastInputPeak.load();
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

    router.removeNode (300);
    router.removeNode (301);
}
