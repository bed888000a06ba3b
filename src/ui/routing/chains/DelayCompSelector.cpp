/*
 * Builds the delay controls, sets them once from the chain and from then on writes each change
 * straight back to it. Nothing here listens to the chain, so a value changed elsewhere while the
 * box is open is not shown. Each callback locks the weak pointer first and holds the result until
 * it returns, so the chain cannot be destroyed halfway through.
 */
#include "ui/routing/chains/DelayCompSelector.h"

#include "processors/chains/ProcessorChain.h"

DelayCompSelector::DelayCompSelector (const std::shared_ptr<ProcessorChain>& shownChain)
    : chain (shownChain)
{
    label.setFont (juce::Font (16.0f, juce::Font::plain));
    label.setEditable (false, false, false);
    addAndMakeVisible (label);

    auto setUpRadio = [this] (juce::ToggleButton& button, const char* name, const char* tooltip)
    {
        button.setComponentID (name);
        button.setName (name);
        button.setTooltip (tooltip);
        // Buttons of one radio group under the same parent exclude each other, so turning one on
        // turns the others off.
        button.setRadioGroupId (radioGroup);
        button.addListener (this);
        addAndMakeVisible (button);
    };

    setUpRadio (noDelayButton, "buttonNoDelay", "Turn off the output delay");
    setUpRadio (timeAlignButton, "buttonTimeAlign",
                "Time align this chain to other chains with the same group number");
    setUpRadio (manualDelayButton, "buttonManualDelay", "Select to use a custom delay time in milliseconds");

    auto setUpSlider = [this] (juce::Slider& slider, double maximum, double step, const char* tooltip)
    {
        slider.setTooltip (tooltip);
        // The range has to be in place before the chain's values are set further down, because a
        // slider clips a value to its range.
        slider.setRange (0.0, maximum, step);
        slider.setSliderStyle (juce::Slider::IncDecButtons);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 20);
        slider.addListener (this);
        addAndMakeVisible (slider);
    };

    setUpSlider (groupSlider, 100.0, 1.0,
                 "Set the group number that you would like to time align to. All chains with the same group "
                 "number will be aligned to be in time with the one with the longest latency");
    setUpSlider (delaySlider, 1000.0, 0.1, "Set a custom delay in milliseconds");

    refreshButton.setName ("buttonRefresh");
    refreshButton.setTooltip ("If the plugins change their delay without telling Kestrum, You can manually ask "
                              "for the new delay settings with this button");
    refreshButton.addListener (this);
    addAndMakeVisible (refreshButton);

    if (shownChain != nullptr)
    {
        // Off is the starting choice, so any mode other than automatic or manual is shown as no
        // delay.
        auto* modeButton = &noDelayButton;

        if (shownChain->getDelayMode() == ProcessorChain::delayAutomatic)
            modeButton = &timeAlignButton;
        else if (shownChain->getDelayMode() == ProcessorChain::delayManual)
            modeButton = &manualDelayButton;

        // The listeners are already attached; with a notification, merely opening the box would
        // write these values back to the chain. A manual delay of 1500 ms would show as 1000 while
        // the chain keeps 1500 until the slider is moved.
        modeButton->setToggleState (true, juce::dontSendNotification);
        groupSlider.setValue (shownChain->getAdcGroup(), juce::dontSendNotification);
        delaySlider.setValue (shownChain->getManualDelayMs(), juce::dontSendNotification);
    }
    else
    {
        noDelayButton.setToggleState (true, juce::dontSendNotification);
    }

    setSize (155, 175);
}

DelayCompSelector::~DelayCompSelector() = default;

void DelayCompSelector::buttonClicked (juce::Button* button)
{
    const auto shown = chain.lock();

    if (shown == nullptr)
        return;

    // A radio button is clicked also when it is turned off by another one of
    // its group: only the one that is now on sets the mode.
    if (button == &timeAlignButton && button->getToggleState())
        shown->setDelayMode (ProcessorChain::delayAutomatic);
    else if (button == &noDelayButton && button->getToggleState())
        shown->setDelayMode (ProcessorChain::delayOff);
    else if (button == &manualDelayButton && button->getToggleState())
        shown->setDelayMode (ProcessorChain::delayManual);
    else if (button == &refreshButton)
        shown->updateLatency();
}

void DelayCompSelector::sliderValueChanged (juce::Slider* slider)
{
    const auto shown = chain.lock();

    if (shown == nullptr)
        return;

    // Sliders work whichever radio button is on: they pass on their value, and only the buttons
    // call setDelayMode.
    if (slider == &groupSlider)
        shown->setAdcGroup (juce::roundToInt (slider->getValue()));
    else if (slider == &delaySlider)
        shown->setManualDelayMs ((float) slider->getValue());
}

void DelayCompSelector::resized()
{
    // Fixed places for the 155 by 175 size set in the constructor: rows 24 px apart from y 22,
    // each slider indented under the radio button it belongs to, and the refresh button ending at
    // 172.
    label.setBounds (0, 0, getWidth(), 24);
    noDelayButton.setBounds (0, 22, 150, 24);
    timeAlignButton.setBounds (0, 46, 152, 24);
    groupSlider.setBounds (24, 70, 104, 24);
    manualDelayButton.setBounds (0, 94, 150, 24);
    delaySlider.setBounds (24, 118, 104, 24);
    refreshButton.setBounds (0, 149, 150, 23);
}
