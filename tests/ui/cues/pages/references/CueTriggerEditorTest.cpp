/*
 * Checks which tabs the cue editor frame builds for a list, a group and a comment cue, and how the
 * trigger page places its two editors. The frame is asked for its tabs first; a second page, built
 * directly on the same cue, is then measured at its default size and again after a resize.
 */
#include "CuePagesRig.h"
#include "cues/CommentCue.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/editor/CueMidiTriggerEditor.h"
#include "ui/cues/editor/CueOSCTriggerEditor.h"
#include "ui/cues/pages/references/CueTriggerEditor.h"

// Only groups and lists have the "Triggers" tab, after "Cue"; on it the MIDI
// and the OSC trigger editors stand side by side, 150 pixels high.
TEST (CueTriggerEditor, GroupsAndListsShowBothTriggerEditorsSideBySide)
{
    CuePagesRig rig;
    auto* list = rig.manager().addCueList();
    auto* group = rig.add<CueGroup> (*list, "Band");

    for (auto* cue : { (Cue*) list, (Cue*) group })
    {
        CueEditorBase frame (cue, rig.data.get());
        ASSERT_EQ (frame.getNumTabs(), 2);
        EXPECT_EQ (frame.getTabNames(), juce::StringArray ({ "Cue", "Triggers" }));
        EXPECT_NE (dynamic_cast<CueTriggerEditor*> (frame.getPage (1)), nullptr);

        auto page = std::make_unique<CueTriggerEditor> (cue, rig.data.get());
        EXPECT_EQ (page->getLocalBounds(), juce::Rectangle<int> (0, 0, 600, 400));
        // Each editor is half the page wide, but the MIDI one starts 2 pixels in: at 600 it covers
        // x 2 to 302 while the OSC one begins at 300. At 800 the split moves to 400.
        EXPECT_EQ (page->getMidiTriggerEditor().getBounds(), juce::Rectangle<int> (2, 4, 300, 150));
        EXPECT_EQ (page->getOscTriggerEditor().getBounds(), juce::Rectangle<int> (300, 4, 300, 150));

        page->setSize (800, 500);
        EXPECT_EQ (page->getMidiTriggerEditor().getBounds(), juce::Rectangle<int> (2, 4, 400, 150));
        EXPECT_EQ (page->getOscTriggerEditor().getBounds(), juce::Rectangle<int> (400, 4, 400, 150));
    }

    auto* comment = rig.add<CommentCue> (*group, "Note");
    CueEditorBase frame (comment, rig.data.get());
    EXPECT_EQ (frame.getTabNames(), juce::StringArray ({ "Comment", "Cue" }));
}
