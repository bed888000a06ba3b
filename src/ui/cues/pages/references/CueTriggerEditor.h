#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

class CueMidiTriggerEditor;
class CueOSCTriggerEditor;

// The "Triggers" tab of a group or list: its MIDI trigger editor and its OSC
// trigger editor side by side. The two edit the cue's triggers themselves;
// the page reads and writes nothing of the cue. Message thread.
class CueTriggerEditor : public CueEditorContentBase
{
public:
    CueTriggerEditor (Cue*, DataModule*);
    ~CueTriggerEditor() override;

    void refresh() override {}
    void paint (juce::Graphics&) override {}

    // Halves of the width, 150 pixels high whatever the page's height; the
    // OSC editor starts where the MIDI one ends, two pixels before it.
    void resized() override;

    CueMidiTriggerEditor& getMidiTriggerEditor() const noexcept { return *midiTriggerEditor; }
    CueOSCTriggerEditor& getOscTriggerEditor() const noexcept { return *oscTriggerEditor; }

private:
    std::unique_ptr<CueMidiTriggerEditor> midiTriggerEditor;
    std::unique_ptr<CueOSCTriggerEditor> oscTriggerEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueTriggerEditor)
};
