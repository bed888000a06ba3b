#include "CuePagesRig.h"
#include "cues/CommentCue.h"
#include "cues/CueControlCue.h"
#include "ui/cues/pages/references/CueControlCueEditor.h"

namespace
{
// Two lists: "Main" with a comment, the group "Band" holding the control
// cue, and a second comment; "Second" with one comment.
struct ControlRig : CuePagesRig
{
    ControlRig()
    {
        main = manager().addCueList();
        main->setName ("Main");
        second = manager().addCueList();
        second->setName ("Second");
        intro = add<CommentCue> (*main, "Intro");
        band = add<CueGroup> (*main, "Band");
        control = add<CueControlCue> (*band, "Control");
        outro = add<CommentCue> (*main, "Outro");
        add<CommentCue> (*second, "Other");
    }

    CueList* main = nullptr;
    CueList* second = nullptr;
    Cue* intro = nullptr;
    CueGroup* band = nullptr;
    CueControlCue* control = nullptr;
    Cue* outro = nullptr;
};

} // namespace

TEST (CueControlCueEditor, ActionEntriesStoreTheirActionsAndShowTheCueComboOnlyForOneCue)
{
    ControlRig rig;
    rig.control->setExternalCueId (rig.outro->getUid());
    rig.markSaved();
    CueControlCueEditor page (rig.control, rig.data.get());
    auto& command = named<juce::ComboBox> (page, "cmbCommand");
    auto& cueCombo = named<juce::ComboBox> (page, "cmbCue");

    EXPECT_EQ (command.getBounds(), juce::Rectangle<int> (5, 30, 179, 24));
    EXPECT_EQ (named<juce::ComboBox> (page, "cmbList").getBounds(), juce::Rectangle<int> (195, 30, 179, 24));
    EXPECT_EQ (cueCombo.getBounds(), juce::Rectangle<int> (387, 30, 179, 24));
    EXPECT_EQ (command.getSelectedId(), 2) << "a new cue fires the list's next cue";
    EXPECT_FALSE (cueCombo.isVisible());

    const struct
    {
        int itemId;
        const char* text;
        int action;
        bool cueComboShown;
    } rows[] = {
        { 1, "Fire Cue", 1, true },
        { 4, "Arm List", 3, false },
        { 3, "Go To Cue (Set as \"Next\")", 2, true },
        { 2, "Fire Next Cue In List", 0, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (command.getItemText (command.indexOfItemId (row.itemId)), row.text);
        choose (command, row.itemId);
        EXPECT_EQ (rig.control->getControlAction(), row.action);
        EXPECT_EQ (cueCombo.isVisible(), row.cueComboShown);
        EXPECT_EQ (rig.control->getExternalCueId(), rig.outro->getUid()) << "hiding the cue combo keeps the cue";
    }

    EXPECT_TRUE (rig.projectChanged());

    // An action the page does not know leaves the combos as they were.
    rig.control->setControlAction (9);
    ui::pumpMessages (20);
    EXPECT_EQ (command.getSelectedId(), 2);
}

TEST (CueControlCueEditor, TargetsAreListedByNameAndTheCuesOwnChainIsNotOffered)
{
    ControlRig rig;
    rig.control->setControlAction (CueControlCue::fireCue);
    CueControlCueEditor page (rig.control, rig.data.get());
    auto& lists = named<juce::ComboBox> (page, "cmbList");
    auto& cues = named<juce::ComboBox> (page, "cmbCue");

    EXPECT_EQ (entriesOf (lists).joinIntoString ("|"), "Main|Second");
    EXPECT_EQ (lists.getSelectedId(), 0);
    EXPECT_EQ (lists.getTextWhenNothingSelected(), "Select List");
    EXPECT_EQ (cues.getNumItems(), 0);
    EXPECT_EQ (cues.getTextWhenNothingSelected(), "Select Cue");

    // Top-level cues only; the group holding the control cue is disabled.
    choose (lists, 1);
    EXPECT_EQ (rig.control->getExternalListId(), rig.main->getUid());
    EXPECT_EQ (entriesOf (cues).joinIntoString ("|"), "1 - Intro|-2 - Band|3 - Outro");
    choose (cues, 3);
    EXPECT_EQ (rig.control->getExternalCueId(), rig.outro->getUid());

    // Another list keeps the cue id; the cue is found again back in its list.
    choose (lists, 2);
    EXPECT_EQ (rig.control->getExternalCueId(), rig.outro->getUid());
    EXPECT_EQ (entriesOf (cues).joinIntoString ("|"), "1 - Other");
    EXPECT_EQ (cues.getSelectedId(), 0);
    choose (lists, 1);
    EXPECT_EQ (cues.getSelectedId(), 3);

    // A control cue at the top of its target list cannot fire itself: its
    // own entry is disabled as the group's is.
    auto* topLevel = rig.add<CueControlCue> (*rig.main, "Top");
    topLevel->setControlAction (CueControlCue::fireCue);
    topLevel->setExternalListId (rig.main->getUid());
    CueControlCueEditor topPage (topLevel, rig.data.get());
    EXPECT_EQ (entriesOf (named<juce::ComboBox> (topPage, "cmbCue")).joinIntoString ("|"),
               "1 - Intro|2 - Band|3 - Outro|-4 - Top");

    // Targets gone: nothing selected, the ids stay in the cue.
    rig.main->removeCue (rig.outro, true);
    rig.control->sendChangeMessage();
    ui::pumpMessages (20);
    EXPECT_EQ (cues.getSelectedId(), 0);
    choose (lists, 2);
    const auto listId = rig.control->getExternalListId();
    ASSERT_TRUE (rig.manager().removeCueList (1));
    rig.control->sendChangeMessage();
    ui::pumpMessages (20);
    EXPECT_EQ (lists.getSelectedId(), 0);
    EXPECT_EQ (cues.getNumItems(), 0);
    EXPECT_EQ (rig.control->getExternalListId(), listId);
}
