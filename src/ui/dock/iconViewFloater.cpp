#include "ui/dock/iconViewFloater.h"

iconViewFloater::iconViewFloater (const juce::String& t) : title (t)
{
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
}

void iconViewFloater::resized()
{
    if (content != nullptr)
        content->setBounds (0, contentTop, getWidth(), getHeight() - contentTop);
}
