#include "CuePagesRig.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "cues/CueTestSupport.h"
#include "cues/LayoutCues.h"
#include "support/ChangeCount.h"
#include "ui/cues/pages/references/ControllerMapCueEditor.h"

namespace
{
// Three maps named "Main", "Solo", "Encore".
struct MapRig : CuePagesRig
{
    MapRig()
    {
        auto& controllers = *data->getControllerManager();

        while (controllers.getNumMaps() < 3)
            controllers.addNewMap();

        const char* names[] { "Main", "Solo", "Encore" };

        for (int i = 0; i < 3; ++i)
            controllers.getMap (i)->setName (names[i]);

        controllers.setActiveMap (controllers.getMap (0));
        list = manager().addCueList();
        cue = add<ControllerMapCue> (*list);
    }

    ControllerManager& controllers() { return *data->getControllerManager(); }

    CueList* list = nullptr;
    ControllerMapCue* cue = nullptr;
};

juce::Point<int> screenPointOfRow (juce::ListBox& list, int row)
{
    return list.localPointToGlobal (list.getRowPosition (row, true).getCentre());
}
} // namespace

// The page's look on the black ground of a cue editor: the heading in white
// at its place, the list beside it.
TEST (ControllerMapCueEditor, HeadingAndListStandWhereTheyBelong)
{
    MapRig rig;
    ControllerMapCueEditor page (rig.cue, rig.data.get());
    auto& mapList = named<juce::ListBox> (page, "mapList");
    EXPECT_EQ (page.getLocalBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (mapList.getBounds(), juce::Rectangle<int> (2, 28, 300, 370));
    EXPECT_EQ (mapList.getNumSelectedRows(), 0) << "a new cue has no map yet";

    const auto image = ui::paintInto (600, 400, [&] (juce::Graphics& g) {
        g.fillAll (juce::Colours::black);
        page.paintEntireComponent (g, false);
    });
    ui::saveImage (image, "cue-page-controller-map.png");
    EXPECT_GE (ui::strongestContrast (image, { 2, 4, 200, 20 }, juce::Colours::black), 15.0);
    EXPECT_EQ (ui::countInRow (image, 2, 0, 600, juce::Colours::black), 600) << "nothing above the heading";
}

// Only a click stores a map, the same row again included; a selection by the
// keyboard stores nothing. GO then makes the stored map the active one.
TEST (ControllerMapCueEditor, AClickStoresTheMapAndTheKeyboardDoesNot)
{
    KS_REQUIRE_DISPLAY();
    MapRig rig;
    rig.markSaved();
    ControllerMapCueEditor page (rig.cue, rig.data.get());
    auto& mapList = named<juce::ListBox> (page, "mapList");
    ui::TestWindow window (page);
    ChangeCount changes (*rig.cue);
    const auto solo = rig.controllers().getMap (1)->getMapId();

    for (int click = 0; click < 2; ++click)
    {
        const auto at = screenPointOfRow (mapList, 1);
        ui::clickAt (at.x, at.y);
        ASSERT_TRUE (ui::pumpUntil ([&] { return changes.take() == 1; })) << "click " << click;
        EXPECT_EQ (rig.cue->getMapId(), solo);
        EXPECT_EQ (mapList.getSelectedRow(), 1);
    }

    EXPECT_TRUE (rig.projectChanged());

    ui::typeKeys (window.window, { "Down" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return mapList.getSelectedRow() == 2; }));
    ui::pumpMessages (50);
    EXPECT_EQ (changes.take(), 0);
    EXPECT_EQ (rig.cue->getMapId(), solo);

    rig.list->setNextCue (rig.cue);
    rig.list->go();
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return rig.cue->isActionFinished() && ! rig.cue->getRunningFlag(); }));
    EXPECT_EQ (rig.controllers().getActiveMap(), rig.controllers().getMap (1));
    EXPECT_EQ (rig.controllers().getActiveMapName(), "Solo");

    // A map deleted: no row selected when the page is made; a click repairs it.
    rig.controllers().removeMap (1);
    ControllerMapCueEditor again (rig.cue, rig.data.get());
    EXPECT_EQ (named<juce::ListBox> (again, "mapList").getNumSelectedRows(), 0);
}
