#include "ui/dock/iconViewFloater.h"

iconViewFloater::iconViewFloater (const juce::String& t) : title (t)
{
    // Also the name of its window.
    setName (t);
    setOpaque (true);
}

iconViewFloater::~iconViewFloater()
{
    // The content belongs to its panel, which takes it back or deletes it.
    if (content != nullptr && content->getParentComponent() == this)
        removeChildComponent (content);
}

void iconViewFloater::setContent (juce::Component* newContent)
{
    if (content != nullptr && content != newContent && content->getParentComponent() == this)
        removeChildComponent (content);

    content = newContent;

    if (content != nullptr)
        addAndMakeVisible (content);

    resized();
}

void iconViewFloater::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3e3e3e));

    // A title bar like a docked panel's.
    g.setColour (juce::Colour (0xff323232));
    g.fillRect (0, 0, getWidth(), contentTop);
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colours::white);
    g.setFont (16.0f);
    g.drawText (title, 8, 0, getWidth() - 16, contentTop, juce::Justification::centredLeft, true);
}

void iconViewFloater::resized()
{
    if (content != nullptr)
        content->setBounds (0, contentTop, getWidth(), getHeight() - contentTop);
}
