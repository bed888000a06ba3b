/*
 * Tests the tree that maps a hardware control to parameters, together with its presets, its row
 * buttons and the editor around it. The tests build a rig, click or paint rows directly, and read
 * the outcome mostly from the rig's active map, where the assignments are kept. The current
 * control decides what a row shows and what a click does, so tests of assignments set it first.
 * Changes of the manager rebuild the tree with new rows, which is why open rows and the scroll
 * position have a test of their own.
 */
#include "../ControllerEditorRig.h"
#include "control/maps/ControlAssignment.h"
#include "control/maps/ControllerMapPreset.h"
#include "ui/controllers/map/ControlMapEditor.h"
#include "ui/controllers/map/ControlTransformationEditor.h"
#include "ui/controllers/map/ControllerMapPresetListBox.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// Lists what the control drives as id:parameter strings in the map's own order, for instance the
// gain's id followed by :0, so comparing two lists checks the order as well.
juce::StringArray assignedParameters (ControllerEditorRig& rig, KsControl* control)
{
    juce::StringArray assigned;

    for (int i = 0; i < rig.activeMap().getNumAssignments(); ++i)
        if (auto* a = rig.activeMap().getAssignment (i); a->isControl (control))
            assigned.add (a->getControllableId() + ":" + juce::String (a->getParameterId()));

    return assigned;
}

// The row painted as the tree paints it, at the tree's width.
juce::Image paintRow (ControllerMapTreeItem& row, int width = 500)
{
    // Calls the row's paintItem straight on an image, so no open tree or window is needed; the
    // default width of 500 is what the pixel positions in the tests are reckoned from.
    return ui::paintInto (width, ControllerMapTree::rowHeight,
                          [&] (juce::Graphics& g) { row.paintItem (g, width, ControllerMapTree::rowHeight); });
}
} // namespace

TEST (ControllerMapTree, ListsCommandsThenPluginsInRowsOf24)
{
    ControllerEditorRig rig;
    ControllerMapTree tree (&rig.manager());
    auto* root = tree.getRootItem();
    ASSERT_EQ (root->getNumSubItems(), 2);
    auto* commands = static_cast<ControllerMapTreeItem*> (root->getSubItem (0));
    EXPECT_EQ (commands->getParameterName(), "Kestrum Commands");
    EXPECT_EQ (static_cast<ControllerMapTreeItem*> (root->getSubItem (1))->getParameterName(), "Plugins");
    EXPECT_EQ (commands->getItemHeight(), 24);
    EXPECT_NE (findRow (tree, "Save Project"), nullptr);
    EXPECT_NE (parameterRow (tree, rig.gainId(), 0), nullptr);

    // The commands row offers presets only; a processor row all four buttons.
    const struct
    {
        ControllerMapTreeItem* row;
        const char* shown;
    } rows[] = {
        { commands, "SaveButton LoadButton" },
        { findRow (tree, "Vox"), "SelectedModeButton SaveButton LoadButton ApplyToAllButton" },
    };

    for (const auto& r : rows)
    {
        ASSERT_NE (r.row, nullptr);
        auto component = r.row->createItemComponent();
        ASSERT_NE (component, nullptr);
        component->setSize (500, 24);
        juce::StringArray shown;

        // The names are tried in this fixed order, so the joined text does not depend on the order
        // of the children; hidden buttons are left out.
        for (auto* name : { "SelectedModeButton", "SaveButton", "LoadButton", "ApplyToAllButton" })
            for (auto* child : component->getChildren())
                if (child->getName() == name && child->isVisible())
                    shown.add (name);

        EXPECT_EQ (shown.joinIntoString (" "), r.shown) << r.row->getParameterName();
    }

    // Null means that a parameter row has no component of its own; its boxes are painted by
    // paintItem.
    EXPECT_EQ (parameterRow (tree, rig.gainId(), 0)->createItemComponent(), nullptr);
}

// The Map zone moves the control to a parameter, or adds one when the user
// holds Shift or Ctrl or the processor is "Only If Selected"; on a parameter
// the control drives it removes only that assignment.
TEST (ControllerMapTree, MapZoneClicksAssignAndUnassign)
{
    const struct
    {
        const char* name;
        juce::ModifierKeys mods;
        bool onlyIfSelected;
        bool othersStay;
    } cases[] = {
        { "plain", {}, false, false },
        { "shift", juce::ModifierKeys::shiftModifier, false, true },
        { "ctrl", juce::ModifierKeys::ctrlModifier, false, true },
        { "only if selected", {}, true, true },
    };

    for (const auto& c : cases)
    {
        ControllerEditorRig rig;
        ControllerMapTree tree (&rig.manager());
        tree.setCurrentControl (rig.knob);
        auto* first = parameterRow (tree, rig.gainId(), 0);
        auto* second = parameterRow (tree, rig.gainId(), 1);
        ASSERT_NE (second, nullptr);
        const auto firstKey = rig.gainId() + ":" + juce::String (first->getParameterId());
        const auto secondKey = rig.gainId() + ":" + juce::String (second->getParameterId());

        rig.activeMap().setSelectMode (rig.gainId(), c.onlyIfSelected, true);
        // The knob starts with two assignments, and the other knob holds the parameter to be
        // clicked. A plain click must leave the knob only that parameter, while an adding click
        // leaves it three, the new one last.
        rig.activeMap().addAssignment (rig.knob, rig.chainId(), 0x3000);
        rig.activeMap().addAssignment (rig.knob, rig.gainId(), first->getParameterId());
        rig.activeMap().addAssignment (rig.otherKnob, rig.gainId(), second->getParameterId());
        // The Map box is painted from x 1 to 54, so 55 is just past its edge and must still count
        // as the zone; the click at 2 further down tries the opposite end.
        clickRow (*second, 55.0f, c.mods);

        auto expected = c.othersStay ? juce::StringArray { rig.chainId() + ":" + juce::String (0x3000), firstKey, secondKey }
                                     : juce::StringArray { secondKey };
        EXPECT_EQ (assignedParameters (rig, rig.knob), expected) << c.name;
        // Two controls may drive one parameter: taking it for the knob leaves the other knob's
        // assignment alone.
        EXPECT_EQ (rig.activeMap().countAssignmentsOfControl (rig.otherKnob), 1) << c.name;

        // Clicking an assigned parameter removes just that one, whatever is held.
        clickRow (*second, 2.0f, c.mods);
        // In the plain case nothing is left, because the assignments removed by the first click do
        // not come back.
        expected.removeString (secondKey);
        EXPECT_EQ (assignedParameters (rig, rig.knob), expected) << c.name;

        // Between the zones, nothing.
        clickRow (*second, 200.0f);
        EXPECT_EQ (assignedParameters (rig, rig.knob), expected) << c.name;
    }
}

// Whose assignment a row shows, in its background and its boxes, and that a
// group shows what any row below it has.
TEST (ControllerMapTree, RowsShowWhoseAssignmentTheyAre)
{
    ControllerEditorRig rig;
    ControllerMapTree tree (&rig.manager());
    tree.setCurrentControl (rig.knob);
    auto* mine = parameterRow (tree, rig.gainId(), 0);
    auto* other = parameterRow (tree, rig.gainId(), 1);
    auto* none = parameterRow (tree, rig.chainId(), 0);
    ASSERT_TRUE (mine != nullptr && other != nullptr && none != nullptr);
    rig.activeMap().addAssignment (rig.knob, rig.gainId(), mine->getParameterId());
    rig.activeMap().addAssignment (rig.otherKnob, rig.gainId(), other->getParameterId());
    auto* gainGroup = static_cast<ControllerMapTreeItem*> (mine->getParentItem());
    // A parameter may sit in groups within its processor, so the climb goes on until the
    // processor's row is reached. It needs such a row somewhere above the parameter.
    while (! gainGroup->isProcessorNode())
        gainGroup = static_cast<ControllerMapTreeItem*> (gainGroup->getParentItem());

    const juce::Colour mapBoxMine (0xff646464), boxDark (0xff3c3c3c);
    const struct
    {
        const char* name;
        ControllerMapTreeItem* row;
        // An empty mapBox is a transparent colour and stands for a row without a Map box, so the
        // box checks are skipped for groups.
        juce::Colour background, mapBox;
        bool transformBox;
    } cases[] = {
        { "mine", mine, UiColours::toggleOn, mapBoxMine, true },
        { "another control's", other, juce::Colour (0xff164725), boxDark, false },
        { "nobody's", none, juce::Colour (0xff282828), boxDark, false },
        { "a group with mine", gainGroup, juce::Colour (0xfffca525), {}, false },
        { "the commands", findRow (tree, "Kestrum Commands"), juce::Colour (0xff595959), {}, false },
    };

    for (const auto& c : cases)
    {
        const auto image = paintRow (*c.row);
        // x 380 lies left of the transformation box, which starts at 400 in a row of 500, and y 2
        // is near the top edge, so the background is what is read.
        EXPECT_TRUE (ui::pixelIs (image, 380, 2, c.background)) << c.name;

        if (! c.mapBox.isTransparent())
        {
            EXPECT_TRUE (ui::pixelIs (image, 3, 20, c.mapBox)) << c.name; // inside (1, 1, 53, 22)
            EXPECT_TRUE (ui::pixelIs (image, 56, 12, c.background)) << c.name; // just right of it
        }

        // 500 - 98 is 402, two pixels inside the box; without a box the row's background shows
        // there, so the dark colour must be missing.
        EXPECT_EQ (ui::pixelIs (image, 500 - 98, 20, boxDark), c.transformBox) << c.name; // (w - 100, 1, 96, 22)
    }

    // The text on the green row is black, elsewhere white: readable on each.
    EXPECT_GE (ui::strongestContrast (paintRow (*mine), { 60, 4, 200, 16 }, UiColours::toggleOn), 4.5);
    EXPECT_GE (ui::strongestContrast (paintRow (*other), { 60, 4, 200, 16 }, juce::Colour (0xff164725)), 4.5);

    // Without an active map nobody's assignment shows.
    juce::ValueTree section ("HardwareControllers");
    // A project stored without its ActiveMap property loads with its maps but with none of them
    // active, which is the state needed here.
    rig.manager().saveToProject (section);
    section.removeProperty ("ActiveMap", nullptr);
    rig.manager().loadFromProject (section);
    ASSERT_EQ (rig.manager().getActiveMap(), nullptr);
    ControllerMapTree unmapped (&rig.manager());
    unmapped.setCurrentControl (rig.manager().getController (0)->getControl (0));
    auto* row = parameterRow (unmapped, rig.gainId(), 0);
    EXPECT_TRUE (ui::pixelIs (paintRow (*row), 380, 2, juce::Colour (0xff282828)));
    clickRow (*row, 10.0f); // would unassign the stored assignment if it counted
    EXPECT_EQ (rig.manager().getMap (0)->countAssignmentsOfControl (rig.manager().getController (0)->getControl (0)), 1);
}

// Every change of the manager rebuilds the rows: the user's open rows and
// scroll position must survive it.
TEST (ControllerMapTree, ARebuildKeepsOpenRowsAndTheScrollPosition)
{
    ControllerEditorRig rig;
    ControllerMapTree tree (&rig.manager());
    // 120 pixels show five rows of 24, few enough for the opened tree to need scrolling.
    tree.setSize (400, 120);

    for (auto* name : { "Kestrum Commands", "Plugins", "Vox" })
        findRow (tree, name)->setOpen (true);

    auto* gainRow = findRow (tree, rig.gain->getName());
    ASSERT_NE (gainRow, nullptr);
    gainRow->setOpen (true);
    // A viewport cannot scroll past its content: position 72, three rows down, needs 72 + 120 =
    // 192 pixels of content, and the tree grows to that only once its layout has run.
    ASSERT_TRUE (ui::pumpUntil ([&] { return tree.getViewport()->getViewedComponent()->getHeight() >= 120 + 72; }));
    tree.getViewport()->setViewPosition (0, 72);
    ASSERT_EQ (tree.getViewport()->getViewPositionY(), 72);

    rig.manager().addNewMap();
    // From here on gainRow is only compared as an address, since the rebuild replaces the row it
    // pointed to. A different address tells that the rebuild has happened.
    ASSERT_TRUE (ui::pumpUntil ([&] { return findRow (tree, rig.gain->getName()) != gainRow; }));

    EXPECT_NE (findRow (tree, rig.gain->getName()), gainRow); // new rows
    for (auto* name : { "Kestrum Commands", "Plugins", "Vox" })
        EXPECT_TRUE (findRow (tree, name)->isOpen()) << name;
    EXPECT_TRUE (findRow (tree, rig.gain->getName())->isOpen());
    // The position may be restored later than the rows, so it is waited for, and printed if it
    // never arrives.
    EXPECT_TRUE (ui::pumpUntil ([&] { return tree.getViewport()->getViewPositionY() == 72; }, 2000))
        << tree.getViewport()->getViewPositionY();
}

// The preset list of the control's controller, for one processor: presets of
// another type grey, a double click applies one to the active map.
TEST (ControllerMapTree, PresetListAppliesThePresetDoubleClicked)
{
    ControllerEditorRig rig;
    auto* presets = rig.controller->getMapPresetList();
    rig.activeMap().addAssignment (rig.knob, rig.gainId(), 0);
    ControllerDialogs::askName = [] (const juce::String&, const juce::String&, juce::String& name) { name = "Gain knob"; return true; };
    // Saved while the gain is the knob's only assignment; the chain's is added afterwards, so the
    // two presets become rows 0 and 1 for different processors.
    rig.controller->saveMapPreset (rig.gainId(), &rig.activeMap());
    ControllerDialogs::askName = [] (const juce::String&, const juce::String&, juce::String& name) { name = "Chain knob"; return true; };
    rig.activeMap().addAssignment (rig.knob, rig.chainId(), 0x3000);
    rig.controller->saveMapPreset (rig.chainId(), &rig.activeMap());
    ASSERT_EQ (presets->getNumPresets(), 2);
    // Cleared so that the assignment found at the end can only have come from the preset.
    rig.activeMap().removeAssignmentsOfControl (rig.knob);

    // With the gain as the current processor, row 0 fits and row 1, the chain's preset, must be
    // painted grey; both stay listed.
    presets->setCurrentControllable (rig.gainId());
    ControllerMapPresetListBox box (*rig.controller, rig.gainId());
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 300, 350));
    EXPECT_EQ (box.listBox.getModel()->getNumRows(), 2);

    const auto row = [&] (int r) { return ui::paintInto (296, 22, [&] (juce::Graphics& g) { presets->paintListBoxItem (r, g, 296, 22, false); }); };
    EXPECT_GT (ui::countInRow (row (1), 11, 0, 200, juce::Colour (0xff555555), 40), 0);
    EXPECT_EQ (ui::countInRow (row (0), 11, 0, 200, juce::Colour (0xff555555), 40), 0);

    rig.markSaved();
    presets->listBoxItemDoubleClicked (0, leftClick ({}));
    EXPECT_TRUE (rig.activeMap().hasAssignment (rig.knob, rig.gainId(), 0));
    EXPECT_TRUE (rig.projectChanged());
}

// The map editor names the control it maps and follows it; without one the
// tree is out of reach.
TEST (ControlMapEditor, TitleAndTreeFollowTheControl)
{
    ControllerEditorRig rig;
    ControlMapEditor editor (&rig.manager());
    EXPECT_EQ (editor.controlLabel.getText(), "Select Control To Map");
    EXPECT_FALSE (editor.mapTree.isVisible() || editor.mapTree.isEnabled()) << "the tree waits for a control";
    EXPECT_EQ (editor.mapTree.getBounds(), juce::Rectangle<int> (2, 32, 596, 366));

    editor.setControl (rig.knob);
    EXPECT_EQ (editor.controlLabel.getText(), "Mapping For Knob 1");
    EXPECT_TRUE (editor.mapTree.isVisible() && editor.mapTree.isEnabled());

    rig.knob->setName ("Cutoff");
    EXPECT_TRUE (ui::pumpUntil ([&] { return editor.controlLabel.getText() == "Mapping For Cutoff"; }));

    // Another control's messages no longer reach it.
    editor.setControl (rig.otherKnob);
    rig.knob->setName ("Resonance");
    // An absent change cannot be waited for, so the messages get a fixed time to arrive before the
    // label is checked.
    ui::pumpMessages (50);
    EXPECT_EQ (editor.controlLabel.getText(), "Mapping For Knob 2");

    // Assigning from the tree rebuilds it once the control tells; open rows stay open.
    findRow (editor.mapTree, "Plugins")->setOpen (true);
    clickRow (*parameterRow (editor.mapTree, rig.gainId(), 0), 10.0f);
    ui::pumpMessages (50);
    EXPECT_TRUE (findRow (editor.mapTree, "Plugins")->isOpen());
    EXPECT_TRUE (parameterRow (editor.mapTree, rig.gainId(), 0)->isAssignedToCurrentControl());

    editor.setControl (nullptr);
    EXPECT_EQ (editor.controlLabel.getText(), "No Control Selected");
    EXPECT_FALSE (editor.mapTree.isVisible() || editor.mapTree.isEnabled());
    editor.setControl (rig.knob);
    EXPECT_TRUE (editor.mapTree.isVisible() && editor.mapTree.isEnabled());
}

// Every edit in the tree is an edit of the project.
TEST (ControllerMapTree, EditsMarkTheProjectChanged)
{
    ControllerEditorRig rig;
    ControllerMapTree tree (&rig.manager());
    tree.setCurrentControl (rig.knob);
    // The row serves two edits, and no messages are pumped between them, so a rebuild triggered by
    // a message cannot replace it in between.
    auto* row = parameterRow (tree, rig.gainId(), 0);

    const struct
    {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        { "assign", [&] { clickRow (*row, 10.0f); } },
        { "Only If Selected", [&] { tree.toggleSelectMode (rig.gainId()); } },
        { "unassign", [&] { clickRow (*row, 10.0f); } },
    };

    for (const auto& e : edits)
    {
        // Marked before each edit, so a change left over from the previous one cannot make the
        // check pass.
        rig.markSaved();
        e.edit();
        EXPECT_TRUE (rig.projectChanged()) << e.name;
    }
}

// The buttons of a processor row act on the active map for that processor:
// Only If Selected (shown on, readable), Apply to all, saving a preset and
// opening the presets beside the button.
TEST (ControllerMapTree, ProcessorRowButtonsActOnTheActiveMap)
{
    KS_REQUIRE_DISPLAY();
    ControllerEditorRig rig;
    auto secondGain = rig.addGain (rig.chain.get());
    ASSERT_NE (secondGain, nullptr);
    ControllerMapTree tree (&rig.manager());
    tree.setCurrentControl (rig.knob);
    rig.activeMap().addAssignment (rig.knob, rig.gainId(), 0);

    auto* gainRow = parameterRow (tree, rig.gainId(), 0)->getParentItem();
    while (! static_cast<ControllerMapTreeItem*> (gainRow)->isProcessorNode())
        gainRow = gainRow->getParentItem();

    auto row = static_cast<ControllerMapTreeItem*> (gainRow)->createItemComponent();
    row->setSize (500, 24);
    auto* parent = dynamic_cast<ControllerMapParentItem*> (row.get());
    ASSERT_NE (parent, nullptr);
    // Laid out from the right with 5 pixels left free: this button ends at 395 + 100 = 495, load
    // ends at 395 where this one begins, save ends at 371 where load begins, and Apply to all ends
    // at 345, two pixels short of save.
    EXPECT_EQ (parent->selectedModeButton->getBounds(), juce::Rectangle<int> (395, 0, 100, 24));
    EXPECT_EQ (parent->loadButton->getBounds(), juce::Rectangle<int> (371, 0, 24, 24));
    EXPECT_EQ (parent->saveButton->getBounds(), juce::Rectangle<int> (347, 0, 24, 24));
    EXPECT_EQ (parent->applyToAllButton->getBounds(), juce::Rectangle<int> (245, 0, 100, 24));

    parent->selectedModeButton->triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.activeMap().getSelectMode (rig.gainId()); }));
    EXPECT_TRUE (parent->selectedModeButton->getToggleState());
    const auto image = ui::paintComponent (*parent->selectedModeButton);
    EXPECT_GE (ui::strongestContrast (image, { 10, 4, 80, 16 }, UiColours::toggleOn), 4.5);

    parent->applyToAllButton->triggerClick();
    // Only the first gain was assigned, so the same parameter on the second shows that the click
    // copied it.
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.activeMap().hasAssignment (rig.knob, secondGain->getControllableId(), 0); }));

    ControllerDialogs::askName = [] (const juce::String&, const juce::String&, juce::String& name) { name = "Gain knob"; return true; };
    parent->saveButton->triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.controller->getMapPresetList()->getNumPresets() == 1; }));

    // The presets open in a call-out beside the button, which needs a position on the screen; the
    // window gives the row one.
    ui::TestWindow window (*row);
    parent->loadButton->triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([] { return openCallOutContent<ControllerMapPresetListBox>() != nullptr; }));

    if (auto* list = openCallOutContent<ControllerMapPresetListBox>())
    {
        EXPECT_EQ (list->listBox.getModel()->getNumRows(), 1);
        list->findParentComponentOfClass<juce::CallOutBox>()->dismiss();
        // Dismissing only posts a message, so the closing is waited for; the list must be gone
        // before the row and the rig's controller it was built on are destroyed.
        ui::pumpUntil ([] { return openCallOutContent<ControllerMapPresetListBox>() == nullptr; });
    }
}
