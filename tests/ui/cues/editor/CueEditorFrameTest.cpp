#include "CueEditorRig.h"
#include "ui/cues/editor/CueBasicsEditor.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/editor/CueEditorPages.h"

namespace
{
juce::StringArray tabNames (CueEditorArea& area)
{
    auto* editor = area.getEditor();
    return editor != nullptr ? editor->getTabNames() : juce::StringArray();
}

CueEditorPageList standIns (std::initializer_list<const char*> names)
{
    CueEditorPageList pages;
    for (auto* name : names)
        pages.push_back (makeCueEditorPage<StandInPage> (name));
    return pages;
}
} // namespace

// The area edits the first selected cue in a fresh editor at every report,
// and shows only its ground while nothing is selected.
TEST (CueEditorArea, BuildsAFreshEditorForTheFirstSelectedCueAtEveryReport)
{
    CueEditorRig rig;
    auto* first = rig.addGroup();
    auto* second = rig.add (27);
    CueEditorArea area (rig.data.get());
    area.setBounds (0, 0, 600, 300);

    EXPECT_EQ (area.getEditor(), nullptr);
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (area), 300, 150, juce::Colour (0xff3b3b3b)));

    area.cueSelectionChanged ({ second, first });
    juce::Component::SafePointer<CueEditorBase> shown (area.getEditor());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (area.getEditedCue(), second);
    EXPECT_EQ (shown->getBounds(), area.getLocalBounds());
    EXPECT_TRUE (shown->isVisible());
    EXPECT_EQ (&shown->getBasicsPage(), shown->getPage (shown->getNumTabs() - 1));

    // The same cue again: another editor all the same.
    area.cueSelectionChanged ({ second });
    EXPECT_EQ (shown, nullptr);
    ASSERT_NE (area.getEditor(), nullptr);
    EXPECT_EQ (area.getEditedCue(), second);

    area.cueSelectionChanged ({});
    EXPECT_EQ (area.getEditor(), nullptr);
    EXPECT_EQ (area.getNumChildComponents(), 0);
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (area), 300, 150, juce::Colour (0xff3b3b3b)));
}

// Type pages first, then "Cue"; generic cues, groups and types without pages
// show "Cue" only.
TEST (CueEditorBase, ShowsTheTypePagesThenCue)
{
    CueEditorRig rig;
    const ScopedCueEditorPages tempo (22, standIns ({ "Tempo Settings" }));
    CueEditorArea area (rig.data.get());

    const struct
    {
        int typeId;
        juce::StringArray tabs;
    } cases[] = {
        { 22, { "Tempo Settings", "Cue" } },
        { 0, { "Cue" } },
        { 16, { "Cue" } },
        { 27, { "Cue" } },
    };

    for (auto& c : cases)
    {
        area.cueSelectionChanged ({ rig.add (c.typeId) });
        EXPECT_EQ (tabNames (area), c.tabs) << c.typeId;
        ASSERT_NE (area.getEditor(), nullptr);
        EXPECT_EQ (area.getEditor()->getTabBackgroundColour (0), juce::Colour (0xff3b3b3b));
    }

    // The list itself, selected as a cue, is a group too.
    area.cueSelectionChanged ({ rig.list });
    EXPECT_EQ (tabNames (area), juce::StringArray ("Cue"));
}

// The tab is kept by its position, not by its name: from a third tab to a
// type with two the first is shown, and from a second tab the second.
TEST (CueEditorArea, KeepsTheTabByPosition)
{
    CueEditorRig rig;
    const ScopedCueEditorPages snapshot (17, standIns ({ "Plugin Snapshot Settings", "Snapshot Filter" }));
    const ScopedCueEditorPages tempo (22, standIns ({ "Tempo Settings" }));
    auto* snapshotCue = rig.add (17);
    auto* tempoCue = rig.add (22);
    CueEditorArea area (rig.data.get());
    area.setBounds (0, 0, 600, 300);

    area.cueSelectionChanged ({ snapshotCue });
    EXPECT_EQ (area.getEditor()->getCurrentTabIndex(), 0);
    area.getEditor()->setCurrentTabIndex (2);
    EXPECT_EQ (area.getEditor()->getCurrentTabName(), "Cue");

    area.cueSelectionChanged ({ tempoCue });
    EXPECT_EQ (area.getEditor()->getCurrentTabIndex(), 0);
    EXPECT_EQ (area.getEditor()->getCurrentTabName(), "Tempo Settings");

    area.getEditor()->setCurrentTabIndex (1);
    area.cueSelectionChanged ({ snapshotCue });
    EXPECT_EQ (area.getEditor()->getCurrentTabName(), "Snapshot Filter");
    EXPECT_TRUE (area.getEditor()->getCurrentContentComponent()->isVisible());

    area.cueSelectionChanged ({ snapshotCue });
    EXPECT_EQ (area.getEditor()->getCurrentTabIndex(), 1);
}

// A cue deleted while its editor shows (a project closed): the pages let go of
// it and the next selection builds over the old editor without touching it.
TEST (CueEditorArea, OutlivesTheCueItEdits)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    CueEditorArea area (rig.data.get());
    area.cueSelectionChanged ({ group });
    auto& basics = area.getEditor()->getBasicsPage();

    rig.list->removeCue (group, true);
    EXPECT_EQ (area.getEditedCue(), nullptr);
    basics.refresh();
    basics.editName.setText ("gone", true);
    ui::pumpMessages (20);

    area.cueSelectionChanged ({ rig.add (27) });
    EXPECT_EQ (tabNames (area), juce::StringArray ("Cue"));
}

// Clicking another cue rebuilds the editor before the time field's focus loss
// arrives: what was typed is stored all the same, and only what was typed.
TEST (CueEditorArea, StoresATimeTypedBeforeAnotherCueIsSelected)
{
    CueEditorRig rig;
    auto* first = rig.add (20);
    auto* second = rig.add (20);
    first->setPostWait (1505); // shown cut to hundredths
    CueEditorArea area (rig.data.get());
    area.cueSelectionChanged ({ first });

    auto& basics = area.getEditor()->getBasicsPage();
    basics.editPreWait.setText ("2.5", false);
    basics.editFadeTime.setText ("1", false);
    area.cueSelectionChanged ({ second });

    EXPECT_EQ (first->getPreWait(), 2500);
    EXPECT_EQ (first->getFadeTime(), 1000);
    EXPECT_EQ (first->getPostWait(), 1505);
    EXPECT_EQ (second->getPreWait(), 0);
}
