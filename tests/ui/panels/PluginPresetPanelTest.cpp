#include "../PluginWindowRig.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "ui/panels/PluginPresetComponent.h"
#include "ui/toolkit/looks/UiColours.h"

// The plug-in presets panel: the programs of the VST3 test gain plug-in and
// of Debian's mda Piano, a real double click that switches the program while
// the device plays, and the empty state for chains and for nothing.
namespace
{
    struct PresetPanelRig : PluginWindowRig
    {
        PresetPanelRig() { panel.setSize (233, 184); }

        void select (KsProcessorBase* processor)
        {
            manager->setSelectedProcessor (processor);
            selection().dispatchPendingMessages();
        }

        juce::StringArray rows()
        {
            juce::StringArray names;

            for (int i = 0; i < panel.getNumRows(); ++i)
                names.add (panel.getPlugin()->getProgramName (i));

            return names;
        }

        PluginPresetComponent panel { manager.get(), &data() };
    };
} // namespace

TEST (PluginPresetComponent, ADoubleClickSwitchesTheProgramOnThePlayingDevice)
{
    KS_REQUIRE_DISPLAY();
    PresetPanelRig rig;
    EXPECT_FALSE (rig.panel.isEnabled());
    EXPECT_EQ (rig.panel.getListBox().getBounds(), juce::Rectangle<int> (3, 3, 227, 178));

    auto chain = rig.makeChain ("Keys");
    auto* gain = rig.addPlugin (*chain, testplugins::Kind::gain, "Level");
    ASSERT_NE (gain, nullptr);
    rig.playThrough (*chain);
    const auto input = TestAudioDevice::inputValueFor (0);
    EXPECT_NEAR (rig.engine.device->getLastOutputSample (0), input, 1.0e-4f);

    ui::TestWindow shown (rig.panel);
    rig.select (gain);
    EXPECT_TRUE (rig.panel.isEnabled());
    EXPECT_EQ (rig.rows(), juce::StringArray ({ "Unity", "Half", "Double" }));

    // A single click only selects.
    auto& list = rig.panel.getListBox();
    auto rowSpot = [&] (int row)
    {
        return list.localPointToGlobal (list.getRowPosition (row, true).getCentre());
    };
    ui::clickAt (rowSpot (1).x, rowSpot (1).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return list.getSelectedRow() == 1; }));
    EXPECT_EQ (gain->getCurrentProgram(), 0);

    ui::clickAt (rowSpot (2).x, rowSpot (2).y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return gain->getCurrentProgram() == 2; }));
    ASSERT_TRUE (rig.waitForBlocks (8));
    EXPECT_NEAR (rig.engine.device->getLastOutputSample (0), 2.0f * input, 1.0e-4f) << "\"Double\" on the device";

    // The rows read on the list; the selected one is drawn as selected.
    const auto image = ui::paintComponent (rig.panel);
    const auto rowHeight = list.getRowHeight();
    EXPECT_TRUE (ui::coloursMatch (image.getPixelAt (200, 3 + 2 * rowHeight + 2), UiColours::selection));
    EXPECT_GE (ui::strongestContrast (image, { 6, 3, 120, rowHeight }, juce::Colour (0xff212125)), 4.5);
    EXPECT_GE (ui::strongestContrast (image, { 6, 3 + 2 * rowHeight, 120, rowHeight }, UiColours::selection), 4.5);

    // A chain, or nothing: empty and disabled.
    for (KsProcessorBase* other : { (KsProcessorBase*) chain.get(), (KsProcessorBase*) nullptr })
    {
        rig.select (other);
        EXPECT_FALSE (rig.panel.isEnabled());
        EXPECT_EQ (rig.panel.getNumRows(), 0);
    }
}

// The panel looks at the program now and then; a program that moved away
// and came back between two looks is still a change the list must follow,
// whoever moved it away: the user's double click in the panel, or anything
// else while the user had only clicked a row.
TEST (PluginPresetComponent, FollowsAProgramThatCameBackBetweenTwoLooks)
{
    PresetPanelRig rig;
    auto* gain = rig.addFreePlugin ("Level");
    ASSERT_NE (gain, nullptr);
    ASSERT_EQ (gain->getCurrentProgram(), 0);
    gain->getSnapshotList().createSnapshot ("Unity");

    auto& list = rig.panel.getListBox();
    const auto doubleClick = [&] (int row)
    {
        const auto now = juce::Time::getCurrentTime();
        rig.panel.listBoxItemDoubleClicked (row, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                                   juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                                                   &list, &list, now, {}, now, 2, false));
    };

    const std::pair<const char*, std::function<void()>> awayToRow2[] {
        { "a double click in the panel", [&] { doubleClick (2); } },
        { "a program set elsewhere", [&] { gain->setCurrentProgram (2); } },
    };

    for (const auto& [how, away] : awayToRow2)
    {
        rig.select (gain);
        ASSERT_EQ (list.getSelectedRow(), 0) << how;

        // The user's click selects the row at once, without the program.
        list.selectRow (2);
        away();
        ASSERT_EQ (gain->getCurrentProgram(), 2) << how;
        gain->getSnapshotList().recallSnapshot (0);
        ASSERT_EQ (gain->getCurrentProgram(), 0) << how;

        EXPECT_TRUE (ui::pumpUntil ([&] { return list.getSelectedRow() == 0; }))
            << how << ", selected: " << list.getSelectedRow();

        rig.select (nullptr);
    }
}

TEST (PluginPresetComponent, ListsTheProgramsOfAnLv2Plugin)
{
    PresetPanelRig rig;
    auto instance = testplugins::createLv2 ("http://drobilla.net/plugins/mda/Piano");

    if (instance == nullptr)
        KS_MISSING_DEPENDENCY() << "mda-lv2 is not installed";

    auto piano = std::make_shared<PluginContainer> (std::move (instance), rig.data());
    rig.select (piano.get());
    EXPECT_TRUE (rig.panel.isEnabled());
    EXPECT_EQ (rig.panel.getNumRows(), 8);
    EXPECT_FALSE (rig.rows().contains ({})) << rig.rows().joinIntoString (", ");

    rig.select (nullptr);
    EXPECT_EQ (rig.panel.getNumRows(), 0);
}
