/*
 * Edits the input and output gain of the selected processor and shows its audio connections below.
 * Each gain has a knob and a read-out in decibels: dragging or typing ends in sliderValueChanged,
 * which writes to the processor, while showGainTargets brings the processor's values back to the
 * knobs. showProcessor also decides whose connections appear and which controls are visible. The
 * gain always belongs to the held processor, even where the connections shown are those of its
 * chain.
 */
#include "ui/panels/edPluginAudioRouting.h"

#include "app/main/AppServices.h"
#include "app/panels/IOConfigurationCallout.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "resources/Icons.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/TypedNumber.h"
#include "ui/toolkit/looks/UiColours.h"

#include <cmath>

juce::String gainToDecibelText (float gain)
{
    if (gain <= 0.0f)
        return "-oodB";

    return juce::String (20.0 * std::log10 ((double) gain), 2) + "dB";
}

// Multiplying by 0.05 is dividing by 20: 6 gives about 1.995 and -6 about 0.501. At -100 and below
// the gain is exactly 0, which a power of ten would never reach. The result has no upper limit
// here; the knob's range sets it.
float decibelTextToGain (const juce::String& text)
{
    const auto decibels = (float) TypedNumber::read (text.trim());
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

namespace
{
    void setUpKnob (juce::Slider& knob, juce::Colour fill)
    {
        // The range has to come before the skew, which is worked out from it. With 1.0 in the
        // middle of 0 to 4 the value grows with the square of the travel: half way gives 4 x 0.25
        // = 1.0, three quarters 4 x 0.5625 = 2.25. The interval of 0 leaves the knob without
        // steps.
        knob.setRange (0.0, 4.0, 0.0);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Unity gain in the middle of the travel; 4.0 is +12 dB.
        knob.setSkewFactorFromMidPoint (1.0);
        knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
        knob.setDoubleClickReturnValue (true, 1.0);
        knob.setValue (1.0, juce::dontSendNotification);
    }

    void setUpCaption (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (12.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }

    void setUpReadOut (juce::Label& label, juce::Colour editorBackground, juce::Colour editorHighlight)
    {
        label.setText ("0.0 db", juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        // A double click opens the editor, and losing the focus keeps the typed text instead of
        // discarding it.
        label.setEditable (false, true, false);
        label.setWantsKeyboardFocus (true);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label.setColour (juce::TextEditor::backgroundColourId, editorBackground);
        label.setColour (juce::TextEditor::highlightColourId, editorHighlight);
    }
} // namespace

edPluginAudioRouting::edPluginAudioRouting (PluginWindowManager* manager, DataModule* data)
    : PluginEditorBase (manager, data), patch (*data)
{
    showAnyProcessor = true;

    setUpKnob (inputGainSlider, UiColours::input);
    setUpKnob (outputGainSlider, UiColours::output);
    setUpCaption (labelInputGain, "Input");
    // One line only: a second, empty one would push the caption up out of
    // its 13 px.
    setUpCaption (labelOutputGain, "Output");
    setUpReadOut (labelInputGainValue, juce::Colour (0xffe8e8e8), juce::Colour (0x4011a8ee));
    setUpReadOut (labelOutputGainValue, juce::Colour (0xffe4e4e4), juce::Colour (0x4011c2ee));

    for (auto* knob : { &inputGainSlider, &outputGainSlider })
        knob->addListener (this);

    for (auto* readOut : { &labelInputGainValue, &labelOutputGainValue })
        readOut->addListener (this);

    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (15);
    // The false keeps ownership here: patch is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&patch, false);

    busConfigButton.setImages (Icons::get ("IOConfig"), nullptr, nullptr);
    // Dark enough behind the blue drawing for it to stand out.
    busConfigButton.setColour (IconButton::backgroundColourId, UiColours::itemBackground);
    busConfigButton.addListener (this);
    // Added hidden; showProcessor reveals it for a plug-in outside any chain.
    addChildComponent (busConfigButton);

    for (auto* child : std::initializer_list<juce::Component*> { &inputGainSlider, &outputGainSlider, &labelInputGain,
                                                                  &labelOutputGain, &labelInputGainValue,
                                                                  &labelOutputGainValue, &viewport })
        addAndMakeVisible (child);

    inputGainSlider.setBounds (6, 11, 34, 34);
    outputGainSlider.setBounds (99, 11, 34, 34);
    labelInputGain.setBounds (40, 12, 70, 13);
    labelOutputGain.setBounds (132, 12, 70, 13);
    labelInputGainValue.setBounds (40, 24, 70, 17);
    labelOutputGainValue.setBounds (132, 24, 70, 17);

    patch.setProcessor (nullptr, nullptr);

    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());

    setSize (233, 250);
    setEnabled (false);
}

edPluginAudioRouting::~edPluginAudioRouting()
{
    viewport.setViewedComponent (nullptr, false);
}

void edPluginAudioRouting::showGainTargets()
{
    if (processor == nullptr)
        return;

    // The change messages arrive later, and sliderValueChanged then writes the knob's value at
    // that moment to the processor held at that moment. If the write is announced through
    // processorChanged, the knob already stands at the value and sends nothing more, so the
    // exchange ends.
    inputGainSlider.setValue (processor->getInputGain(), juce::sendNotificationAsync);
    outputGainSlider.setValue (processor->getOutputGain(), juce::sendNotificationAsync);
    showReadOuts();
}

void edPluginAudioRouting::showReadOuts()
{
    // A knob that already stands at the value sends no change: the read-outs
    // are set here as well, not only by sliderValueChanged.
    labelInputGainValue.setText (gainToDecibelText ((float) inputGainSlider.getValue()), juce::dontSendNotification);
    labelOutputGainValue.setText (gainToDecibelText ((float) outputGainSlider.getValue()), juce::dontSendNotification);
}

void edPluginAudioRouting::showProcessor()
{
    setEnabled (true);

    if (processor == nullptr)
        return;

    showGainTargets();

    // A plug-in in a chain has no connections of its own: the chain's are
    // shown, and its buses are the chain's business.
    KsProcessorBase* patched = processor;
    auto freePlugin = false;

    if (plugin != nullptr)
    {
        if (plugin->isInsideChain())
        {
            if (auto* chain = plugin->getOwnerChain())
                patched = chain;
        }
        else
        {
            freePlugin = true;
        }
    }

    busConfigButton.setVisible (freePlugin);
    patch.setProcessor (patched, nullptr);

    // Pins are asked of the processor whose connections are shown, so for a plug-in in a chain the
    // chain decides which knobs appear.
    const auto inputs = patched->hasAudioInputPins();
    const auto outputs = patched->hasAudioOutputPins();

    for (auto* child : std::initializer_list<juce::Component*> { &inputGainSlider, &labelInputGain, &labelInputGainValue })
        child->setVisible (inputs);

    for (auto* child : std::initializer_list<juce::Component*> { &outputGainSlider, &labelOutputGain, &labelOutputGainValue })
        child->setVisible (outputs);

    // The new rows can bring or remove the scroll bar, which changes the width left for them.
    resized();
}

void edPluginAudioRouting::clearProcessor()
{
    // Unity is the resting position. When the messages arrive with no processor held,
    // sliderValueChanged writes to the read-outs alone.
    inputGainSlider.setValue (1.0, juce::sendNotificationAsync);
    outputGainSlider.setValue (1.0, juce::sendNotificationAsync);
    showReadOuts();
    busConfigButton.setVisible (false);
    patch.setProcessor (nullptr, nullptr);
    setEnabled (false);
}

void edPluginAudioRouting::processorChanged (KsProcessorBase*)
{
    // Brings back the gains without rebuilding the connection rows; a change of inputs or outputs
    // takes the full path through processorIOChanged.
    showGainTargets();
}

void edPluginAudioRouting::processorIOChanged (KsProcessorBase*)
{
    if (processor != nullptr)
        showProcessor();
}

void edPluginAudioRouting::sliderValueChanged (juce::Slider* knob)
{
    const auto input = knob == &inputGainSlider;
    const auto gain = (float) knob->getValue();

    if (processor != nullptr)
    {
        if (input)
            processor->setInputGain (gain, true);
        else
            processor->setOutputGain (gain, true);
    }

    getGainReadOut (input).setText (gainToDecibelText (gain), juce::dontSendNotification);
}

void edPluginAudioRouting::labelTextChanged (juce::Label* readOut)
{
    const auto input = readOut == &labelInputGainValue;
    auto& knob = getGainKnob (input);
    // Sent synchronously, so the processor has the gain before the read-out is rewritten. An entry
    // read as 20 asks for a gain of 10; the knob stops at 4.0 and the read-out shows 12.04dB.
    knob.setValue (decibelTextToGain (readOut->getText()), juce::sendNotificationSync);

    // Typed text that leaves the knob where it was brings no value change:
    // the read-out still shows the knob, not what was typed.
    readOut->setText (gainToDecibelText ((float) knob.getValue()), juce::dontSendNotification);
}

void edPluginAudioRouting::buttonClicked (juce::Button* button)
{
    // The same condition that makes the button visible, tested again at the click because the
    // plug-in may have changed since.
    if (button != &busConfigButton || plugin == nullptr || plugin->isInsideChain())
        return;

    // The editor would show a plug-in that does not process while its buses change.
    if (windowManager != nullptr)
        windowManager->closePluginWindow (plugin);

    showIOConfigurationCallout (plugin);
}

void edPluginAudioRouting::resized()
{
    const auto w = getWidth();
    // The knobs and labels keep the places given in the constructor, within the top 56 px. At 233
    // by 250 the viewport gets the remaining 194, and the button spans 205 to 228.
    viewport.setBounds (0, 56, w, getHeight() - 56);
    busConfigButton.setBounds (w - 28, 13, 23, 23);
    // Rows beside the scroll bar, not beneath it.
    patch.setSize (viewport.getMaximumVisibleWidth(), patch.getHeight());
}
