/*
 * Checks the snapshot tree, and the panel that holds it, against a real model. Each test adds
 * snapshots through the list and then mostly calls the tree's own methods directly, reading the
 * outcome from the list order, painted pixels, editor state or recorded questions. Confirmations
 * go through one static hook, which TreeRig answers from a flag and the panel test always answers
 * with yes. Rows and snapshots are held as raw pointers, so a test must not touch one after its
 * snapshot has been removed.
 */
#include "GlobalSnapshotRig.h"
#include "project/ProjectDialogs.h"
#include "ui/panels/snapshots/GlobalSnapshotFilterDialog.h"
#include "ui/panels/snapshots/GlobalSnapshotTree.h"
#include "ui/panels/snapshots/GlobalSnapshotTriggerEditor.h"
#include "ui/panels/snapshots/GlobalSnapshotsPanel.h"
#include "ui/toolkit/lists/FolderItem.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

namespace
{
using Row = GlobalSnapshotTree::GlobalSnapshotTreeItem;
using Keys = GlobalSnapshotFilter::Keys;

// Adds a tree to the model and records each confirmation as "title: message". The flag is read
// when the question is asked, so a test can switch between Cancel and OK from one call to the
// next.
struct TreeRig : GlobalSnapshotRig
{
    TreeRig()
    {
        ProjectDialogs::confirm = [this] (const juce::String& title, const juce::String& message) {
            questions.add (title + ": " + message);
            return confirmAnswer;
        };
        tree = std::make_unique<GlobalSnapshotTree> (data.get());
        tree->setBounds (0, 0, 300, 400);
    }

    // Resetting here destroys the tree while the recorded questions and the answer flag, which the
    // confirm hook uses, still exist. The base destructor clears the list only afterwards, with no
    // tree left to follow it.
    ~TreeRig() { tree.reset(); }

    Row* row (GlobalSnapshot* s) { return tree->findRow (s); }

    // Names in list order, which is the model's own order and says nothing about folders in the
    // tree.
    juce::StringArray order()
    {
        juce::StringArray n;

        for (int i = 0; i < list().getNumSnapshots(); ++i)
            n.add (list().getSnapshot (i)->getName());

        return n;
    }

    // The row painted on its own at that size.
    juce::Image paintRow (Row& r, int width = 300)
    {
        // Calls paintItem without the tree or its background behind it. What the row paints half
        // transparent therefore stays half transparent in the image, which the flash test relies
        // on to read alpha values.
        return ui::paintInto (width, Row::rowHeight, [&] (juce::Graphics& g) { r.paintItem (g, width, Row::rowHeight); });
    }

    std::unique_ptr<GlobalSnapshotTree> tree;
    juce::StringArray questions;
    bool confirmAnswer = true;
};
} // namespace

TEST (GlobalSnapshotTree, ARowPerSnapshotWithItsAspectBoxes)
{
    TreeRig rig;
    auto* verse = rig.addSnapshot ("Verse");
    auto* chorus = rig.addSnapshot ("Chorus");
    auto* r = rig.row (verse);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (rig.tree->getRootFolder().getNumSubItems(), 2);
    EXPECT_EQ (r->getUniqueName(), juce::String (verse->getId()));
    EXPECT_EQ (r->getItemHeight(), 36);
    EXPECT_FALSE (r->mightContainSubItems());
    EXPECT_EQ (r->getDragSourceDescription().toString(), "GlobalSnapshotTreeItem");

    // Boxes are 18 wide on a pitch of 20, leaving gaps of 2: box 0 covers x 2 to 19, box 1 22 to
    // 39 and box 2 42 to 59. The pixels read below at x 10, 30 and 50 fall inside these three,
    // while x 2 is the outline of the first.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (Row::getAspectBox (i, 300, 36), juce::Rectangle<int> (2 + 20 * i, 29, 18, 6)) << i;

    // Not current, not selected: dark; boxes green (half alpha), pink, orange.
    verse->getFilter().deselectAll (*rig.data);
    verse->getFilter().setFiltered (Keys::bypassProcessing, true);
    verse->getFilter().setFiltered (Keys::audioPatch, true);
    // Made current explicitly so that Verse's row is painted in its plain state. The pixel at
    // (296, 3) lies above the boxes and far right of the name, so it shows the bare background.
    rig.list().setCurrentSnapshot (chorus);
    auto image = rig.paintRow (*r);
    EXPECT_TRUE (ui::pixelIs (image, 296, 3, UiColours::itemBackground));
    EXPECT_TRUE (ui::pixelIs (image, 10, 32, UiColours::itemBackground.overlaidWith (UiColours::attention.withAlpha ((juce::uint8) 0xe6))));
    EXPECT_TRUE (ui::pixelIs (image, 30, 32, UiColours::output));
    EXPECT_TRUE (ui::pixelIs (image, 50, 32, UiColours::itemBackground.overlaidWith (UiColours::toggleOn.withAlpha ((juce::uint8) 0x80))));
    EXPECT_TRUE (ui::pixelIs (image, 2, 32, UiColours::black));
    EXPECT_GE (ui::strongestContrast (image, { 5, 1, 100, 18 }, UiColours::itemBackground), 4.5);

    // The current snapshot's row, its name readable on it.
    rig.list().setCurrentSnapshot (verse);
    image = rig.paintRow (*r);
    EXPECT_TRUE (ui::pixelIs (image, 296, 3, juce::Colour (0xff379bc0)));
    EXPECT_GE (ui::strongestContrast (image, { 5, 1, 100, 18 }, juce::Colour (0xff379bc0)), 4.5);
    r->setSelected (true, true);
    image = rig.paintRow (*r);
    // Each channel of the selected colour lies midway between the current row's colour and white:
    // red 0x37 is 55, and (55 + 255) / 2 gives 155, which is 0x9b. Selection also turns the third
    // box from half alpha to full colour.
    EXPECT_TRUE (ui::pixelIs (image, 296, 3, juce::Colour (0xff9bcddf)));
    EXPECT_TRUE (ui::pixelIs (image, 50, 32, UiColours::toggleOn));

    // The row's buttons at its right end.
    auto content = r->createItemComponent();
    content->setBounds (0, 0, 300, 36);
    auto& buttons = dynamic_cast<Row::GlobalSnapItemContent&> (*content);
    // Three buttons of width 20 with gaps of 1 end at x 299, one pixel short of the row's 300.
    // They belong to a separate component, so the row images above do not contain them.
    EXPECT_EQ (buttons.filterButton->getBounds(), juce::Rectangle<int> (237, 1, 20, 34));
    EXPECT_EQ (buttons.midiButton->getBounds(), juce::Rectangle<int> (258, 1, 20, 34));
    EXPECT_EQ (buttons.optionsButton->getBounds(), juce::Rectangle<int> (279, 1, 20, 34));
    EXPECT_EQ (buttons.midiButton->getName(), "Midi");
    EXPECT_EQ (buttons.filterButton->getName(), "filterButton");

    // The removed snapshot is gone with its row: only its id is left to look
    // for.
    const auto verseId = juce::String (verse->getId());
    rig.list().removeSnapshot (verse);
    EXPECT_EQ (rig.tree->getRootFolder().findContentItem (verseId), nullptr);
    EXPECT_EQ (rig.tree->getRootFolder().getNumSubItems(), 1);
    rig.list().clearAll();
    EXPECT_EQ (rig.tree->getRootFolder().getNumSubItems(), 0);
}

TEST (GlobalSnapshotTree, AChangedSnapshotFlashesItsRowForEightPaints)
{
    TreeRig rig;
    auto* verse = rig.addSnapshot ("Verse");
    rig.addSnapshot ("Chorus"); // Verse is no longer current
    auto* r = rig.row (verse);
    // Lets messages still queued from adding the snapshots run out before the counter is zeroed.
    // Otherwise a late one could start a flash that the change sent below did not cause.
    ui::pumpMessages (30);
    r->flashCount = 0;

    verse->sendChangeMessage();
    ASSERT_TRUE (runMessagesUntil ([&] { return r->flashCount == 8; }));
    EXPECT_TRUE (rig.tree->isFlashing());

    juce::Array<int> alphas;

    for (int paint = 0; paint < 9; ++paint)
    {
        const auto image = rig.paintRow (*r);
        const auto pixel = image.getPixelAt (296, 3);
        // The colour is compared with its alpha forced to 255, so a faded accent still counts as
        // the accent. A pixel of another colour is stored as -1, meaning no flash was painted.
        alphas.add (ui::coloursMatch (pixel.withAlpha ((juce::uint8) 255), UiColours::accent) ? pixel.getAlpha() : -1);
    }

    // The counter starts at 8 and drops by one per paint. Counts 8 to 4 paint at full alpha, then
    // it fades in quarters: 3/4 of 255 is 191, 2/4 is 128 and 1/4 is 64. The ninth paint finds
    // zero and shows the ordinary row.
    const int expected[] = { 255, 255, 255, 255, 255, 191, 128, 64, -1 };

    for (int paint = 0; paint < 9; ++paint)
        EXPECT_NEAR (alphas[paint], expected[paint], 1) << paint;

    EXPECT_TRUE (runMessagesUntil ([&] { return ! rig.tree->isFlashing(); }, 3000));
}

TEST (GlobalSnapshotTree, RowMenuCopiesTheSnapshotNotItsFilter)
{
    TreeRig rig;
    auto* verse = rig.addSnapshot ("Verse");
    auto* chorus = rig.addSnapshot ("Chorus");
    auto* bridge = rig.addSnapshot ("Bridge");

    // Builds the menu afresh on each call, so it reports whether pasting is possible at that
    // moment. A missing item counts as disabled.
    auto pasteEnabled = [&] {
        const auto menu = rig.tree->createSnapshotMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Paste Snapshot Filter")
                return it.getItem().isEnabled;

        return false;
    };

    EXPECT_FALSE (pasteEnabled());
    rig.tree->snapshotMenuItemChosen (GlobalSnapshotTree::copyFilterItem, verse);
    EXPECT_TRUE (pasteEnabled());

    // The copy command remembers the source snapshot, not its filter values, so a key set after
    // copying still reaches Chorus. Pasting copies the values, so the key set on Verse afterwards
    // does not.
    verse->getFilter().setFiltered (Keys::viewSet, true);
    rig.tree->snapshotMenuItemChosen (GlobalSnapshotTree::pasteFilterItem, chorus);
    verse->getFilter().setFiltered (Keys::tempoSync, true);
    EXPECT_TRUE (chorus->getFilter().isFiltered (Keys::viewSet));
    EXPECT_FALSE (chorus->getFilter().isFiltered (Keys::tempoSync));

    // Cancel keeps it; OK deletes it, and with it the copied source.
    rig.confirmAnswer = false;
    rig.tree->snapshotMenuItemChosen (GlobalSnapshotTree::deleteItem, verse);
    EXPECT_EQ (rig.order(), juce::StringArray ({ "Verse", "Chorus", "Bridge" }));
    rig.confirmAnswer = true;
    rig.tree->snapshotMenuItemChosen (GlobalSnapshotTree::deleteItem, verse);
    EXPECT_EQ (rig.questions.joinIntoString ("|"), "Delete Global Snapshot: Do you want to delete the snapshot Verse?|"
                                                    "Delete Global Snapshot: Do you want to delete the snapshot Verse?");
    EXPECT_EQ (rig.order(), juce::StringArray ({ "Chorus", "Bridge" }));
    EXPECT_FALSE (pasteEnabled());
    // With the source deleted, choosing paste directly must change nothing, even though the menu
    // would have shown the item disabled.
    rig.tree->snapshotMenuItemChosen (GlobalSnapshotTree::pasteFilterItem, bridge);
    EXPECT_FALSE (bridge->getFilter().isFiltered (Keys::viewSet));

    rig.tree->snapshotMenuItemChosen (GlobalSnapshotTree::recallItem, bridge);
    EXPECT_EQ (rig.list().getCurrentSnapshot(), bridge);
    rig.names.add ("Outro");
    rig.tree->snapshotMenuItemChosen (GlobalSnapshotTree::renameItem, bridge);
    EXPECT_EQ (bridge->getName(), "Outro");
}

TEST (GlobalSnapshotTree, DeletesSelectedRowsAndWholeFolders)
{
    TreeRig rig;
    auto& root = rig.tree->getRootFolder();
    auto* folder = root.addSubFolder ("Set 1");
    auto* inner = folder->addSubFolder ("Encore");

    for (auto* name : { "A", "B", "C", "D", "E" })
        rig.addSnapshot (name);

    // Moves A and B into the folder and C into its sub-folder, so the folder holds three items:
    // two rows and the sub-folder. D and E stay at the root. List positions do not change, so the
    // index lookups below still find them.
    folder->itemsDropped ({ rig.row (rig.list().getSnapshot (0)), rig.row (rig.list().getSnapshot (1)) }, -1);
    inner->itemsDropped ({ rig.row (rig.list().getSnapshot (2)) }, -1);
    ASSERT_EQ (folder->getNumSubItems(), 3);

    // A folder first and two rows: both snapshots go without a question, the
    // folder stays.
    inner->setSelected (true, true);
    // The second argument says whether other items are deselected first. False adds the row to the
    // selection, keeping the sub-folder as its first item, and that decides whether a question is
    // asked.
    rig.row (rig.list().getSnapshot (3))->setSelected (true, false);
    rig.row (rig.list().getSnapshot (4))->setSelected (true, false);
    rig.tree->deleteSelectedSnapshots();
    EXPECT_EQ (rig.order(), juce::StringArray ({ "A", "B", "C" }));
    EXPECT_TRUE (rig.questions.isEmpty());
    EXPECT_EQ (inner->getParentItem(), folder);

    // A row first asks; Cancel keeps it.
    rig.confirmAnswer = false;
    rig.row (rig.list().getSnapshot (0))->setSelected (true, true);
    rig.tree->deleteSelectedSnapshots();
    EXPECT_EQ (rig.questions, juce::StringArray ("Delete Global Snapshot: Do you want to delete the selected snapshots?"));
    EXPECT_EQ (rig.list().getNumSnapshots(), 3);

    // The folder with two rows and a sub-folder with one: all go.
    rig.confirmAnswer = true;
    // One question covers everything inside, so the total is two: the cancelled one above and this
    // one. Neither the sub-folder nor the snapshots ask again.
    folder->deleteThisFolder();
    EXPECT_EQ (rig.questions[1], "Delete folder: Do you want to delete the selected folder and all the snapshots inside?");
    EXPECT_EQ (rig.list().getNumSnapshots(), 0);
    EXPECT_EQ (root.getNumSubItems(), 0);
    EXPECT_EQ (rig.questions.size(), 2);
}

TEST (GlobalSnapshotTree, DroppedRowsMoveTheirSnapshotsInTheList)
{
    TreeRig rig;
    for (auto* name : { "A", "B", "C", "D", "E" })
        rig.addSnapshot (name);

    // Index 7 lies past the five rows, so B goes to the end.
    rig.tree->itemMoved (rig.row (rig.list().getSnapshot (1)), 7);
    EXPECT_EQ (rig.order(), juce::StringArray ({ "A", "C", "D", "E", "B" }));
    rig.tree->itemMoved (rig.row (rig.list().getSnapshot (4)), 0);
    EXPECT_EQ (rig.order(), juce::StringArray ({ "B", "A", "C", "D", "E" }));
    // A folder has no snapshot to move, so the list order must stay as it was.
    rig.tree->itemMoved (rig.tree->getRootFolder().addSubFolder ("F"), 3);
    EXPECT_EQ (rig.order(), juce::StringArray ({ "B", "A", "C", "D", "E" }));
}

TEST (GlobalSnapshotsPanel, LaysOutTreeAndBarAndActsOnTheSelectedSnapshot)
{
    GlobalSnapshotRig rig;
    ProjectDialogs::confirm = [] (const juce::String&, const juce::String&) { return true; };
    // The panel builds its own tree, which is why the plain rig is enough. Declared after the rig,
    // it is destroyed first, while the model still exists.
    GlobalSnapshotsPanel panel (rig.data.get());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
    // The heights add up to 200: a margin of 2, the tree's 166, a gap of 1, the bar's 29 and a
    // margin of 2.
    EXPECT_EQ (panel.tree->getBounds(), juce::Rectangle<int> (2, 2, 196, 166));
    EXPECT_EQ (panel.buttonBar->getBounds(), juce::Rectangle<int> (2, 169, 196, 29));
    EXPECT_EQ (panel.buttonBar->getNumChildComponents(), 6);
    EXPECT_EQ (panel.buttonBar->getChildComponent (0)->getName(), "createbutton");
    EXPECT_EQ (panel.recallButton->getTooltip(), "Recall the selected snapshot");

    // Without a selection the buttons do nothing.
    auto* verse = rig.addSnapshot ("Verse");
    rig.addSnapshot ("Chorus");
    for (auto* b : { panel.updateButton.get(), panel.recallButton.get(), panel.renameButton.get(), panel.deleteButton.get() })
        panel.buttonClicked (b);
    // As the confirm hook says yes, a delete that got through would have lowered the count, and a
    // rename would have left a title in `asked`.
    EXPECT_EQ (rig.list().getNumSnapshots(), 2);
    EXPECT_TRUE (rig.asked.isEmpty());

    panel.tree->findRow (verse)->setSelected (true, true);
    panel.buttonClicked (panel.recallButton.get());
    EXPECT_EQ (rig.list().getCurrentSnapshot(), verse);
    rig.names.add ("Intro");
    panel.buttonClicked (panel.renameButton.get());
    EXPECT_EQ (verse->getName(), "Intro");
    panel.buttonClicked (panel.deleteButton.get());
    EXPECT_EQ (rig.list().getNumSnapshots(), 1);
}

// The dialog opens left of the tree, or right of it near the screen's edge.
TEST (GlobalSnapshotTree, PlacesTheFilterDialogBesideItself)
{
    KS_REQUIRE_DISPLAY();
    TreeRig rig;
    auto* verse = rig.addSnapshot ("Verse");
    auto& dialog = rig.tree->getFilterDialog();

    // The tree is 300 wide. At x 700 the dialog fits on the left, with its right edge on the
    // tree's left one; at x 100 it goes to the tree's right edge. The same dialog serves both
    // rounds, so it is closed at the end of each.
    for (const auto x : { 700, 100 })
    {
        ui::TestWindow window (*rig.tree, nullptr, { x, 100 });
        ui::pumpMessages (50);
        rig.tree->showFilterEditor (verse);
        const auto treeArea = rig.tree->getScreenBounds();
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_TRUE (dialog.isAlwaysOnTop());
        EXPECT_EQ (dialog.getEditor().getSnapshot(), verse);

        if (x == 700)
            EXPECT_EQ (dialog.getRight(), treeArea.getX());
        else
            EXPECT_EQ (dialog.getX(), treeArea.getRight());

        dialog.closeButtonPressed();
    }
}

// The trigger editor reaches the model, and its box closes on the message
// loop, when the model may have gone too: it lets go of the model with the tree.
TEST (GlobalSnapshotTree, TheTriggerEditorOpensOnTheRowAndGoesWithTheTree)
{
    KS_REQUIRE_DISPLAY();
    TreeRig rig;
    auto* verse = rig.addSnapshot ("Verse");
    auto window = std::make_unique<ui::TestWindow> (*rig.tree);
    rig.tree->showTriggerEditor (nullptr, verse);

    // Becomes null by itself when the box is deleted, so the end of the test can wait for that
    // without holding a dangling pointer.
    juce::Component::SafePointer<juce::CallOutBox> box;
    ASSERT_TRUE (ui::pumpUntil ([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* found = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                box = found;

        return box != nullptr;
    }));

    auto* editor = ui::findChild<GlobalSnapshotTriggerEditor> (*box);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds().getWidth(), 152);
    EXPECT_EQ (editor->triggerLabel.getText(), "No Trigger Set");

    rig.list().setTrigger (juce::MidiMessage::controllerEvent (1, 7, 127), verse);
    // The trigger was set straight on the list, so the label is brought up to date by hand.
    editor->refresh();
    EXPECT_EQ (editor->triggerLabel.getText(), "Controller 7 - 127");

    // The tree goes first: the editor lets go of the model at once and its
    // buttons reach nothing, until the box closes on the message loop.
    window.reset();
    rig.tree.reset();
    // The box must still exist here, because it owns the editor used in the next lines. The
    // trigger count staying at 1 shows that the Remove click did not reach the list.
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (editor->triggerLabel.getText(), "No Trigger Set");
    editor->buttonClicked (&editor->clearButton);
    EXPECT_EQ (rig.list().getNumTriggers(), 1);
    EXPECT_TRUE (ui::pumpUntil ([&] { return box == nullptr; }));
}
