/*
 * Exercises the navigator list inside a live application window with pointer input, and checks the
 * outcome both in the program's objects and in the pixels of a screenshot. The chains and their
 * plug-ins are built through the rig's data, and list rows are turned into screen points for the
 * drag, the click and the hover. The test is one sequence on shared state: the chain order,
 * plug-in count, selection and pointer position left by one step are what the later steps and the
 * final pixel checks rely on.
 */
#include "AppWindowRig.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "support/TestPlugins.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/plugins/NavigatorItemContent.h"
#include "ui/plugins/PluginNavigator.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/routing/chains/ChainsContainer.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <gtest/gtest.h>

using NavigatorItem = PluginNavigatorList::PluginNavigatorItem;
using RowContent = NavigatorItem::NavigatorItemContent;

namespace
{
// Fills a new stereo chain in the order of pluginNames. The plug-ins are all the same gain
// plug-in, so only their names and positions tell them apart. An empty list gives a chain without
// plug-ins.
std::shared_ptr<ProcessorChain> addChain (AppWindowRig& rig, const juce::String& name, juce::StringArray pluginNames)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    auto chain = rig.data().getAudioCore()->getChainManager()->createChain (name);
    chain->changeBusesLayout (stereo);

    for (const auto& pluginName : pluginNames)
    {
        std::shared_ptr<PluginContainer> plugin;
        // The new container comes back through the first argument. If it stays null, that name is
        // skipped and the chain ends up shorter, which the later plug-in count would reveal.
        rig.data().addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());

        if (plugin != nullptr)
        {
            plugin->setName (pluginName, false);
            // Index -1 appends, which keeps the order of the names: in Drums, Kick becomes plug-in
            // 0 and Snare plug-in 1, the index the test reads later.
            chain->insertPlugin (plugin, -1);
        }
    }

    return chain;
}

// Gives a screen point x pixels from the row's left edge and 10 below its top. The processor must
// already have an item in the list, since the found item is used directly. Ask again after a
// reorder, because the rows move.
juce::Point<int> onRow (PluginNavigatorList& list, KsProcessorBase* processor, int x)
{
    const auto area = list.findItem (processor)->getItemPosition (true);
    return list.localPointToGlobal (juce::Point<int> (area.getX() + x, area.getY() + 10));
}
} // namespace

// The navigator docked in the running program: the first panel of the right
// column, expanded; a chain dragged above another moves its column in the
// chains view; the add-plug-in button adds the plug-in the chooser gives.
// The picture shows two chains and a free plug-in, one row selected and one
// under the pointer.
TEST (NavigatorPanel, DocksOnTheRightAndDrivesTheChainsView)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& panels = *rig.ui().getPanelManager();
    auto* panel = panels.navigatorPanel;
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel, panels.getPanelById (600));
    EXPECT_EQ (panel->getTitle(), juce::String ("Navigator"));
    EXPECT_EQ (panel->getDockArea(), &panels.getRightArea());
    EXPECT_EQ (panels.getRightArea().getPanel (0), panel);
    EXPECT_FALSE (panel->isRolledUp());
    auto* navigator = dynamic_cast<PluginNavigator*> (panel->getContentComponent());
    ASSERT_NE (navigator, nullptr);
    auto& list = navigator->getList();

    // Taller, as a user pulls its corner, so that every row shows.
    panel->setSize (panel->getWidth(), 300);
    // Lays the column out with the new height before any row position is read from the list.
    panels.getRightArea().updateLayout();

    auto drums = addChain (rig, "Drums", { "Kick", "Snare" });
    auto vox = addChain (rig, "Vox", { "Verb" });
    ui::pumpMessages (200);
    ASSERT_NE (list.findItem (vox.get()), nullptr);

    // Vox dragged above Drums: its column moves to the front, and the rows
    // follow the chains' new order.
    auto* chainsView = rig.ui().getChainView();
    ASSERT_NE (chainsView, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return chainsView->getContainer().getNumRows() == 2; }));
    // The target is 10 - 8 = 2 px below the top edge of the Drums row, so the drop counts as
    // before Drums and not as onto or after it.
    ui::dragWithPointer (onRow (list, vox.get(), 80), onRow (list, drums.get(), 80) - juce::Point<int> (0, 8));
    ASSERT_TRUE (ui::pumpUntil ([&] { return vox->getViewOrder() == 0; })) << "the drop moved the chain";
    EXPECT_EQ (chainsView->getContainer().getRow (0)->getChain(), vox.get());
    EXPECT_EQ (list.getRootFolder().getSubItem (0), list.findItem (vox.get()));

    // The add-plug-in button: the chooser answers with the gain plug-in.
    appSettings->setValue ("OpenPluginWindowWhenAddingPlugin", false);
    rig.data().pluginChooser = [] (juce::Rectangle<int>)
    {
        return std::make_unique<juce::PluginDescription> (testplugins::describe (testplugins::Kind::gain));
    };
    auto* add = dynamic_cast<IconButton*> (ui::findButton (*navigator, "addPluginButton"));
    ASSERT_NE (add, nullptr);
    ui::clickAt (ui::screenCentreOf (*add).x, ui::screenCentreOf (*add).y);
    // Kick, Snare and Verb make three, so a count of four means that the chooser's plug-in has
    // arrived.
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.data().getPluginManager()->getNumPlugins() == 4; }));
    PluginContainer* loose = nullptr;

    // The new plug-in has no name of its own yet to look for, so it is found as the one that
    // stands in no chain.
    for (int i = 0; i < rig.data().getPluginManager()->getNumPlugins(); ++i)
        if (auto* p = rig.data().getPluginManager()->getPlugin (i); ! p->isInsideChain())
            loose = p;

    ASSERT_NE (loose, nullptr);
    loose->setName ("Synth", true);
    loose->setBypassed (true);
    // The two chains hold positions 0 and 1 of the root folder, which leaves 2 for the free
    // plug-in.
    EXPECT_EQ (list.getRootFolder().getSubItem (2), list.findItem (loose)) << "after every chain";

    // Select Snare with a click; hover over Verb.
    const auto snare = drums->getPlugin (1);
    const auto snarePoint = onRow (list, snare, 60);
    ui::clickAt (snarePoint.x, snarePoint.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.ui().getPluginWindowManager()->getSelectedProcessor() == snare; }));
    const auto verbPoint = onRow (list, vox->getPlugin (0), 60);
    // With --sync the tool returns only once the pointer has moved. Nothing may move it again
    // before the screenshot, as the hovered row is part of the picture.
    ui::runTool ({ "xdotool", "mousemove", "--sync", juce::String (verbPoint.x), juce::String (verbPoint.y) });
    ui::pumpMessages (300);

    auto* verbItem = list.findItem (vox->getPlugin (0));
    auto* verbRow = ui::findChild<RowContent> (*list.getItemComponent (verbItem));
    ASSERT_NE (verbRow, nullptr);
    EXPECT_TRUE (verbRow->getStateButton (RowContent::power).isShowing());

    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("navigator.png");
    ASSERT_TRUE (ui::takeScreenshot (png));
    const auto shot = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (shot.isValid());

    // The screen position of a row is used directly as a pixel position in the screenshot, so the
    // picture has to start at the screen's origin.
    auto rowOnScreen = [&] (KsProcessorBase* p) { return list.localAreaToGlobal (list.findItem (p)->getItemPosition (true)); };
    const struct
    {
        KsProcessorBase* processor;
        juce::Colour background;
    } rows[] = {
        { vox.get(), juce::Colour (0xff4b4b4b) }, { snare, juce::Colour (0xffa9b3c2) }, { loose, juce::Colour (0xff3b3b3b) }
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.processor->getName());
        const auto area = rowOnScreen (row.processor);
        // The background is sampled clear of the name, whose box spans x 29 to 69 and y 2 to 20
        // within the row.
        EXPECT_TRUE (ui::pixelIs (shot, area.getX() + 110, area.getY() + 28, row.background));
        EXPECT_GE (ui::strongestContrast (shot, { area.getX() + 29, area.getY() + 2, 40, 18 }, row.background), 4.5) << "the name reads";
    }

    // Synth bypassed: its pink dot; Verb hovered: its buttons over the dots.
    const auto synth = rowOnScreen (loose);
    // Counts five slots of 15.4 px back from 2 px inside the right edge, then goes one slot and
    // 7.2 px forward, close to the middle of the second slot. That is 56.4 px left of the edge: a
    // right edge at 300 gives 243.6, rounded to 244.
    const auto bypassDot = juce::roundToInt ((float) synth.getRight() - 5.0f * 15.4f - 2.0f + 15.4f + 7.2f);
    EXPECT_TRUE (ui::pixelIs (shot, bypassDot, synth.getY() + 16, juce::Colour (0xffff097a), 6));
}
