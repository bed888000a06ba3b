#include "CueListRig.h"
#include "ui/cues/CueListUi.h"

#include <gtest/gtest.h>

namespace
{
// A list of three groups: "Intro" holding two actions and the sub-group
// "Verse" (with one action), "Chorus" with one action, and "Outro".
struct TreeRig : CueListRig
{
    TreeRig()
    {
        intro = addGroup (*list, "Intro");
        introA = addAction (*intro, "Lights");
        introB = addAction (*intro, "Fog");
        verse = addGroup (*intro, "Verse");
        verseA = addAction (*verse, "Strobe");
        chorus = addGroup (*list, "Chorus");
        chorusA = addAction (*chorus, "Blinders");
        outro = addGroup (*list, "Outro");

        tree.setBounds (0, 0, 400, 500);
        tree.setCueList (list);
        tree.addSelectionListener (&recorder);
    }

    ~TreeRig() { tree.setCueList (nullptr); }

    CueListUiItem& row (const Cue* cue)
    {
        auto* item = tree.findItemForCue (cue);
        EXPECT_NE (item, nullptr);
        return *item;
    }

    juce::StringArray topLevelNames()
    {
        juce::StringArray names;

        if (auto* root = tree.getRootItem())
            for (int i = 0; i < root->getNumSubItems(); ++i)
                names.add (static_cast<CueListUiItem*> (root->getSubItem (i))->getRowText());

        return names;
    }

    CueListUi tree;
    SelectionRecorder recorder;
    CueGroup *intro, *verse, *chorus, *outro;
    Cue *introA, *introB, *verseA, *chorusA;
};

// Records where the tree was asked to paint.
struct PaintWatchingTree : CueListUi
{
    void paint (juce::Graphics& g) override
    {
        painted.add (g.getClipBounds());
        CueListUi::paint (g);
    }

    juce::Array<juce::Rectangle<int>> painted;
};
} // namespace

TEST (CueListUi, ShowsEveryCueOfTheListAsARowNamedByItsUid)
{
    TreeRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    EXPECT_TRUE (rig.tree.isEnabled());
    EXPECT_FALSE (rig.tree.isRootItemVisible());
    EXPECT_EQ (rig.topLevelNames(), juce::StringArray ({ "1  Intro", "2  Chorus", "3  Outro" }));
    EXPECT_EQ (rig.row (rig.intro).getNumSubItems(), 3);
    EXPECT_EQ (rig.row (rig.verse).getNumSubItems(), 1);
    EXPECT_EQ (rig.row (rig.verseA).getUniqueName(), juce::String ((juce::uint32) rig.verseA->getUid()));
    EXPECT_TRUE (rig.row (rig.intro).isOpen());
    EXPECT_EQ (rig.tree.findColour (juce::TreeView::dragAndDropIndicatorColourId), juce::Colour (0xff00ff00));

    // Row heights: a group 35 (63 in show mode), an action 30 in both.
    EXPECT_EQ (rig.row (rig.intro).getItemHeight(), 35);
    EXPECT_EQ (rig.row (rig.introA).getItemHeight(), 30);
    rig.tree.setShowMode (true);
    EXPECT_EQ (rig.row (rig.intro).getItemHeight(), 63);
    EXPECT_EQ (rig.row (rig.verse).getItemHeight(), 63);
    EXPECT_EQ (rig.row (rig.introA).getItemHeight(), 30);
    rig.tree.setShowMode (false);

    // The tree's ground, and a row's text readable on its own ground.
    auto& outroRow = rig.row (rig.outro);
    const auto below = outroRow.getItemPosition (true).getBottom() + 20;
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (rig.tree), 200, below, juce::Colour (0xff282832)));
    CueListUiItem::CueListUiItemContent outroContent (&outroRow);
    outroContent.setBounds (0, 0, 400, 35);
    const auto rowImage = ui::paintComponent (outroContent);
    const auto rowGround = juce::Colour (55, 55, 55).brighter (0.1f);
    EXPECT_TRUE (ui::pixelIs (rowImage, 390, 17, rowGround));
    EXPECT_GE (ui::strongestContrast (rowImage, { 0, 0, 100, 35 }, rowGround), 4.5);

    // A cue deleted elsewhere leaves a 20-pixel row until its group rebuilds.
    auto& goneRow = rig.row (rig.chorusA);
    rig.chorus->removeCue (rig.chorusA, true);
    EXPECT_EQ (goneRow.getItemHeight(), 20);
    EXPECT_EQ (goneRow.getUniqueName(), "No Cue");
    EXPECT_FALSE (goneRow.mightContainSubItems());
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.row (rig.chorus).getNumSubItems() == 0; }));

    // No list: empty and disabled.
    rig.tree.setCueList (nullptr);
    EXPECT_EQ (rig.tree.getRootItem(), nullptr);
    EXPECT_FALSE (rig.tree.isEnabled());
}

// A group follows its children: a new, removed or reordered child rebuilds
// its rows, open and closed rows and the selection staying as they were.
TEST (CueListUi, AGroupRebuildsItsRowsWhenItsChildrenChangeKeepingOpennessAndSelection)
{
    TreeRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    rig.row (rig.verse).setOpen (false);
    rig.row (rig.introB).setSelected (true, true);

    const auto childRows = [&] (CueGroup* group) {
        juce::StringArray names;
        auto& item = rig.row (group);

        for (int i = 0; i < item.getNumSubItems(); ++i)
            names.add (static_cast<CueListUiItem*> (item.getSubItem (i))->getRowText());

        return names;
    };

    // Moved to the end of its own group: as many children as before.
    const int index = rig.intro->indexOfChildById (rig.introA->getUid());
    rig.intro->removeChildAt (index, false);
    rig.intro->insertCue (rig.introA, rig.intro->getNumChildren(), false);
    EXPECT_TRUE (ui::pumpUntil ([&] { return childRows (rig.intro) == juce::StringArray ({ "Fog", "3  Verse", "Lights" }); }))
        << childRows (rig.intro).joinIntoString (", ");

    rig.addAction (*rig.intro, "Haze");
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.row (rig.intro).getNumSubItems() == 4; }));

    EXPECT_FALSE (rig.row (rig.verse).isOpen());
    EXPECT_TRUE (rig.row (rig.intro).isOpen());
    EXPECT_TRUE (rig.row (rig.introB).isSelected());
    EXPECT_EQ (rig.tree.getNumSelectedItems(), 1);
}

// Delete, or Ctrl+Backspace, typed with a group, a cue inside it and a third
// cue selected: one question; "No" keeps everything, "Yes" deletes the group
// with what it holds and the third cue. Backspace alone does nothing.
TEST (CueListUi, DeleteKeysAskOnceAndDeleteEveryOutermostSelectedCue)
{
    KS_REQUIRE_DISPLAY();

    const struct
    {
        const char* key;
        bool deletes;
    } cases[] = { { "Delete", true }, { "ctrl+BackSpace", true }, { "BackSpace", false }, { "shift+Delete", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        TreeRig rig;
        KS_REQUIRE_CUE_RIG (rig);
        ui::TestWindow shown (rig.tree);

        const auto chorusRow = screenPointOfRow (rig.tree, rig.row (rig.chorus));
        ui::clickAt (chorusRow.x, chorusRow.y); // the user clicks into the tree
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.row (rig.chorus).isSelected(); }));
        rig.row (rig.intro).setSelected (true, false);
        rig.row (rig.verseA).setSelected (true, false);
        ASSERT_EQ (rig.tree.getNumSelectedItems(), 3);
        EXPECT_EQ (rig.tree.getSelectedCues(), juce::Array<Cue*> ({ rig.intro, rig.chorus }));

        juce::WeakReference<Cue> intro (rig.intro), verseA (rig.verseA), chorus (rig.chorus);

        rig.answerYes = false;
        ui::typeKeys (rig.tree, { c.key });
        ui::pumpUntil ([&] { return ! rig.questions.isEmpty(); }, c.deletes ? 5000 : 500);
        EXPECT_EQ (rig.questions.size(), c.deletes ? 1 : 0);
        EXPECT_EQ (rig.list->getNumChildren(), 3);

        rig.answerYes = true;
        ui::typeKeys (rig.tree, { c.key });

        if (! c.deletes)
        {
            ui::pumpMessages (300);
            EXPECT_TRUE (rig.questions.isEmpty());
            EXPECT_EQ (rig.list->getNumChildren(), 3);
            continue;
        }

        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getNumChildren() == 1; }));
        EXPECT_EQ (rig.questions, juce::StringArray ({ "Do you want to delete the selected cues?|Do you want to delete the selected cues?",
                                                       "Do you want to delete the selected cues?|Do you want to delete the selected cues?" }));
        EXPECT_EQ (intro, nullptr);
        EXPECT_EQ (verseA, nullptr);
        EXPECT_EQ (chorus, nullptr);
        EXPECT_EQ (rig.list->getChild (0), rig.outro);
        EXPECT_TRUE (ui::pumpUntil ([&] { return rig.topLevelNames() == juce::StringArray ({ "3  Outro" }); }));
        ASSERT_FALSE (rig.recorder.reports.isEmpty());
        EXPECT_TRUE (rig.recorder.reports.getLast().isEmpty());
    }
}

TEST (CueListUi, TheRowMenuActsOnTheRowTheSelectionOrTheTopLevelRows)
{
    TreeRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    juce::StringArray items;
    const auto menu = rig.tree.createRowMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));

    EXPECT_EQ (items, juce::StringArray ({ "3 Set as next cue", "1 Rename Cue", "2 Remove Cue", "4 Expand all cues", "5 Contract all cues" }));

    rig.tree.rowMenuItemChosen (CueListUi::setAsNextItem, rig.row (rig.chorus));
    EXPECT_EQ (rig.list->getNextCue(), rig.chorus);

    // Renaming: the prompt shows the name; an empty one brings back the default.
    rig.typedName = "Big Chorus";
    rig.tree.rowMenuItemChosen (CueListUi::renameItem, rig.row (rig.chorus));
    EXPECT_EQ (rig.chorus->getName(), "Big Chorus");
    EXPECT_EQ (rig.questions[rig.questions.size() - 1], "Rename Cue|New name:|Chorus");
    rig.typedName = {};
    rig.tree.rowMenuItemChosen (CueListUi::renameItem, rig.row (rig.chorus));
    EXPECT_EQ (rig.chorus->getDisplayName(), rig.chorus->getDefaultName());
    EXPECT_EQ (rig.row (rig.chorus).getRowText(), "2  " + rig.chorus->getDefaultName());

    // Expand and contract reach the top-level rows only.
    rig.row (rig.verse).setOpen (false);
    rig.tree.rowMenuItemChosen (CueListUi::contractAllItem, rig.row (rig.outro));
    EXPECT_FALSE (rig.row (rig.intro).isOpen());
    EXPECT_FALSE (rig.row (rig.chorus).isOpen());
    rig.tree.rowMenuItemChosen (CueListUi::expandAllItem, rig.row (rig.outro));
    EXPECT_TRUE (rig.row (rig.intro).isOpen());
    EXPECT_TRUE (rig.row (rig.chorus).isOpen());
    EXPECT_FALSE (rig.row (rig.verse).isOpen());

    // "Remove Cue" on one row removes the whole selection.
    rig.row (rig.intro).setSelected (true, true);
    rig.row (rig.outro).setSelected (true, false);
    rig.tree.rowMenuItemChosen (CueListUi::removeItem, rig.row (rig.chorus));
    ASSERT_EQ (rig.list->getNumChildren(), 1);
    EXPECT_EQ (rig.list->getChild (0), rig.chorus);

    // On a row whose cue has gone, "Set as next cue" clears the marker.
    auto& gone = rig.row (rig.chorusA);
    rig.chorus->removeCue (rig.chorusA, true);
    rig.tree.rowMenuItemChosen (CueListUi::setAsNextItem, gone);
    EXPECT_EQ (rig.list->getNextCue(), nullptr);
}

// A double-click fires exactly the cue of its row, also one inside a group;
// the next-cue marker moves on only when that cue was the next one.
TEST (CueListUi, ADoubleClickFiresExactlyItsCue)
{
    KS_REQUIRE_DISPLAY();
    TreeRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    for (auto* group : { rig.intro, rig.verse, rig.chorus, rig.outro })
        group->setPreWait (60000); // they stay in their pre-wait while the test looks

    rig.list->setNextCue (rig.intro);
    ui::TestWindow shown (rig.tree);

    const auto verseRow = screenPointOfRow (rig.tree, rig.row (rig.verse));
    ui::clickAt (verseRow.x, verseRow.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.verse->isRunning(); }));
    EXPECT_FALSE (rig.intro->getRunningFlag());
    EXPECT_FALSE (rig.chorus->getRunningFlag());
    EXPECT_EQ (rig.list->getNextCue(), rig.intro);
    EXPECT_TRUE (rig.row (rig.intro).isOpen()); // a double-click opens and closes nothing

    const auto introRow = screenPointOfRow (rig.tree, rig.row (rig.intro));
    ui::clickAt (introRow.x, introRow.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.intro->isRunning(); }));
    EXPECT_EQ (rig.list->getNextCue(), rig.chorus);
    EXPECT_TRUE (rig.row (rig.intro).isOpen());
    EXPECT_FALSE (rig.outro->getRunningFlag());
    rig.list->stopAllCues();
}

// Moving the selection with the arrow keys tells the listeners, once per
// move, so the editor always edits the selected cue.
TEST (CueListUi, ArrowKeysReportTheNewSelectionOncePerMove)
{
    KS_REQUIRE_DISPLAY();
    TreeRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    ui::TestWindow shown (rig.tree);

    const auto chorusRow = screenPointOfRow (rig.tree, rig.row (rig.chorus));
    ui::clickAt (chorusRow.x, chorusRow.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.recorder.reports.size() >= 1; }));
    ui::pumpMessages (100);
    EXPECT_EQ (rig.recorder.reports.getLast(), juce::Array<Cue*> ({ rig.chorus }));
    const int afterClick = rig.recorder.reports.size();

    const struct
    {
        const char* key;
        Cue* selected;
    } moves[] = { { "Down", rig.chorusA }, { "Down", rig.outro }, { "Up", rig.chorusA }, { "Home", rig.intro } };

    for (int i = 0; i < (int) std::size (moves); ++i)
    {
        ui::typeKeys (rig.tree, { moves[i].key });
        EXPECT_TRUE (ui::pumpUntil ([&] { return rig.recorder.reports.size() == afterClick + i + 1; })) << moves[i].key;
        ui::pumpMessages (100);
        EXPECT_EQ (rig.recorder.reports.size(), afterClick + i + 1) << moves[i].key;
        EXPECT_EQ (rig.recorder.reports.getLast(), juce::Array<Cue*> ({ moves[i].selected })) << moves[i].key;
    }
}

// After GO the tree scrolls the new next cue into view; with hundreds of
// idle cues a tick repaints the next cue's row and nothing else.
TEST (CueListUi, KeepsTheNextCueInViewAndRepaintsOnlyItsRow)
{
    KS_REQUIRE_DISPLAY();
    CueListRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    for (int i = 0; i < 500; ++i)
        rig.addGroup (*rig.list, "Cue " + juce::String (i + 1));

    PaintWatchingTree tree;
    tree.setBounds (0, 0, 300, 400);
    tree.setCueList (rig.list);
    ui::TestWindow shown (tree);

    rig.list->setNextCue (rig.list->getChild (40));
    auto* viewport = tree.getViewport();
    const auto isInView = [&] (Cue* cue) {
        auto* item = tree.findItemForCue (cue);
        return item != nullptr && viewport->getViewArea().contains (item->getItemPosition (false));
    };
    ASSERT_FALSE (isInView (rig.list->getChild (41)));

    rig.list->go();
    EXPECT_TRUE (ui::pumpUntil ([&] { return isInView (rig.list->getChild (41)); }));
    EXPECT_EQ (rig.list->getNextCue(), rig.list->getChild (41));
    rig.list->stopAllCues();

    // Settled: the fired cue's repaints have run out, nothing else moves.
    auto* nextItem = tree.findItemForCue (rig.list->getNextCue());
    ui::pumpMessages (2000);
    tree.painted.clearQuick();
    ui::pumpMessages (3 * CueListUi::timerIntervalMs + 200);

    const auto nextRow = nextItem->getItemPosition (true);
    ASSERT_FALSE (tree.painted.isEmpty());

    for (auto area : tree.painted)
        EXPECT_TRUE (nextRow.contains (area)) << area.toString() << " outside " << nextRow.toString();
}

// A right-click opens the row menu over the real window; what is chosen acts
// on that row, and the listeners hear of the click's selection. A left click
// in a row's indent opens or closes it, since the tree draws no buttons.
TEST (CueListUi, RightClickOpensTheRowMenuAndTheIndentTogglesTheRow)
{
    KS_REQUIRE_DISPLAY();
    TreeRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    ui::TestWindow shown (rig.tree);

    // The menu opens at the pointer, which may highlight a line of its own
    // before a key would reach it: the line is chosen by its text.
    ui::whenModal ([&] (juce::Component& menu) {
        EXPECT_TRUE (ui::chooseMenuItem ("Rename Cue", &menu));
    });

    rig.typedName = "Finale";
    const auto outroRow = screenPointOfRow (rig.tree, rig.row (rig.outro));
    ui::clickAt (outroRow.x, outroRow.y, 3);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.outro->getName() == "Finale"; }, 10000)) << rig.questions.joinIntoString ("\n");
    EXPECT_EQ (rig.questions, juce::StringArray ({ "Rename Cue|New name:|Outro" }));
    ASSERT_FALSE (rig.recorder.reports.isEmpty());
    EXPECT_EQ (rig.recorder.reports.getLast(), juce::Array<Cue*> ({ rig.outro }));

    const auto introIndent = screenPointOfRow (rig.tree, rig.row (rig.intro), 5);
    ui::clickAt (introIndent.x, introIndent.y);
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.row (rig.intro).isOpen(); }));
    ui::pumpMessages (500); // apart from the first click: not a double-click
    ui::clickAt (introIndent.x, introIndent.y);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.row (rig.intro).isOpen(); }));

    const auto introText = screenPointOfRow (rig.tree, rig.row (rig.intro), 100);
    ui::pumpMessages (500);
    ui::clickAt (introText.x, introText.y);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.row (rig.intro).isSelected(); }));
    EXPECT_TRUE (rig.row (rig.intro).isOpen());
}
