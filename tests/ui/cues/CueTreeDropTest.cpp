#include "CueListRig.h"
#include "cues/CueTrigger.h"
#include "cues/audio/AudioCue.h"
#include "cues/processors/SnapshotCues.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListToolbar.h"
#include "ui/cues/CueListUi.h"
#include "ui/panels/snapshots/GlobalSnapshotTree.h"
#include "ui/toolkit/looks/KestrumLook.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// "Intro" (the action "Lights" and the sub-cue "Verse"), "Chorus" (the
// action "Blinders", closed) and "Outro", in a cue list component.
struct DropRig : CueListRig
{
    DropRig()
    {
        intro = addGroup (*list, "Intro");
        lights = addAction (*intro, "Lights");
        verse = addGroup (*intro, "Verse");
        chorus = addGroup (*list, "Chorus");
        blinders = addAction (*chorus, "Blinders");
        outro = addGroup (*list, "Outro");
        component.setLookAndFeel (&look);
        component.setSize (600, 640);
        component.setCueList (list);
    }

    ~DropRig()
    {
        component.setCueList (nullptr);
        component.setLookAndFeel (nullptr);
    }

    CueListUi& tree() { return component.getCueTree(); }
    CueListUiItem& row (const Cue* cue) { return *tree().findItemForCue (cue); }

    juce::Point<int> tool (int typeId)
    {
        auto& toolbar = component.getToolbar();

        for (int i = 0; i < toolbar.getNumItems(); ++i)
            if (toolbar.getItemId (i) == typeId)
                return ui::screenCentreOf (*toolbar.getItemComponent (i));

        ADD_FAILURE() << "no tool " << typeId;
        return {};
    }

    // Just below the top edge of the cue's row: the gap before it.
    juce::Point<int> gapBefore (const Cue* cue)
    {
        auto& item = row (cue);
        return tree().localPointToGlobal (juce::Point<int> (60, item.getItemPosition (true).getY() + 3));
    }

    juce::Point<int> middleOf (const Cue* cue) { return screenPointOfRow (tree(), row (cue)); }

    // Whether the tree has laid out a row for the cue: the framework finds
    // the row under a drop among the rows it has laid out, which follow a
    // change of the tree a moment later.
    bool showsRowOf (const Cue* cue)
    {
        return ui::pumpUntil ([&] {
            auto* item = tree().findItemForCue (cue);
            auto* shownRow = item != nullptr ? tree().getItemComponent (item) : nullptr;
            return shownRow != nullptr && shownRow->getY() == item->getItemPosition (false).getY();
        });
    }

    juce::StringArray topLevel() const
    {
        juce::StringArray names;

        for (int i = 0; i < list->getNumChildren(); ++i)
            names.add (list->getChild (i)->getCueNumber() + " " + list->getChild (i)->getDisplayName());

        return names;
    }

    int countCues()
    {
        int n = 0;
        CueGroup::forEachCueIn (*list, [&] (Cue&) { ++n; });
        return n - 1;
    }

    KestrumLook look;
    CueListComponent component { &manager(), data.get() };
    CueGroup *intro, *verse, *chorus, *outro;
    Cue *lights, *blinders;
};

juce::DragAndDropTarget::SourceDetails dragOf (const juce::String& description, juce::Component* source = nullptr, juce::Point<int> at = { 60, 200 })
{
    return { description, source, at };
}

// Two-second sine files made with sox in the folder, one per name; the
// paths, or fewer when sox failed.
juce::StringArray makeSoundFiles (const juce::File& folder, std::initializer_list<const char*> names)
{
    juce::StringArray paths;

    for (auto name : names)
    {
        const auto file = folder.getChildFile (name);
        juce::ChildProcess sox;

        if (sox.start (juce::StringArray { "sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "1", file.getFullPathName(), "synth", "2", "sine", "440" }))
            sox.waitForProcessToFinish (30000);

        if (file.existsAsFile())
            paths.add (file.getFullPathName());
    }

    return paths;
}

void dragWithCtrl (juce::Point<int> from, juce::Point<int> to)
{
    ui::dragWithPointer (from, to, 6, [] {
        ui::runTool ({ "xdotool", "keydown", "ctrl" });
        ui::pumpMessages (150);
    });
    ui::runTool ({ "xdotool", "keyup", "ctrl" });
    ui::pumpMessages (50);
}
} // namespace

namespace
{
using ToolDrop = std::function<void (int typeId, juce::Point<int> screenPoint)>;

// What the tools make where they land, whichever way the drop is made: a
// press and release and a drag out of the window make nothing; "Midi Send"
// dropped twice into the gap before "Chorus" makes each time a new cue in
// that gap, numbered and named for its place, holding a fresh Midi Send
// alone; "Cue Group" in the gap before "Outro" is a top-level cue itself; a
// tool dropped onto a cue row lands at the end of that cue, open or closed,
// and first in it in the tree's top row.
void checkToolDrops (DropRig& rig, ui::TestWindow& shown, const ToolDrop& drop)
{
    rig.row (rig.chorus).setOpen (false);
    rig.row (rig.intro).setOpen (false);
    ui::pumpMessages (100);
    const int before = rig.countCues();

    const auto midiSend = rig.tool (23);
    ui::clickAt (midiSend.x, midiSend.y);
    ui::pumpMessages (300);
    EXPECT_EQ (rig.countCues(), before);
    ui::dragWithPointer (midiSend, { shown.window.getScreenBounds().getRight() + 120, midiSend.y + 200 });
    EXPECT_EQ (rig.countCues(), before);

    // The targets are read off the tree's rows, so the tree first shows what
    // the last drop made: on a loaded machine its rebuild comes late.
    auto shows = [&rig] (int index) { return rig.showsRowOf (rig.list->getChild (index)); };

    drop (23, rig.gapBefore (rig.chorus));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getNumChildren() == 4; }));
    ASSERT_TRUE (shows (1));
    drop (23, rig.gapBefore (rig.chorus));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getNumChildren() == 5; }));

    Cue* sends[2] = {};

    for (int i : { 1, 2 })
    {
        auto* holder = dynamic_cast<CueGroup*> (rig.list->getChild (i));
        ASSERT_NE (holder, nullptr);
        EXPECT_EQ (holder->getName(), "Cue " + juce::String (i + 1));
        EXPECT_EQ (holder->getCueNumber(), juce::String (i + 1));
        ASSERT_EQ (holder->getNumChildren(), 1);
        sends[i - 1] = holder->getChild (0);
        EXPECT_EQ (sends[i - 1]->getTypeId(), 23);
    }

    EXPECT_NE (sends[0], sends[1]);
    EXPECT_NE (sends[0]->getUid(), sends[1]->getUid());
    EXPECT_EQ (rig.list->getChild (3), rig.chorus);

    ASSERT_TRUE (shows (2));
    drop (16, rig.gapBefore (rig.outro));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getNumChildren() == 6; }));
    EXPECT_EQ (rig.list->getChild (5), rig.outro);
    EXPECT_EQ (rig.list->getChild (4)->getTypeId(), Cue::groupTypeId);
    EXPECT_EQ (rig.list->getChild (4)->getNumChildren(), 0);

    ASSERT_TRUE (shows (4));
    drop (27, rig.middleOf (rig.chorus));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.chorus->getNumChildren() == 2; }));
    EXPECT_EQ (rig.chorus->getChild (0), rig.blinders);
    EXPECT_EQ (rig.chorus->getChild (1)->getTypeId(), 27);
    EXPECT_EQ (rig.countCues(), before + 6);

    // Open, showing its cues, "Chorus" takes a tool onto its row the same way.
    rig.row (rig.chorus).setOpen (true);
    ASSERT_TRUE (rig.showsRowOf (rig.chorus->getChild (1)));
    drop (23, rig.middleOf (rig.chorus));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.chorus->getNumChildren() == 3; })) << rig.topLevel().joinIntoString (", ");
    EXPECT_EQ (rig.chorus->getChild (2)->getTypeId(), 23);
    EXPECT_EQ (rig.list->getNumChildren(), 6);

    // Onto the group in the tree's top row, closed and then open: first in
    // that group, where a drop in any lower row appends.
    for (bool open : { false, true })
    {
        rig.row (rig.intro).setOpen (open);
        ASSERT_TRUE (rig.showsRowOf (open ? rig.lights : rig.outro));
        const auto top = rig.middleOf (rig.intro);
        ASSERT_LT (rig.tree().getLocalPoint (nullptr, top).y, rig.row (rig.intro).getItemHeight());
        const int inIntro = rig.intro->getNumChildren();
        drop (open ? 27 : 23, top);
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.intro->getNumChildren() == inIntro + 1; })) << rig.topLevel().joinIntoString (", ");
        EXPECT_EQ (rig.intro->getChild (0)->getTypeId(), open ? 27 : 23);
    }

    EXPECT_EQ (rig.list->getNumChildren(), 6);
    EXPECT_EQ (rig.countCues(), before + 9);
}
} // namespace

// The tools' drops handed to the tree where the pointer would release them,
// so the tree's own geometry picks the row and the place.
TEST (CueTreeDrop, ToolsDroppedOnTheTreeMakeFreshCuesWhereTheyLand)
{
    KS_REQUIRE_DISPLAY();
    DropRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    ui::TestWindow shown (rig.component);

    const ToolDrop dropOnTree = [&rig] (int typeId, juce::Point<int> screenPoint)
    {
        auto& toolbar = rig.component.getToolbar();
        juce::Component* source = nullptr;

        for (int i = 0; i < toolbar.getNumItems(); ++i)
            if (toolbar.getItemId (i) == typeId)
                source = toolbar.getItemComponent (i);

        const auto details = dragOf ("CueListToolItem", source, rig.tree().getLocalPoint (nullptr, screenPoint));
        ASSERT_TRUE (rig.tree().isInterestedInDragSource (details));
        rig.tree().itemDropped (details);
    };

    checkToolDrops (rig, shown, dropOnTree);
}

// The same drops made by real pointer drags from the toolbar. A drag is over
// as soon as its button is up: one still running would refuse the next drag
// of the same tool, which a quick hand or a busy machine then loses.
TEST (CueTreeDrop, ToolsMakeFreshCuesWhereTheyLand)
{
    KS_REQUIRE_DISPLAY();
    DropRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    ui::TestWindow shown (rig.component);

    const auto dragOver = [&rig] {
        ASSERT_TRUE (ui::pumpUntil ([] { return ! juce::Desktop::getInstance().getMainMouseSource().isDragging(); }));
        EXPECT_FALSE (rig.component.isDragAndDropActive()) << "the drag still runs after its button came up";
    };

    checkToolDrops (rig, shown, [&] (int typeId, juce::Point<int> screenPoint) { ui::dragWithPointer (rig.tool (typeId), screenPoint, 6, {}, dragOver); });
}

TEST (CueTreeDrop, RowsMoveToTheMarkerAndCtrlCopiesThemWithWorkingTriggers)
{
    KS_REQUIRE_DISPLAY();
    DropRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    ui::TestWindow shown (rig.component, nullptr, { 20, 100 });
    rig.row (rig.chorus).setOpen (false);
    rig.row (rig.intro).setOpen (false);
    ui::pumpMessages (100);

    // Up: "Outro" before "Chorus", keeping its number.
    rig.row (rig.outro).setSelected (true, true);
    ui::dragWithPointer (rig.middleOf (rig.outro), rig.gapBefore (rig.chorus));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getChild (1) == rig.outro; })) << rig.topLevel().joinIntoString (", ");
    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "1 Intro", "3 Outro", "2 Chorus" }));

    // Down its own list: "Intro" lands at the marker, before "Chorus".
    rig.row (rig.intro).setSelected (true, true);
    ui::dragWithPointer (rig.middleOf (rig.intro), rig.gapBefore (rig.chorus));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getChild (0) == rig.outro; })) << rig.topLevel().joinIntoString (", ");
    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "3 Outro", "1 Intro", "2 Chorus" }));
    EXPECT_EQ (rig.intro->getNumChildren(), 2);

    // Ctrl held: "Chorus" copied before "Outro", with a new uid and number,
    // and the copy's active OSC trigger fires it.
    rig.chorus->getOscTrigger().setAddress ("/stage/chorus");
    rig.chorus->setOscTriggerActive (true);
    rig.row (rig.chorus).setSelected (true, true);
    dragWithCtrl (rig.middleOf (rig.chorus), rig.gapBefore (rig.outro));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getNumChildren() == 4; })) << rig.topLevel().joinIntoString (", ");
    auto* copy = rig.list->getChild (0);
    EXPECT_EQ (rig.list->getChild (3), rig.chorus);
    EXPECT_NE (copy->getUid(), rig.chorus->getUid());
    EXPECT_EQ (copy->getName(), "Chorus");
    EXPECT_NE (copy->getCueNumber(), "2");
    EXPECT_EQ (copy->getNumChildren(), 1);
    EXPECT_NE (static_cast<CueGroup*> (copy)->getChild (0), rig.blinders);
    EXPECT_EQ (rig.chorus->getNumChildren(), 1);

    if (! juce::File ("/usr/bin/oscsend").existsAsFile())
        KS_MISSING_DEPENDENCY() << "liblo-tools' oscsend is not installed";

    int port = 0;

    for (int candidate = 47000 + juce::Random::getSystemRandom().nextInt (2000); port == 0 && candidate < 49500; ++candidate)
        if (rig.list->connectOscInput (candidate, true))
            port = candidate;

    ASSERT_NE (port, 0);
    rig.chorus->setOscTriggerActive (false);
    ASSERT_TRUE (copy->getOscTrigger().isActive());
    juce::ChildProcess sender;
    ASSERT_TRUE (sender.start (juce::StringArray { "oscsend", "127.0.0.1", juce::String (port), "/stage/chorus" }));
    sender.waitForProcessToFinish (10000);
    EXPECT_TRUE (ui::pumpUntil ([&] { return copy->isLastFired(); }, 10000));
    EXPECT_FALSE (rig.chorus->isLastFired());
    rig.list->connectOscInput (port, false);
    rig.list->stopAllCues();
}

TEST (CueTreeDrop, RowsDraggedIntoAnotherListsWindowMoveThere)
{
    KS_REQUIRE_DISPLAY();
    DropRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto* other = rig.manager().addCueList();
    CueListComponent otherView (&rig.manager(), rig.data.get());
    otherView.setLookAndFeel (&rig.look);
    otherView.setSize (600, 640);
    otherView.setCueList (other);
    ui::TestWindow shown (rig.component, nullptr, { 20, 100 });
    ui::TestWindow otherShown (otherView, nullptr, { 640, 100 });
    rig.row (rig.intro).setOpen (false);
    rig.row (rig.chorus).setSelected (true, true);
    ui::pumpMessages (100);

    const auto emptyPart = otherView.getCueTree().localPointToGlobal (juce::Point<int> (80, 150));
    ui::dragWithPointer (rig.middleOf (rig.chorus), emptyPart, 10);
    ASSERT_TRUE (ui::pumpUntil ([&] { return other->getNumChildren() == 1; }));
    EXPECT_EQ (other->getChild (0), rig.chorus);
    EXPECT_EQ (rig.chorus->getCueNumber(), "2");
    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "1 Intro", "3 Outro" }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return otherView.getCueTree().findItemForCue (rig.blinders) != nullptr; }));
    otherView.setCueList (nullptr);
    otherView.setLookAndFeel (nullptr);
}

// What each kind of row takes, and where it goes.
TEST (CueTreeDrop, ActionRowsTakeSnapshotsAndFilesIntoTheirCueButNoToolsOrRows)
{
    DropRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto* root = dynamic_cast<CueListUiItem*> (rig.tree().getRootItem());
    ASSERT_NE (root, nullptr);
    auto& group = rig.row (rig.intro);
    auto& action = rig.row (rig.lights);

    const struct
    {
        const char* description;
        bool root, group, action;
    } cases[] = {
        { "CueListToolItem", true, true, false },
        { "CueListItem", true, true, false },
        { "PluginSnapshotListItem", true, true, true },
        { "GlobalSnapshotTreeItem", true, true, true },
        { "WorkspaceListItem", false, false, false },
    };

    for (const auto& c : cases)
    {
        const auto details = dragOf (c.description);
        EXPECT_EQ (root->isInterestedInDragSource (details), c.root) << c.description;
        EXPECT_EQ (group.isInterestedInDragSource (details), c.group) << c.description;
        EXPECT_EQ (action.isInterestedInDragSource (details), c.action) << c.description;
    }

    // A global snapshot without its panel still makes its cue, in the
    // action's group.
    action.itemDropped (dragOf ("GlobalSnapshotTreeItem"), 0);
    ASSERT_EQ (rig.intro->getNumChildren(), 3);
    EXPECT_NE (dynamic_cast<GlobalSnapshotCue*> (rig.intro->getChild (0)), nullptr);

    // A tool onto a cue row: first within the tree's top row, else last.
    CueListToolItem comment (27, "Comment", nullptr, nullptr, 27);
    group.itemDropped (dragOf ("CueListToolItem", &comment, { 60, 20 }), 0);
    ASSERT_EQ (rig.intro->getNumChildren(), 4);
    EXPECT_EQ (rig.intro->getChild (0)->getTypeId(), 27);
    rig.row (rig.chorus).itemDropped (dragOf ("CueListToolItem", &comment, { 60, 120 }), 0);
    ASSERT_EQ (rig.chorus->getNumChildren(), 2);
    EXPECT_EQ (rig.chorus->getChild (1)->getTypeId(), 27);

    // A cue never goes into itself or what it holds.
    const auto before = rig.topLevel();
    for (bool copy : { false, true })
    {
        moveOrCopyCues ({ rig.intro }, rig.verse, 0, copy);
        moveOrCopyCues ({ rig.intro }, rig.intro, 0, copy);
        moveOrCopyCues ({ rig.list }, rig.chorus, 0, copy);
    }
    EXPECT_EQ (rig.topLevel(), before);
    EXPECT_EQ (rig.verse->getNumChildren(), 0);
    EXPECT_EQ (rig.intro->getParent(), rig.list);

    // Files, made with sox: three audio cues, the last file on top, named
    // after their files; the text file is left out. Dropped on the action,
    // they go into its cue.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    auto paths = makeSoundFiles (folder, { "a.wav", "b.AIFF", "c.flac" });
    ASSERT_EQ (paths.size(), 3) << "sox made no files";

    paths.add (folder.getChildFile ("d.txt").getFullPathName());
    ASSERT_TRUE (juce::File (paths[3]).replaceWithText ("not sound"));
    EXPECT_TRUE (action.isInterestedInFileDrag (paths));

    const int groupBefore = rig.intro->getNumChildren();
    rig.row (rig.lights).filesDropped (paths, 1);
    ASSERT_EQ (rig.intro->getNumChildren(), groupBefore + 3);

    const char* names[] = { "c", "b", "a" };

    for (int i = 0; i < 3; ++i)
    {
        auto* audio = dynamic_cast<AudioCue*> (rig.intro->getChild (1 + i));
        ASSERT_NE (audio, nullptr) << i;
        EXPECT_EQ (audio->getName(), names[i]);
        EXPECT_TRUE (ui::pumpUntil ([&] { return audio->getDurationMs() == 2000; })) << names[i];
    }

    folder.deleteRecursively();
}

// Each cue a drop makes around an action, and each copy of cues dropped
// together, is numbered for its own row, counted from 1 as the name of a new
// cue counts: actions dropped one below the other onto an empty list make
// "1 Cue 1" and "2 Cue 2"; three files dropped into one gap make three cues
// numbered down from the gap; copies take the rows they land in.
TEST (CueTreeDrop, NewCuesAndCopiesAreNumberedForTheirRows)
{
    DropRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    CueListToolItem midiSend (23, "Midi Send", nullptr, nullptr, 23);

    auto* empty = rig.manager().addCueList();
    CueListUiItem emptyList (empty);

    for (int i = 0; i < 2; ++i)
        emptyList.itemDropped (dragOf ("CueListToolItem", &midiSend, { 60, 10 }), empty->getNumChildren());

    ASSERT_EQ (empty->getNumChildren(), 2);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (empty->getChild (i)->getCueNumber(), juce::String (i + 1));
        EXPECT_EQ (empty->getChild (i)->getName(), "Cue " + juce::String (i + 1));
    }

    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto paths = makeSoundFiles (folder, { "a.wav", "b.wav", "c.wav" });
    ASSERT_EQ (paths.size(), 3) << "sox made no files";
    auto* root = dynamic_cast<CueListUiItem*> (rig.tree().getRootItem());
    ASSERT_NE (root, nullptr);
    root->filesDropped (paths, 1);

    moveOrCopyCues ({ rig.chorus, rig.outro }, rig.list, rig.list->getNumChildren(), true);
    moveOrCopyCues ({ rig.lights, rig.verse }, rig.intro, 0, true);

    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "1 Intro", "2 Cue 2", "3 Cue 3", "4 Cue 4", "2 Chorus", "3 Outro", "7 Chorus", "8 Outro" }));

    const char* names[] = { "c", "b", "a" };

    for (int i = 0; i < 3; ++i)
    {
        auto* holder = dynamic_cast<CueGroup*> (rig.list->getChild (1 + i));
        ASSERT_TRUE (holder != nullptr && holder->getNumChildren() == 1) << i;
        EXPECT_EQ (holder->getChild (0)->getName(), names[i]);
    }

    // Inside "1 Intro" (the action "Lights", then "2 Verse"): an action
    // without a number keeps none.
    ASSERT_EQ (rig.intro->getNumChildren(), 4);
    EXPECT_EQ (rig.intro->getChild (0)->getCueNumber(), "");
    EXPECT_EQ (rig.intro->getChild (1)->getCueNumber(), "1.2");
    EXPECT_EQ (rig.verse->getCueNumber(), "2");
    folder.deleteRecursively();
}

// A global snapshot dragged from its panel's tree makes a cue that recalls
// the snapshot selected there.
TEST (CueTreeDrop, AGlobalSnapshotFromItsPanelMakesACueOfIt)
{
    KS_REQUIRE_DISPLAY();
    DropRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    rig.data->createGlobalSnapshotList (nullptr);

    // The panel's tree starts its drags in the drag container around it.
    struct Panel : public juce::Component, public juce::DragAndDropContainer
    {
        explicit Panel (DataModule* data) : snapshots (data)
        {
            addAndMakeVisible (snapshots);
            setSize (300, 300);
        }
        void resized() override { snapshots.setBounds (getLocalBounds()); }
        GlobalSnapshotTree snapshots;
    } panel (rig.data.get());

    auto* verseSnapshot = rig.data->getGlobalSnapshotList()->createSnapshotWithDialog ("Verse look");
    ASSERT_NE (verseSnapshot, nullptr);

    ui::TestWindow shown (rig.component, nullptr, { 20, 100 });
    ui::TestWindow panelShown (panel, nullptr, { 640, 100 });
    rig.row (rig.intro).setOpen (false);

    juce::TreeViewItem* snapshotRow = nullptr;
    ASSERT_TRUE (ui::pumpUntil ([&] {
        snapshotRow = panel.snapshots.findRow (verseSnapshot);
        return snapshotRow != nullptr && snapshotRow->getItemPosition (true).getHeight() > 0;
    }));
    snapshotRow->setSelected (true, true);
    ui::pumpMessages (100);

    ui::dragWithPointer (screenPointOfRow (panel.snapshots, *snapshotRow, 40), rig.gapBefore (rig.chorus), 10);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getNumChildren() == 4; })) << rig.topLevel().joinIntoString (", ");
    auto* holder = rig.list->getChild (1);
    ASSERT_EQ (holder->getNumChildren(), 1);
    auto* cue = dynamic_cast<GlobalSnapshotCue*> (static_cast<CueGroup*> (holder)->getChild (0));
    ASSERT_NE (cue, nullptr);
    EXPECT_EQ ((juce::uint32) cue->getGlobalSnapshotId(), verseSnapshot->getId());
}

