/*
 * Paints the cue pages' ground and dresses labels as captions. The labels stay the caller's: a
 * page only shows them and does not delete them.
 */
#include "ui/cues/pages/CuePageLooks.h"

#include "ui/toolkit/looks/UiColours.h"

void fillCuePageGround (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}

void setUpCuePageLabel (juce::Component& page, juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds,
                        float fontHeight)
{
    // Without notification, so a listener on the label does not take the caption for an edit.
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, UiColours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setBounds (bounds);
    page.addAndMakeVisible (label);
}
