#include "app/topbar/ViewBar.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"

ViewBar::ViewBar (DataModule& data)
    : dataModule (data), statusBarComp (data)
{
    addAndMakeVisible (statusBarComp);

    labelSelected.setFont (juce::Font (19.0f, juce::Font::plain));
    labelSelected.setJustificationType (juce::Justification::centredLeft);
    labelSelected.setEditable (false, true, false);
    labelSelected.setColour (juce::Label::textColourId, juce::Colours::white);
    labelSelected.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    labelSelected.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    labelSelected.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    labelSelected.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    labelSelected.addListener (this);
    labelSelected.setBounds (0, 0, labelWidth, 30);
    addAndMakeVisible (labelSelected);

    addAndMakeVisible (viewModeBar);

    statusBarComp.setDataModule (dataModule);
}

ViewBar::~ViewBar()
{
    unfollow();
    labelSelected.removeListener (this);

    if (auto* selection = dataModule.getProcessorSelection())
        selection->removeChangeListener (this);
}

void ViewBar::unfollow()
{
    if (auto* processor = followedProcessor.get())
        processor->removeProcessorListener (this);

    followedProcessor = nullptr;
}

void ViewBar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* selection = dataModule.getProcessorSelection();

    if (selection == nullptr || source != selection)
        return;

    unfollow();

    if (selection->getNumSelected() == 0)
    {
        labelSelected.setText (juce::translate ("No selection"), juce::dontSendNotification);
        labelSelected.setEditable (false, false, false);
        return;
    }

    // Any selected processor's name follows its renames (a chain renamed in
    // its dialog too); only a plug-in's is renamed here.
    auto* selected = selection->getSelectedItem (0);

    if (selected != nullptr)
    {
        followedProcessor = selected;
        selected->addProcessorListener (this);
    }

    labelSelected.setText (selected != nullptr ? selected->getName() : juce::String(), juce::dontSendNotification);
    labelSelected.setEditable (dynamic_cast<PluginContainer*> (selected) != nullptr, false, false);
}

void ViewBar::processorChanged (KsProcessorBase* processor)
{
    if (processor != nullptr && processor == followedProcessor.get())
        labelSelected.setText (processor->getName(), juce::dontSendNotification);
}

void ViewBar::labelTextChanged (juce::Label* label)
{
    if (auto* processor = dynamic_cast<PluginContainer*> (followedProcessor.get()); processor != nullptr && label == &labelSelected)
        processor->setName (labelSelected.getText(), true);
}

void ViewBar::resized()
{
    const auto w = getWidth(), h = getHeight();
    viewModeBar.setBounds (w - viewModeBarWidth, 0, viewModeBarWidth, h);

    // The status bar takes three quarters of what the label and the buttons
    // leave, never less than 400 px, and ends where the buttons begin.
    const auto rest = w - labelWidth - viewModeBarWidth;
    const auto width = juce::jmax (400, rest - rest / 4);
    statusBarComp.setBounds (viewModeBar.getX() - width, 0, width, h);
}

void ViewBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x9c000000), 0.0f, juce::Colour (0x00000000), 15.0f));
    g.fillRect (0, 0, getWidth(), 20);
}
