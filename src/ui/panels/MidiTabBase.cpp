/*
 * Common frame of the MIDI tabs: it holds the edited properties, builds the power button and
 * title, and sizes the section. Setting a processor or properties ends in the derived tab's
 * refresh, which calls showSection to open or collapse it. Power clicks go to the derived tab's
 * buttonClicked.
 */
#include "ui/panels/MidiTabBase.h"

#include "processors/midi/MidiProperties.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

MidiTabBase::MidiTabBase (const juce::String& powerName, const juce::String& powerTooltip, const juce::String& titleName,
                          const juce::String& titleText)
    : powerButton (powerName, powerTooltip)
{
    powerButton.setImages (Icons::get ("power"), nullptr, nullptr);
    powerButton.setColour (IconButton::backgroundOnColourId, UiColours::toggleOn);
    powerButton.addListener (this);
    addAndMakeVisible (powerButton);

    setUpLabel (titleLabel, titleName, titleText, 15.0f, juce::Colour (0xffffffff));
    addAndMakeVisible (titleLabel);

    // Placed once here, as the resized methods of the tabs leave these two alone.
    powerButton.setBounds (4, 1, 25, 25);
    titleLabel.setBounds (28, 1, 150, 25);
    setSize (233, expandedHeight);
}

MidiTabBase::~MidiTabBase() = default;

void MidiTabBase::setMidiProperties (KsProcessorBase::MidiProperties* properties)
{
    // Stored first, since refresh reads it; null is passed on too and lets the tab collapse.
    midiProperties = properties;
    refresh();
}

void MidiTabBase::setProcessor (KsProcessorBase* processor)
{
    // Goes through the virtual setter, so the key-zone tab can stop a learn first.
    setMidiProperties (processor != nullptr ? &processor->getMidiProperties() : nullptr);
}

void MidiTabBase::showSection (bool enabled)
{
    setSize (getWidth(), enabled ? expandedHeight : collapsedHeight);
    // Silent, or showing the state could pass for a click.
    powerButton.setToggleState (enabled, juce::dontSendNotification);
}

void MidiTabBase::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff6e7078));
    // Covers y 28 to 30, the last rows of a collapsed tab, so the line shows in both states.
    g.fillRect (4, 28, getWidth() - 4, 2);
}

void MidiTabBase::setUpLabel (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight,
                              juce::Colour textColour)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, textColour);
    label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}
