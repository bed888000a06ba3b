#pragma once

#include "processors/chains/ProcessorChain.h"
#include "ui/routing/chains/MultipleChainsSelector.h"
#include "ui/toolkit/buttons/OkCancelButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ColourPalettePicker;
class DataModule;

// The content of the modal "Chain Settings" window, which the chain manager
// opens to edit one chain or to add new ones. It edits the manager's record in
// place (name, colour, bus layout, side-chain and aux buses, whether mute acts
// on the input); in add mode the multiple chains selector below adds the count,
// first channels and time-align group, copied in on OK. It never touches a
// chain or the router: after OK the chain manager applies the record, after
// Cancel or Escape it ignores it.
//
// Message thread only; the chooser's menu items act later on the message
// thread while the dialog is still open.
class ChainSettingsComp : public juce::Component,
                          public juce::ChangeListener,
                          public juce::TextEditor::Listener,
                          public juce::ComboBox::Listener,
                          public juce::Button::Listener,
                          public juce::Slider::Listener
{
public:
    // The data module goes to the multiple chains selector (none when editing).
    ChainSettingsComp (ChainSettingsValues&, DataModule*, bool addMode);
    ~ChainSettingsComp() override;

    // Shows the component in the modal "Chain Settings" window and returns its
    // result: 1 for OK, 0 for Cancel or Escape.
    static int showModal (ChainSettingsValues&, DataModule*, bool addMode);

    // Fills the main input or output combo with the layouts of 1 to 35
    // channels, grouped by kind, and selects the working layout's main bus.
    void fillLayoutCombo (bool isInput);

    // Makes the set the main bus of that side (creating the bus when there is
    // none); with "Link" on, the input's choice goes to the output as well.
    // The set is taken by value: refilling the combo frees the menu item
    // whose action passed it.
    void chooseMainInputLayout (juce::AudioChannelSet);
    void chooseMainOutputLayout (juce::AudioChannelSet);

    MultipleChainsSelector& getMultipleChainsSelector() noexcept { return multiChainSelector; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

private:
    void setSideBus (bool isInput, int numChannels);
    void storeLayout();
    void showColourPicker();

    ChainSettingsValues& values;
    juce::AudioProcessor::BusesLayout layout; // the working copy

    juce::Label labelName, labelColor, labelCfg, lblMainBus, lblInputs, lblOutputs, lblSideChain, lblAuxOuts;
    juce::TextEditor nameEditor;
    juce::Component colorArea;
    juce::ComboBox comboMainInput, comboMainOutput;
    juce::ToggleButton mainBusLink;
    juce::Slider sideChainSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Slider auxSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::ToggleButton preMuteBtn;
    MultipleChainsSelector multiChainSelector;
    OkCancelButtons okCancelButtons;
    juce::Path backgroundPath;
    juce::Component::SafePointer<ColourPalettePicker> openPicker; // owned by its call-out box

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSettingsComp)
};
