#include "ui/toolkit/windows/WindowsOnTop.h"

namespace WindowsOnTop
{
bool isAnyShown()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible() && window->isAlwaysOnTop()
                                                     && dynamic_cast<juce::TooltipWindow*> (window) == nullptr)
            return true;

    return false;
}

int runModal (juce::DialogWindow::LaunchOptions& options)
{
    const auto onTop = isAnyShown();
    juce::Component::SafePointer<juce::DialogWindow> window (options.launchAsync());

    if (window == nullptr)
        return 0;

    if (onTop)
        window->setAlwaysOnTop (true);

    // The dialog deletes itself when dismissed; until then the program's
    // other windows are blocked by its modal state, while messages run.
    return window->runModalLoop();
}
} // namespace WindowsOnTop
