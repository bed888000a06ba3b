#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

// The "Control Cues" tab of a cue control cue: what it does (fire a cue, GO
// the list, set the list's next cue, arm the list), on which list and which
// of its top-level cues. Lists and cues are stored by uid, so the choice
// survives moving them. Message thread.
class CueControlCueEditor : public CueEditorContentBase,
                            public juce::ComboBox::Listener
{
public:
    CueControlCueEditor (Cue*, DataModule*);
    ~CueControlCueEditor() override;

    void refresh() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void paint (juce::Graphics&) override {}

private:
    void fillListCombo();
    void fillCueCombo();

    std::unique_ptr<juce::ComboBox> cmbCommand;
    std::unique_ptr<juce::Label> lblCommand;
    std::unique_ptr<juce::ComboBox> cmbList;
    std::unique_ptr<juce::Label> lblList;
    std::unique_ptr<juce::ComboBox> cmbCue;
    std::unique_ptr<juce::Label> lblCue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueControlCueEditor)
};
