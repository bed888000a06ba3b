#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// The "Default Audio & Midi Patch" page: where every plug-in newly added to a
// project takes its audio from and sends it to (the first hardware channel of
// each), and which MIDI input feeds it. Each choice is a line of text; a
// press on it opens a menu of the possible choices, and the one chosen is
// stored in the program settings at once ("defaultInputPatchCh",
// "defaultOutputPatchCh", "defaultMidiPatchCh"; -1 for none). Plug-ins
// already in the project keep their routing. The first output also places a
// new project's audio cues, which play on the device's first two outputs
// while none was ever chosen; the line under the output says where they go.
// Message thread.
class DefaultPatchOptions : public juce::Component
{
public:
    explicit DefaultPatchOptions (DataModule* dataModule);
    ~DefaultPatchOptions() override;

    // Shows the three stored choices again.
    void refreshLabels();

    // The menus behind the three value texts, and what their results store:
    // a channel's index or a device id, -1 for "Not Connected", nothing for
    // 0 (dismissed).
    juce::PopupMenu createInputMenu() const;
    juce::PopupMenu createOutputMenu() const;
    juce::PopupMenu createMidiMenu() const;
    void handleInputMenuResult (int result);
    void handleOutputMenuResult (int result);
    void handleMidiMenuResult (int result);

    juce::Label& getInputValue() noexcept { return selectedAudioInputLabel; }
    juce::Label& getOutputValue() noexcept { return selectedAudioOutputLabel; }
    juce::Label& getMidiValue() noexcept { return selectedMidiInputLabel; }
    juce::Label& getAudioCueNote() noexcept { return audioCueNoteLabel; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    DataModule* dataModule;

    juce::Label labelAudioInputPatch { "labelAudioInputPatch", "Default First Audio Input" };
    juce::Label labelAudioOutputPatch { "labelAudioOutputPatch", "Default First Audio Output" };
    juce::Label selectedAudioInputLabel { "selectedAudioInputLabel", "Not Connected" };
    juce::Label selectedAudioOutputLabel { "selectedAudioOutputLabel", "Not Connected" };
    juce::Label audioCueNoteLabel { "audioCueNoteLabel", {} };
    juce::Label labelDefaultMidiInput { "labelDefaultMidiInput", "Default MIDI Input" };
    juce::Label selectedMidiInputLabel { "selectedMidiInputLabel", "Not Connected" };
    juce::Label descriptionLabel { "descriptionLabel", "The Audio & Midi Patch that will be applied to new plugins added to a project" };

    JUCE_DECLARE_NON_COPYABLE (DefaultPatchOptions)
};
