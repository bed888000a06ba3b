/*
 * Builds three stereo chains and four connections through the engine, switches the main window to
 * the patch grid by command, and checks the grid by its hover state and by one pixel of a
 * screenshot. The connections are made before the grid is opened, and the chain ids collected on
 * the way are the keys for finding rows and columns afterwards.
 */
#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "ui/routing/patchgrid/PatchGridView.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The "Patch View" command in the running main window: the patch grid fills
// the centre with the rig's chains and connections, and the pointer on a
// cell shows its row and column.
TEST (MainComponent, PatchViewShowsThePatchGridOfTheRig)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& chains = *rig.data().getAudioCore()->getChainManager();
    auto& router = *rig.data().getAudioCore()->getRouter();
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    std::vector<std::uint32_t> ids;
    const juce::uint32 colours[] = { 0xffe0604a, 0xff4ac0e0, 0xffb060e0 };

    // The ids are stored in creation order, so 0 is Vocals, 1 Guitar and 2 Keys in the connections
    // below.
    for (int i = 0; i < 3; ++i)
    {
        auto chain = chains.createChain (juce::StringArray { "Vocals", "Guitar", "Keys" }[i]);
        chain->changeBusesLayout (stereo);
        chain->setColour (colours[i]);
        ids.push_back ((std::uint32_t) chain->getProcessorId());
    }

    // Channels count from 0, so this joins hardware input 1 to the left side of Vocals, the cell
    // whose pixel is checked at the end.
    ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, ids[0], 0, 0, true));
    ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, ids[1], 1, 1, true));
    ASSERT_TRUE (router.addConnection (ids[0], AudioEngine::hardwareOutputNodeId, 0, 1, true));
    ASSERT_TRUE (router.addConnection (ids[1], ids[2], 1, 1, true));

    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::patchView, false));
    auto* grid = rig.ui().getPatchGrid();
    ASSERT_NE (grid, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return grid->isShowing(); }));
    EXPECT_EQ (rig.ui().getViewMode(), 3);
    EXPECT_EQ (rig.ui().getCentreComponent(), grid);
    EXPECT_EQ (boundsInMainComponent (rig.ui(), *grid), centreArea (rig.ui()));

    // The pointer on the cell from Guitar R into Keys R.
    auto& matrix = grid->getXpointArea();
    // Sources are rows and destinations are columns, so x comes from Keys and y from Guitar. Both
    // indices are looked up and do not depend on the order of the nodes.
    const juce::Point<int> cell { grid->getColumnArea().getIndexOf ((int) ids[2], 1), grid->getRowArea().getIndexOf ((int) ids[1], 1) };
    // Cells are 25 px square and 12 px reaches the middle: cell (7, 5) would give the point (187,
    // 137) within the matrix.
    const auto p = matrix.getScreenPosition() + juce::Point<int> (cell.x * 25 + 12, cell.y * 25 + 12);
    ui::runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
    ASSERT_TRUE (ui::pumpUntil ([&] { return matrix.getHoverCell() == cell; }));
    ui::pumpMessages (300);

    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("patch-grid.png");
    ASSERT_TRUE (ui::takeScreenshot (png));
    const auto shot = juce::ImageFileFormat::loadFrom (png);
    // Column 2 of row 0, at (62, 12), is fixed here and not looked up. It holds only while two
    // columns stand before Vocals L and hardware input 1 is the first row.
    const auto left = matrix.getScreenPosition() + juce::Point<int> (2 * 25 + 12, 12);
    EXPECT_TRUE (ui::pixelIs (shot, left.x, left.y, UiColours::accent)) << "hardware input 1 into Vocals L";
}
