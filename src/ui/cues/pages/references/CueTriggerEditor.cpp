/*
 * Places a MIDI and an OSC trigger editor next to each other and hands both the same cue and data
 * module.
 */
#include "ui/cues/pages/references/CueTriggerEditor.h"

#include "ui/cues/editor/CueMidiTriggerEditor.h"
#include "ui/cues/editor/CueOSCTriggerEditor.h"

CueTriggerEditor::CueTriggerEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    midiTriggerEditor = std::make_unique<CueMidiTriggerEditor> (data, editedCue);
    addAndMakeVisible (*midiTriggerEditor);
    oscTriggerEditor = std::make_unique<CueOSCTriggerEditor> (data, editedCue);
    addAndMakeVisible (*oscTriggerEditor);
    // Both editors must exist by now, because setSize calls resized, which dereferences them.
    setSize (600, 400);
}

CueTriggerEditor::~CueTriggerEditor()
{
    midiTriggerEditor = nullptr;
    oscTriggerEditor = nullptr;
}

void CueTriggerEditor::resized()
{
    const auto half = juce::roundToInt (getWidth() * 0.5);
    midiTriggerEditor->setBounds (2, 4, half, 150);
    oscTriggerEditor->setBounds (half, 4, half, 150);
}
