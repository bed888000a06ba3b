#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

// The "Controller Map" tab of a controller map cue: the maps of the
// controller manager, read each time a row paints; a click on a row makes
// that map the cue's. A row selected by keyboard stores nothing, so moving
// through the list cannot change what the cue does. Message thread.
class ControllerMapCueEditor : public CueEditorContentBase,
                               public juce::ListBoxModel
{
public:
    ControllerMapCueEditor (Cue*, DataModule*);
    ~ControllerMapCueEditor() override;

    void refresh() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<juce::ListBox> mapList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapCueEditor)
};
