/*
 * Builds the stop cue's page against a live cue list and checks that the target menu mirrors that
 * list. Choosing an item must write the target's id to the cue and rename the cue, and a missing
 * target or list must leave nothing selected.
 */
#include "AudioCuePagesRig.h"
#include "ui/cues/pages/audio/StopAudioCueEditor.h"

using StopAudioCueEditorTest = AudioCuePagesRig;

TEST_F (StopAudioCueEditorTest, OffersTheListsAudioCuesAndGroupsAndNamesItselfAfterTheChoice)
{
    auto* stop = add<AudioStopCue>();
    StopAudioCueEditor empty (stop, data.get());
    EXPECT_EQ (empty.label.getText(), "Cue Or Group To Stop:");
    EXPECT_EQ (empty.label.getBounds(), juce::Rectangle<int> (3, 2, 150, 24));
    EXPECT_EQ (empty.targetCombo.getBounds(), juce::Rectangle<int> (8, 25, 232, 24));
    EXPECT_EQ (empty.targetCombo.getNumItems(), 0);
    EXPECT_EQ (empty.targetCombo.getTextWhenNoChoicesAvailable(), "(no choices)");

    // The fade cue added below is the one entry that must not be offered.
    add<AudioCue> (nullptr, "Intro");
    auto* group = add<CueGroup> (nullptr, "Act One");
    auto* inner = add<AudioCue> (group, "Rain");
    add<AudioFadeCue> (group);
    auto* twin = add<AudioCue> (nullptr, "Act One"); // a cue named as the group

    StopAudioCueEditor page (stop, data.get());
    juce::StringArray shown;
    for (int i = 0; i < page.targetCombo.getNumItems(); ++i)
        shown.add (page.targetCombo.getItemText (i));
    EXPECT_EQ (shown, juce::StringArray ({ "Intro", "Act One", "Rain", "Act One" })) << "depth first, groups included";

    const struct
    {
        // Positions in the menu, counted from 0: Intro 0, the group 1, Rain 2, the twin 3.
        int index;
        Cue* target;
    } choices[] = { { 1, group }, { 2, inner }, { 3, twin } };

    for (const auto& c : choices)
    {
        page.targetCombo.setSelectedItemIndex (c.index, juce::sendNotificationSync);
        EXPECT_EQ (stop->getTargetCueId(), c.target->getUid());
        EXPECT_EQ (stop->getDisplayName(), "Stop " + c.target->getDisplayName());
        // The group and the twin share a text, so a page that reselected by name would jump from 3
        // back to 1.
        EXPECT_TRUE (ui::pumpUntil ([&] { return page.targetCombo.getSelectedItemIndex() == c.index; }));
    }

    EXPECT_TRUE (projectChanged());

    // A deleted target selects nothing; the cue keeps the id it had.
    list->removeCue (twin, true);
    page.refresh();
    // A combo box reports id 0 when nothing is selected.
    EXPECT_EQ (page.targetCombo.getSelectedId(), 0);
    EXPECT_EQ (page.targetCombo.getNumItems(), 3);

    // Outside any list there is nothing to stop.
    AudioStopCue loose;
    StopAudioCueEditor loosePage (&loose, data.get());
    EXPECT_EQ (loosePage.targetCombo.getNumItems(), 0);
}
