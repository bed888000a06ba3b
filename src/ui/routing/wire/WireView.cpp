#include "ui/routing/wire/WireView.h"

#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/routing/wire/WireColours.h"

namespace
{
std::unique_ptr<IconButton> makeZoomButton (const char* name, const char* icon, juce::CommandID command)
{
    auto button = std::make_unique<IconButton> (name, juce::String());
    button->setImages (Icons::get (icon), nullptr, nullptr);
    button->setSize (24, 24);
    // Green on the view's own dark ground: a lighter button would swallow it.
    button->setColour (IconButton::backgroundColourId, WireColours::background);

    // The command's description becomes the tooltip.
    if (commandManager != nullptr)
        button->setCommandToTrigger (commandManager, command, true);

    return button;
}
} // namespace

WireView::WireView (DataModule& data) : dataModule (data)
{
    setOpaque (true);
    addAndMakeVisible (viewport);

    container = std::make_unique<juce::Component> ("Container");
    graphView = std::make_unique<GraphView> (dataModule, *dataModule.getAudioCore()->getRouter());
    container->addAndMakeVisible (*graphView);
    container->setSize (graphView->getBoundsInParent().getWidth(), graphView->getBoundsInParent().getHeight());
    viewport.setViewedComponent (container.get(), false);

    zoomInButton = makeZoomButton ("Zoom In Button", "ZoomPlus", AppCommands::zoomInWireView);
    zoomOutButton = makeZoomButton ("Zoom Out Button", "ZoomMinus", AppCommands::zoomOutWireView);
    addAndMakeVisible (*zoomInButton);
    addAndMakeVisible (*zoomOutButton);
}

WireView::~WireView()
{
    zoomOutButton.reset();
    zoomInButton.reset();
    graphView.reset();
    viewport.setViewedComponent (nullptr, false);
    container.reset();
}

void WireView::resized()
{
    zoomInButton->setBounds (getWidth() - 48, 0, 24, 24);
    zoomOutButton->setBounds (getWidth() - 24, 0, 24, 24);
    viewport.setBounds (0, 24, getWidth(), getHeight() - 24);
}

void WireView::paint (juce::Graphics& g)
{
    g.fillAll (WireColours::background);
}
