#pragma once

#include "ui/cues/CueSelectionListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class DataModule;

// The area below the cue tree that edits the selected cue. For now it keeps
// which cue that is (the first one selected) and paints the panels' ground;
// the cue's editor pages are built on it later. Message thread.
class CueEditorArea : public juce::Component,
                      public CueSelectionListener
{
public:
    explicit CueEditorArea (DataModule*);
    ~CueEditorArea() override;

    void cueSelectionChanged (juce::Array<Cue*> selectedCues) override;

    // The cue being edited, or null.
    Cue* getEditedCue() const;

    void paint (juce::Graphics&) override;

private:
    DataModule* dataModule;
    juce::WeakReference<Cue> editedCue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditorArea)
};
