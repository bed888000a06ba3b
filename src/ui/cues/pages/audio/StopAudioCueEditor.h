#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/audio/CueTargetChoices.h"

// The "Stop Audio Cue" page: the audio cue, or the group whose audio cues,
// the cue stops, chosen among those of its own list. Message thread.
class StopAudioCueEditor : public CueEditorContentBase,
                           public juce::ComboBox::Listener
{
public:
    StopAudioCueEditor (Cue*, DataModule*);
    ~StopAudioCueEditor() override;

    void refresh() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void paint (juce::Graphics&) override {}

    juce::Label label { "label", "Cue Or Group To Stop:" };
    juce::ComboBox targetCombo { "targetCombo" };

private:
    CueTargetChoices targets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StopAudioCueEditor)
};
