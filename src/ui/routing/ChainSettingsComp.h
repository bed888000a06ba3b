#pragma once

#include "processors/chains/ProcessorChain.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// The chain settings dialog's content: name, channel layout, "mute affects
// input" and delay compensation of a chain; in add mode also how many chains
// to add and which hardware channels feed them and they feed. On OK it writes
// the edited values back into the record and ends the modal state with 1;
// Cancel ends it with 0 and leaves the record alone.
//
// Message thread only.
class ChainSettingsComp : public juce::Component
{
public:
    // The data module, when given, names the hardware channels to choose from.
    ChainSettingsComp (ChainSettingsValues&, DataModule*, bool addMode);
    ~ChainSettingsComp() override;

    // Shows the component in a modal "Chain Settings" window and returns its
    // modal result (1 for OK).
    static int showModal (ChainSettingsValues&, DataModule*, bool addMode);

    // Writes what the controls show into the record.
    void writeValues();

    void resized() override;

private:
    void addRow (const juce::String& labelText, juce::Component&);
    void close (int result);

    ChainSettingsValues& values;
    const bool addMode;

    juce::TextEditor nameEditor;
    juce::ComboBox inputChannels, outputChannels;
    juce::ToggleButton muteAffectsInput { "Mute affects input" };
    juce::ComboBox delayMode;
    juce::Slider adcGroup { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Slider manualDelay { juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft };
    juce::Slider numberOfChains { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::ComboBox firstInput, firstOutput;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };
    juce::OwnedArray<juce::Label> labels;
    juce::Array<juce::Component*> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSettingsComp)
};
