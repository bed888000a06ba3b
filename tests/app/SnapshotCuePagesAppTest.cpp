/*
 * Builds a show in a running main window, then drives it with clicks and typed keys at screen
 * positions and checks the result on the cue objects themselves. A click on a cue's row makes the
 * editor area swap in that cue's editor, so each step waits for the expected page before it
 * touches a control, and then waits for the cue to change. The pages share one window and one
 * editor area, so the steps run strictly one after another. Page images are painted from the
 * components, while the last picture is taken from the screen.
 */
#include "AppWindowRig.h"
#include "cues/CueGroup.h"
#include "cues/TempoChangeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/processors/SnapshotCues.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "support/BuildPaths.h"
#include "support/TestPlugins.h"
#include "ui/cues/CueListRig.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/pages/snapshots/GlobalsnapshotCueEditor.h"
#include "ui/cues/pages/snapshots/PluginSnapshotFilterEditor.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The snapshot and tempo cue pages in a cue list window of the running main
// window: each reached by a click on its cue's row, each answering one click
// (or one typed entry) of its own, and the plug-in snapshot cue's filter tab
// pictured with pink and green rows.
namespace
{
// Takes a point in the component's own coordinates and turns it into a screen point, which is what
// the click needs.
void clickAtLocal (juce::Component& c, juce::Point<int> local)
{
    const auto at = c.localPointToGlobal (local);
    ui::clickAt (at.x, at.y);
}

// Returns void because ASSERT_NE leaves only the function it stands in: after a missing item the
// test itself goes on to its next wait.
void clickRowOf (CueListUi& tree, Cue* cue)
{
    auto* item = tree.findItemForCue (cue);
    ASSERT_NE (item, nullptr);
    // Scrolling can move the row, so its screen position is read only afterwards.
    tree.scrollToKeepItemVisible (item);
    const auto at = screenPointOfRow (tree, *item);
    ui::clickAt (at.x, at.y);
}

// Null both while there is no editor and while another page is current, so it can be polled during
// the swap from one cue's editor to the next.
template <typename Page>
Page* pageShown (CueEditorArea& area)
{
    auto* editor = area.getEditor();
    return editor != nullptr ? dynamic_cast<Page*> (editor->getCurrentContentComponent()) : nullptr;
}
} // namespace

TEST (SnapshotCuePagesInTheApplication, EachPageAnswersItsClickAndTheFilterTabIsPictured)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& data = rig.data();

    // A gain plug-in with two snapshots and two global snapshots.
    data.getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
    // Starts empty, so the check after addPlugin tells whether the call filled it in.
    std::shared_ptr<PluginContainer> plugin;
    data.addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
    ASSERT_NE (plugin, nullptr);
    plugin->setName ("Vocal Gain", false);
    plugin->getSnapshotList().createSnapshot ("Loud");
    plugin->getSnapshotList().createSnapshot ("Quiet");
    auto* globals = data.getGlobalSnapshotList();
    ASSERT_NE (globals, nullptr);
    globals->createSnapshotWithDialog ("Verse");
    // Kept for its id; as the second snapshot created it is expected at row 1 of the page's list.
    auto* chorus = globals->createSnapshotWithDialog ("Chorus");

    auto* list = data.getCueListManager()->addCueList();
    list->setName ("Main Show");
    auto* scene = new CueGroup();
    scene->setName ("Scene");
    scene->setCueNumber ("1");
    list->insertCue (scene, 0, false);
    auto* snapshotCue = new PluginSnapshotCue();
    snapshotCue->setTargetProcessor (plugin.get());
    snapshotCue->setSnapshot (plugin->getSnapshotList().getSnapshot (0));
    // Parameters 1 and 3 are filtered beforehand and 5 is not, which leaves the later click on row
    // 5 a change to make.
    snapshotCue->setParameterFiltered (1, true);
    snapshotCue->setParameterFiltered (3, true);
    auto* globalCue = new GlobalSnapshotCue();
    auto* tempoCue = new TempoChangeCue();
    int index = 0;
    // The list type is spelled out because three different pointer types give the compiler no
    // common type to deduce. The cues land in the group at 0, 1 and 2.
    for (auto* cue : std::initializer_list<Cue*> { snapshotCue, globalCue, tempoCue })
        scene->insertCue (cue, index++, false);

    auto* window = rig.ui().getCueListWindowManager()->show (list);
    ASSERT_NE (window, nullptr);
    window->setBounds (200, 60, 700, 820);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    auto& tree = window->getContent().getCueTree();
    auto& area = window->getContent().getEditorArea();
    // The three cues are children of the group, so their rows can be clicked only while it is
    // open.
    tree.findItemForCue (scene)->setOpen (true);
    ui::pumpMessages (300);

    // Global snapshot page: a click on "Chorus" makes the cue recall it.
    clickRowOf (tree, globalCue);
    ASSERT_TRUE (ui::pumpUntil ([&] { return pageShown<GlobalsnapshotCueEditor> (area) != nullptr; }, 10000));
    {
        auto& box = pageShown<GlobalsnapshotCueEditor> (area)->getListBox();
        // With true the position is relative to the list box itself, scrolling included, as
        // clickAtLocal expects.
        const auto row = box.getRowPosition (1, true);
        clickAtLocal (box, row.getCentre());
        EXPECT_TRUE (ui::pumpUntil ([&] { return (juce::uint32) globalCue->getGlobalSnapshotId() == chorus->getId(); }, 10000));
        EXPECT_EQ (globalCue->getDisplayName(), "Chorus");
        ui::saveImage (ui::paintComponent (*area.getEditor()), "global-snapshot-cue-page.png");
    }

    // Tempo page: 90 typed into its tempo field.
    clickRowOf (tree, tempoCue);
    // The previous cue's editor may still be there, so a non-null editor is not enough; the first
    // tab's name tells them apart.
    ASSERT_TRUE (ui::pumpUntil ([&] { return area.getEditor() != nullptr && area.getEditor()->getTabNames()[0] == "Tempo Settings"; }, 10000));
    {
        auto* field = childNamed (*area.getEditor()->getPage (0), "editTempo");
        ASSERT_NE (field, nullptr);
        clickAtLocal (*field, field->getLocalBounds().getCentre());
        // Keys go to whatever has the focus, so typing waits for it; true also accepts a child of
        // the field holding it.
        ASSERT_TRUE (ui::pumpUntil ([&] { return field->hasKeyboardFocus (true); }, 10000));
        // Selecting everything first makes 90 replace the old tempo instead of being added to it,
        // and Return commits the entry.
        ui::typeKeys (*window, { "ctrl+a", "9", "0", "Return" });
        EXPECT_TRUE (ui::pumpUntil ([&] { return tempoCue->getTempo() == 90.0f; }, 10000));
        ui::saveImage (ui::paintComponent (*area.getEditor()), "tempo-cue-page.png");
    }

    // Plug-in snapshot settings: one click on "Don't Load Chunks".
    clickRowOf (tree, snapshotCue);
    ASSERT_TRUE (ui::pumpUntil ([&] { return area.getEditor() != nullptr && area.getEditor()->getTabNames()[0] == "Plugin Snapshot Settings"; }, 10000));
    {
        auto* editor = area.getEditor();
        // The toggle is on the first tab's page and shows only while that tab is current.
        editor->setCurrentTabIndex (0);
        auto* toggle = childNamed (*editor->getPage (0), "chunkModeNoChunk");
        ASSERT_NE (toggle, nullptr);
        ASSERT_TRUE (ui::pumpUntil ([&] { return toggle->isShowing(); }));
        clickAtLocal (*toggle, { 10, toggle->getHeight() / 2 });
        EXPECT_TRUE (ui::pumpUntil ([&] { return ! snapshotCue->getLoadChunks(); }, 10000));
        ui::saveImage (ui::paintComponent (*area.getEditor()), "plugin-snapshot-cue-page.png");
    }

    // Snapshot filter: its tab, then a click that turns a green row pink.
    {
        auto* editor = area.getEditor();
        auto& tabs = editor->getTabbedButtonBar();
        clickAtLocal (*tabs.getTabButton (1), tabs.getTabButton (1)->getLocalBounds().getCentre());
        ASSERT_TRUE (ui::pumpUntil ([&] { return pageShown<PluginSnapshotFilterEditor> (area) != nullptr; }, 10000));
        auto* filter = pageShown<PluginSnapshotFilterEditor> (area);
        // Row 5 is the sixth row, so more than five rows are needed for the click below.
        ASSERT_GT (filter->getNumRows(), 5);
        auto& rows = filter->getFilterList();
        clickAtLocal (rows, rows.getRowPosition (5, true).getCentre());
        EXPECT_TRUE (ui::pumpUntil ([&] { return snapshotCue->isParameterFiltered (5); }, 10000));
    }

    // On the screen once the window shows pink and green rows.
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("snapshot-cue-pages.png");
    // Screen coordinates, because the loops below index a picture of the screen.
    const auto place = window->getScreenBounds();
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image)
                                                 {
                                                     int pink = 0, green = 0;

                                                     // Every second pixel both ways samples one in four:
                                                     // a window of 700 × 820 gives 350 × 410 = 143500
                                                     // samples. The image bounds cut off what lies past
                                                     // its right or bottom edge.
                                                     for (int y = place.getY(); y < place.getBottom() && y < image.getHeight(); y += 2)
                                                         for (int x = place.getX(); x < place.getRight() && x < image.getWidth(); x += 2)
                                                         {
                                                             const auto c = image.getPixelAt (x, y);
                                                             pink += ui::coloursMatch (c, UiColours::attention, 3) ? 1 : 0;
                                                             green += ui::coloursMatch (c, UiColours::toggleOn, 3) ? 1 : 0;
                                                         }

                                                     // More than 500 samples stand for roughly 2000
                                                     // pixels of each colour, so a small patch of it
                                                     // elsewhere in the window does not pass for filter
                                                     // rows.
                                                     return pink > 500 && green > 500;
                                                 });
    ASSERT_TRUE (shot.isValid()) << "the filter's rows did not show";
    // Closed while the rig still lives; tree and area belong to this window and must not be used
    // after this.
    rig.ui().getCueListWindowManager()->closeWindow (window);
}
