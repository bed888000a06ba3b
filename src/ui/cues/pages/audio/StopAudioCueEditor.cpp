/*
 * Lets the user pick what an audio stop cue acts on. refresh() fills the combo without notifying,
 * so it does not set off comboBoxChanged(), which looks up the chosen id and stores it in the cue.
 */
#include "ui/cues/pages/audio/StopAudioCueEditor.h"

#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioFadeCue.h"

StopAudioCueEditor::StopAudioCueEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    setUpPageLabel (label);
    label.setBounds (3, 2, 150, 24);
    setUpTargetCombo (targetCombo);
    targetCombo.setBounds (8, 25, 232, 24);
    targetCombo.addListener (this);
    addAndMakeVisible (label);
    addAndMakeVisible (targetCombo);
    setSize (600, 400);
    refresh();
}

StopAudioCueEditor::~StopAudioCueEditor()
{
    targetCombo.removeListener (this);
}

void StopAudioCueEditor::refresh()
{
    if (auto* stop = getCueAs<AudioStopCue>())
        targets.collect (*stop, AudioCue::typeIdValue, true, targetCombo, stop->getTargetCueId());
}

void StopAudioCueEditor::comboBoxChanged (juce::ComboBox*)
{
    auto* stop = getCueAs<AudioStopCue>();
    juce::int32 id = 0;

    // Without a stop cue or a valid selection, the cue and the project stay as they are.
    if (stop == nullptr || ! targets.chosenId (targetCombo, id))
        return;

    stop->setTargetCue (id); // names the cue "Stop <target>" and announces it
    markProjectChanged();
}
