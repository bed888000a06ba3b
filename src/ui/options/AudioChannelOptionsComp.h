#pragma once

#include "ui/options/AudioChannelSelectionList.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AudioCore;

// The "Audio Inputs & Outputs" page: the input and output channel tables, with
// buttons that switch channels on and off, add and remove virtual channels,
// keep the user labels as the defaults for new projects, and save or load the
// whole channel setup as a file. Every change is made in the audio core at
// once. Message thread.
class AudioChannelOptionsComp : public juce::Component,
                                public juce::Button::Listener
{
public:
    explicit AudioChannelOptionsComp (AudioCore* audioCore);
    ~AudioChannelOptionsComp() override;

    AudioChannelSelectionList& getInputList() noexcept { return *inputPatchList; }
    AudioChannelSelectionList& getOutputList() noexcept { return *OutputPatchList; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::TextButton& addButton (std::unique_ptr<juce::TextButton>&, const juce::String& id, const juce::String& text,
                                 const juce::String& tooltip, juce::Rectangle<int> bounds);
    juce::Label& addLabel (std::unique_ptr<juce::Label>&, const juce::String& id, const juce::String& text, float fontHeight,
                           juce::Colour colour, juce::Rectangle<int> bounds);
    void updateTables();

    AudioCore* audioCore;

    std::unique_ptr<juce::TextButton> btnEnableAllInputs;
    std::unique_ptr<AudioChannelSelectionList> inputPatchList;
    std::unique_ptr<AudioChannelSelectionList> OutputPatchList;
    std::unique_ptr<juce::Label> audioInputsLabel, audioOutputsLabel, warningLabel;
    std::unique_ptr<juce::TextButton> RestoreDefaultButton, SaveDefaultButton;
    std::unique_ptr<juce::Label> defaultLabel;
    std::unique_ptr<juce::TextButton> btnEnableSelected, btnDisableSelected;
    std::unique_ptr<juce::TextButton> btnEnableAllOutputs, btnEnableSelectedOutputs, btnDisableSelectedOutputs;
    std::unique_ptr<juce::TextButton> saveChannelsButton, loadChannelsButton;
    std::unique_ptr<juce::Label> ActiveChannels;
    std::unique_ptr<juce::TextButton> btnAddVirtualOut, btnRemoveVirtualOut, btnAddVirtualInput, btnClearVirtualIn, btnRemoveVirtualIn,
        btnClearVirtualOut;

    JUCE_DECLARE_NON_COPYABLE (AudioChannelOptionsComp)
};
