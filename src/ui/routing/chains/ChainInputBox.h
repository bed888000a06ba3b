#pragma once

#include "ui/routing/chains/ChainUiCompBase.h"
#include "ui/routing/chains/StateButtonTooltips.h"
#include "ui/toolkit/PassMouseLabel.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/meters/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ChainManager;
class ColourPalettePicker;
class pluginSelection;

// The left end of a chain row: the chain's name and colour, its processing
// state buttons, its output delay and its input and output meters. It shows
// the chain's state as the chain reports it and turns each click into one
// model operation; a button's toggle state moves only when the chain tells
// of the change. A right-click on the colour bar picks a new chain colour;
// the delay button opens the delay selector. Message thread only.
class ChainInputBox : public juce::Component,
                      public juce::ChangeListener,
                      public ChainUiCompBase,
                      public juce::Button::Listener,
                      public juce::Label::Listener
{
public:
    // The selection is the program-wide one; the header frames a selected chain.
    ChainInputBox (ChainManager&, pluginSelection&);
    ~ChainInputBox() override;

    static constexpr int buttonSize = 24;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void processorStateChanged (KsProcessorBase*) override;
    void processorDetached (std::shared_ptr<ProcessorChain> oldChain) override;
    void updateContent() override;
    void updateState() override;

    juce::Rectangle<float> getColourBar() const noexcept { return colourBar; }

    // The channel-format mark: "M" for a mono first input bus, "St" for
    // stereo, otherwise its channel count ("0" without an input bus).
    static juce::String getChannelMark (const ProcessorChain&);

private:
    void addButton (IconButton&, juce::Point<int> position, const char* normalIcon, const char* onIcon,
                    juce::Colour onColour);
    void refreshListenButton();

    LevelMeter inputMeter { true };
    LevelMeter outputMeter { false };
    ChainManager& chainManager;
    pluginSelection& selection;
    juce::Rectangle<float> colourBar;
    PassMouseLabel nameLabel { "chainNameLabel", "Chain Name" };
    IconButton powerButton { "powerButton", StateButtonTooltips::power };
    IconButton bypassButton { "bypassButton", StateButtonTooltips::bypass };
    IconButton audioMuteButton { "audioMuteButton", StateButtonTooltips::audioMute };
    IconButton midiMuteButton { "midiMuteButton", StateButtonTooltips::midiMute };
    IconButton optionsButton { "optionsButton", StateButtonTooltips::options };
    IconButton delayButton { "delayButton", "Enable / Disable delay on this chain's output" };
    juce::Label delayLabel { "labelDelay", "00 ms" };
    IconButton isolateButton { "isolateButton", {} };
    IconButton listenButton { "ListenButton", "Listen/SOLO \n Function can be set in program options:Listen to "
                                              "this chain on the Listen bus, or Solo in place (muting others)" };

    // The colour picker while its call-out is open; the call-out owns it.
    juce::Component::SafePointer<ColourPalettePicker> openPicker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainInputBox)
};
