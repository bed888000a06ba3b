/*
 * Wraps the configuration window of one plug-in container in a call-out box that JUCE launches
 * asynchronously, so the call returns while the box is still open.
 */
#include "app/panels/IOConfigurationCallout.h"

#include "processors/plugins/PluginContainer.h"
#include "ui/panels/IOConfigurationWindow.h"

juce::CallOutBox* showIOConfigurationCallout (PluginContainer* container)
{
    if (container == nullptr)
        return nullptr;

    const auto mouse = juce::Desktop::getMousePosition();
    return &juce::CallOutBox::launchAsynchronously (std::make_unique<IOConfigurationWindow> (*container),
                                                    { mouse.x, mouse.y, 20, 20 }, nullptr);
}
