#include "ui/routing/chains/ChainAreaComp.h"

#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

ChainAreaComp::ChainAreaComp (DataModule& data)
    : dataModule (data)
{
    addInsertButton();
}

ChainAreaComp::~ChainAreaComp()
{
    // The boxes stop listening to their plug-ins before the chain goes.
    boxes.clear();
    insertButtons.clear();
}

void ChainAreaComp::addInsertButton()
{
    // Named after the number of boxes when it was made: the names stay while
    // the buttons move up as boxes before them go.
    auto* button = insertButtons.add (new IconButton ("add" + juce::String (boxes.size()),
                                                      "Click to add a new plugin here"));
    button->setImages (Icons::get ("add"), nullptr, nullptr);
    button->noBackground = true;
    // Not drawn; it tells the button what lies behind it (the dark chains
    // view), so that its icon takes the ink that reads there.
    button->setColour (IconButton::backgroundColourId, UiColours::windowBackground);
    button->setSize (insertButtonSize, insertButtonSize);
    button->setOpaque (false);
    button->addListener (this);
    addAndMakeVisible (button);
}

void ChainAreaComp::updateContent()
{
    const auto count = chain != nullptr ? chain->getNumPlugins() : 0;

    if (boxes.size() != count)
    {
        while (boxes.size() > count)
        {
            boxes.remove (0);
            insertButtons.remove (0);
        }

        while (boxes.size() < count)
        {
            addAndMakeVisible (boxes.add (new ChainPlugBox (*dataModule.getProcessorSelection())));
            addInsertButton();
        }

        setBounds (getX(), getY(), firstBoxX + boxPitch * boxes.size(), getHeight());
    }

    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setPlugin (chain->getPlugin (i));

    resized();
}

void ChainAreaComp::buttonClicked (juce::Button* button)
{
    auto* insertButton = dynamic_cast<IconButton*> (button);

    if (insertButton == nullptr || chain == nullptr)
        return;

    // Held for the chooser's modal loop, in which the chain may be removed.
    const auto shown = chain;
    shown->addNewPlugin (insertButtons.indexOf (insertButton), insertButton);
}

void ChainAreaComp::resized()
{
    const auto buttonY = (getHeight() - insertButtonSize) / 2;

    if (auto* first = insertButtons.getFirst())
        first->setTopLeftPosition (2, buttonY);

    for (int i = 0; i < boxes.size(); ++i)
    {
        const auto x = firstBoxX + boxPitch * i;
        boxes[i]->setBounds (x, 0, boxWidth, getHeight());

        if (auto* after = insertButtons[i + 1])
            after->setTopLeftPosition (x + boxWidth + 2, buttonY);
    }
}
