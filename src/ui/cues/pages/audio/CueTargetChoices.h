#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;

// The cues of a cue's own list that a page offers as its target, in one combo
// box: collected anew at each refresh, depth first in list order, and told
// apart by position. A cue outside any list offers nothing. Message thread.
struct CueTargetChoices
{
    // Fills the tree ("ChildCue" with "Name" and "Id") and the combo (item id
    // = position + 1), and selects the entry whose id is the target; none
    // when the target is gone. Sends no notification.
    void collect (Cue& owner, int typeId, bool includeGroups, juce::ComboBox&, juce::int32 targetId);

    // The id of the candidate the combo shows, or false when there is none.
    bool chosenId (const juce::ComboBox&, juce::int32& id) const;

    juce::ValueTree cues { "cues" };
};

// A combo box for a page's target: text not editable, left-justified, empty
// when nothing is chosen, "(no choices)" when there is nothing to choose.
void setUpTargetCombo (juce::ComboBox&);

// The page's labels: 15 points, plain "Regular", centred left, not editable.
void setUpPageLabel (juce::Label&);
