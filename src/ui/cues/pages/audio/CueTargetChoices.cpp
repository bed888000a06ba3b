/*
 * Fills a combo box with candidate target cues and turns the selection back into a cue id.
 * collect() writes the same list into the tree and the combo, and chosenId() relies on the two
 * having the same order, so it has to follow a collect() on that combo.
 */
#include "ui/cues/pages/audio/CueTargetChoices.h"

#include "cues/Cue.h"
#include "cues/lists/CueList.h"

void CueTargetChoices::collect (Cue& owner, int typeId, bool includeGroups, juce::ComboBox& combo, juce::int32 targetId)
{
    cues.removeAllChildren (nullptr);

    if (auto* list = owner.getParentCueList())
        list->collectCuesOfType (typeId, includeGroups, cues);

    combo.clear (juce::dontSendNotification);

    for (int i = 0; i < cues.getNumChildren(); ++i)
    {
        const auto candidate = cues.getChild (i);
        // Item ids start at 1 because JUCE keeps 0 for nothing selected.
        combo.addItem (candidate["Name"].toString(), i + 1);

        if ((juce::int32) (int) candidate["Id"] == targetId)
            combo.setSelectedId (i + 1, juce::dontSendNotification);
    }
}

bool CueTargetChoices::chosenId (const juce::ComboBox& combo, juce::int32& id) const
{
    const auto index = combo.getSelectedItemIndex();

    // With nothing selected the index is -1, which fails here and leaves id untouched.
    if (! juce::isPositiveAndBelow (index, cues.getNumChildren()))
        return false;

    id = (juce::int32) (int) cues.getChild (index)["Id"];
    return true;
}

void setUpTargetCombo (juce::ComboBox& combo)
{
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable ("(no choices)");
}

void setUpPageLabel (juce::Label& label)
{
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
}
