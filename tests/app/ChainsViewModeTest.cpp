#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/plugins/pluginSelection.h"
#include "support/TestPlugins.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/routing/patchgrid/PatchGridView.h"

#include <gtest/gtest.h>

namespace
{
juce::String namesIn (const ProcessorChain& chain)
{
    juce::StringArray names;

    for (int i = 0; i < chain.getNumPlugins(); ++i)
        names.add (chain.getPlugin (i)->getName());

    return names.joinIntoString (" ");
}
} // namespace

// The main window starts in view mode 1 with the chains view in its centre.
// Its add-chain button runs "Add New Chain"; a box dragged with the pointer
// onto another chain's header moves the plug-in there; a chain moved from
// outside reorders the rows, the view orders and the patch grid.
TEST (MainComponent, ChainsViewShowsTheRigsChainsAndTakesDrops)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& data = rig.data();
    auto& chains = *data.getAudioCore()->getChainManager();
    auto* view = rig.ui().getChainView();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (rig.ui().getViewMode(), 1);
    EXPECT_EQ (rig.ui().getCentreComponent(), view);
    EXPECT_TRUE (view->isShowing());
    EXPECT_EQ (boundsInMainComponent (rig.ui(), *view), centreArea (rig.ui()));

    juce::ApplicationCommandInfo info (AppCommands::chainsView);
    rig.ui().getCommandInfo (AppCommands::chainsView, info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);

    // The add-chain button, clicked: the settings dialog is answered with OK.
    int dialogs = 0;
    chains.runChainSettingsDialog = [&] (ChainSettingsValues& values, DataModule*, bool addMode)
    {
        ++dialogs;
        EXPECT_TRUE (addMode);
        values.name = "Vocals";
        values.inputBuses = { juce::AudioChannelSet::stereo() };
        values.outputBuses = { juce::AudioChannelSet::stereo() };
        return 1;
    };

    auto& add = view->getContainer().getAddChainButton();
    EXPECT_TRUE (add.getTooltip().startsWith ("Add a new chain to the project")) << add.getTooltip();
    const auto addAt = ui::screenCentreOf (add);
    ui::clickAt (addAt.x, addAt.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return chains.getNumChains() == 1; }));
    EXPECT_EQ (dialogs, 1);
    ASSERT_TRUE (ui::pumpUntil ([&] { return view->getContainer().getNumRows() == 1; }));
    EXPECT_EQ (view->getContainer().getRow (0)->getChain(), chains.getChain (0));

    // Four chains of the VST3 test plug-ins, the first two heard. (That a
    // drop keeps the chains sounding, block by block, the chains view's own
    // tests show on the suite's test device.)
    data.getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    const juce::uint32 colours[] = { 0xffe0604a, 0xff4ac0e0, 0xffb060e0, 0xff60c060 };
    const int pluginCounts[] = { 2, 1, 6, 0 };

    for (int i = 1; i < 4; ++i)
        chains.createChain (juce::StringArray { "", "Guitar", "Keys", "Drums" }[i])->changeBusesLayout (stereo);

    for (int i = 0; i < 4; ++i)
    {
        auto* chain = chains.getChain (i);
        chain->setColour (colours[i]);

        for (int p = 0; p < pluginCounts[i]; ++p)
        {
            std::shared_ptr<PluginContainer> plugin;
            data.addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, chain);
            ASSERT_NE (plugin, nullptr);
            plugin->setName (chain->getName().substring (0, 1) + juce::String (p + 1), false);
            chain->insertPlugin (plugin, -1);
        }

        if (i < 2)
            chains.connectChainToNodes (chain, (int) AudioEngine::hardwareInputNodeId,
                                        (int) AudioEngine::hardwareOutputNodeId, 0, 0);
    }

    auto& container = view->getContainer();
    ASSERT_TRUE (ui::pumpUntil ([&] { return container.getNumRows() == 4; }));

    // V1 dragged onto Guitar's header: appended there.
    auto& vocals = *chains.getChain (0);
    auto& guitar = *chains.getChain (1);
    const auto from = container.getRow (0)->getStrip().getBox (0)->getScreenPosition() + juce::Point<int> (94, 75);
    const auto to = container.getRow (1)->getHeader().getScreenPosition() + juce::Point<int> (66, 8);
    ui::runTool ({ "xdotool", "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" });
    ui::pumpMessages (100);

    for (auto step : { from + juce::Point<int> (25, 0), from + (to - from) / 2, to })
    {
        ui::runTool ({ "xdotool", "mousemove", juce::String (step.x), juce::String (step.y) });
        ui::pumpMessages (80);
    }

    ui::runTool ({ "xdotool", "mouseup", "1" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return guitar.getNumPlugins() == 2; }));
    ui::pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); });
    EXPECT_EQ (namesIn (vocals) + " | " + namesIn (guitar), "V2 | G1 V1");
    EXPECT_TRUE (data.getProject()->hasUnsavedChanges());

    // Drums moved to the top from outside (the navigator's way): rows, view
    // orders and the patch grid's chain labels follow.
    auto& drums = *chains.getChain (3);
    data.refreshChainViews (&drums, 0);
    EXPECT_EQ (container.getRow (0)->getChain(), &drums);
    EXPECT_EQ (drums.getViewOrder(), 0);
    EXPECT_EQ (vocals.getViewOrder(), 1);
    auto* grid = rig.ui().getPatchGrid();
    EXPECT_LT (grid->getRowArea().getIndexOf (drums.getProcessorId(), 0),
               grid->getRowArea().getIndexOf (vocals.getProcessorId(), 0));

    // The picture: Keys selected, its strip scrolled.
    auto& keys = *chains.getChain (2);
    data.selectProcessor (&keys);
    auto* keysRow = container.getRow (keys.getViewOrder());
    keysRow->getViewport().setViewPosition (300, 0);
    ui::pumpMessages (300);

    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("chains-view.png");
    ASSERT_TRUE (ui::takeScreenshot (png));
    const auto shot = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (shot.isValid());

    // The selected header's frame, a row's black and the dark gap below it.
    const auto header = keysRow->getHeader().getScreenBounds();
    EXPECT_TRUE (ui::pixelIs (shot, header.getX(), header.getCentreY(), juce::Colour (0xff29aae1)));
    const auto firstRow = container.getRow (0)->getScreenBounds();
    EXPECT_TRUE (ui::pixelIs (shot, firstRow.getX() + 1, firstRow.getY() + 1, juce::Colours::black));
    EXPECT_TRUE (ui::pixelIs (shot, firstRow.getCentreX(), firstRow.getBottom() + 2, juce::Colour (0xff1c1c20)));

    // The add button's plus reads on the gaps.
    EXPECT_GE (ui::strongestContrast (shot, add.getScreenBounds(), juce::Colour (0xff1c1c20)), 4.5);
}
