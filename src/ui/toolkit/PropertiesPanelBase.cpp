#include "ui/toolkit/PropertiesPanelBase.h"

#include "ui/toolkit/looks/UiColours.h"
#include "app/main/AppServices.h"

PropertiesPanelBase::PropertiesPanelBase (DataModule* data)
    : dataModule (data)
{
    setOpaque (true);

    // A click into the panel takes the focus there, so the command keys reach
    // the key mappings below.
    setWantsKeyboardFocus (true);

    // The key listener list dies with the component, so there is nothing to
    // take back in the destructor.
    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());
}

PropertiesPanelBase::~PropertiesPanelBase() = default;

void PropertiesPanelBase::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}
