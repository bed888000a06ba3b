#include "SnapshotPagesRig.h"
#include "cues/processors/SnapshotCues.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/pages/snapshots/GlobalsnapshotCueEditor.h"
#include "ui/panels/snapshots/GlobalSnapshotTree.h"
#include "ui/panels/snapshots/GlobalSnapshotsPanel.h"
#include "ui/toolkit/looks/UiColours.h"

// The global snapshot cue's page over the project's global snapshots, made
// and deleted as the Global Snapshots panel does, clicked in a real window.
namespace
{
struct GlobalPageRig : SnapshotPagesRig
{
    GlobalPageRig()
    {
        panel = std::make_unique<GlobalSnapshotsPanel> (data.get());

        for (auto* name : { "Intro", "Verse", "Chorus" })
            snapshots.add (globals().createSnapshotWithDialog (name));

        cue = addCue<GlobalSnapshotCue>();
        tree.setBounds (0, 0, 400, 200);
        tree.setCueList (list);
        pagePtr = std::make_unique<GlobalsnapshotCueEditor> (cue, data.get());
    }

    ~GlobalPageRig() { tree.setCueList (nullptr); }

    GlobalsnapshotCueEditor& page() { return *pagePtr; }
    juce::Colour colourOf (int row) { return rowColour (page(), page().getListBox(), row); }

    int greenRows()
    {
        int n = 0;

        for (int row = 0; row < page().getNumRows(); ++row)
            n += ui::coloursMatch (colourOf (row), UiColours::toggleOn) ? 1 : 0;

        return n;
    }

    // A real click of the pointer into the list, y pixels below its top.
    void clickListAt (int y)
    {
        auto& box = page().getListBox();
        const auto at = box.localPointToGlobal (juce::Point<int> (box.getWidth() / 2, y));
        ui::clickAt (at.x, at.y);
    }

    std::unique_ptr<GlobalSnapshotsPanel> panel;
    juce::Array<GlobalSnapshot*> snapshots;
    GlobalSnapshotCue* cue = nullptr;
    CueListUi tree;
    std::unique_ptr<GlobalsnapshotCueEditor> pagePtr;
};
} // namespace

TEST (GlobalsnapshotCueEditor, ANewCueListsEverySnapshotAndNoneIsGreen)
{
    GlobalPageRig rig;
    auto& page = rig.page();

    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (describeChildren (page), juce::StringArray ({ "new label 0 0 230 17", "listBox 2 17 596 383" }));
    auto* label = dynamic_cast<juce::Label*> (childNamed (page, "new label"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Select Snapshot To Recall:");
    EXPECT_TRUE (ui::labelTextFits (*label));

    page.setSize (300, 200);
    EXPECT_EQ (page.getListBox().getBounds(), juce::Rectangle<int> (2, 17, 296, 183));
    page.setSize (600, 400);

    EXPECT_EQ (page.getNumRows(), 3);
    EXPECT_EQ (rig.greenRows(), 0);
    EXPECT_EQ (page.getListBox().getNumSelectedRows(), 0);
}

// A click turns its row green with black text, stores the snapshot's id and
// names the cue's row in the tree; a click below the last row keeps that
// choice; deleting the snapshot in the panel leaves no row green.
TEST (GlobalsnapshotCueEditor, AClickedRowIsChosenUntilItsSnapshotIsDeleted)
{
    KS_REQUIRE_DISPLAY();
    GlobalPageRig rig;
    auto& page = rig.page();
    ui::TestWindow window (page);
    auto* verse = rig.snapshots[1];
    const int rowHeight = page.getListBox().getRowHeight();

    rig.clickListAt (rowHeight + rowHeight / 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.cue->getGlobalSnapshotId() != 0; }, 10000));
    EXPECT_EQ ((juce::uint32) rig.cue->getGlobalSnapshotId(), verse->getId());
    EXPECT_TRUE (ui::coloursMatch (rig.colourOf (1), UiColours::toggleOn)) << rig.colourOf (1).toDisplayString (true);
    EXPECT_EQ (rig.greenRows(), 1);
    EXPECT_EQ (page.getListBox().getNumSelectedRows(), 0) << "the colours alone mark the choice";

    // Black text on the green row: the darkest pixel of the row is black.
    const auto image = ui::paintComponent (page);
    const auto rowArea = page.getListBox().getRowPosition (1, true).translated (2, 17).withWidth (120);
    EXPECT_GE (ui::strongestContrast (image, rowArea, UiColours::toggleOn), 12.0);

    auto* item = rig.tree.findItemForCue (rig.cue);
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->getRowText().contains ("Verse")) << item->getRowText();
    EXPECT_TRUE (rig.project().hasUnsavedChanges());

    rig.clickListAt (page.getListBox().getHeight() - 10);
    ui::pumpMessages (300);
    EXPECT_EQ ((juce::uint32) rig.cue->getGlobalSnapshotId(), verse->getId());
    EXPECT_EQ (rig.greenRows(), 1);

    ProjectDialogs::confirm = [] (const juce::String&, const juce::String&) { return true; };
    auto* row = rig.panel->getTree().findRow (verse);
    ASSERT_NE (row, nullptr);
    row->setSelected (true, true);
    rig.panel->buttonClicked (rig.panel->deleteButton.get());
    ASSERT_EQ (rig.globals().getNumSnapshots(), 2);
    EXPECT_EQ (rig.greenRows(), 0) << "at the next repaint, before any refresh";

    page.refresh();
    EXPECT_EQ (page.getNumRows(), 2);
    EXPECT_EQ (rig.greenRows(), 0);
}

// Snapshots made, renamed or removed elsewhere show at the page's next
// refresh; the chosen one stays green wherever it moves.
TEST (GlobalsnapshotCueEditor, TheListIsReadAtEachRefresh)
{
    GlobalPageRig rig;
    auto& page = rig.page();
    rig.cue->setGlobalSnapshot (rig.snapshots[2]);
    ui::pumpUntil ([&] { return ui::coloursMatch (rig.colourOf (2), UiColours::toggleOn); });
    EXPECT_EQ (rig.greenRows(), 1);

    rig.globals().createSnapshotWithDialog ("Outro");
    rig.globals().moveSnapshot (rig.snapshots[2], 0);
    page.refresh();
    EXPECT_EQ (page.getNumRows(), 4);
    EXPECT_TRUE (ui::coloursMatch (rig.colourOf (0), UiColours::toggleOn));
    EXPECT_EQ (rig.greenRows(), 1);

    // A cue that is gone leaves the page as it was and clicks change nothing.
    rig.list->removeCue (rig.cue, true);
    page.refresh();
    page.listBoxItemClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                  0.0f, 0.0f, 0.0f, &page, &page, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ (rig.greenRows(), 0);
}
