/*
 * Opens the program's modal dialogs in two ways from one shared set of launch options. launch
 * hands the content over to the dialog and returns while it is still open; runUntilClosed lends it
 * the caller's content and blocks until it closes. Both pass through setUp, so a setting changed
 * there reaches either kind.
 */
#include "app/commands/DialogLauncher.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/WindowsOnTop.h"

namespace DialogLauncher
{
namespace
{
    void setUp (juce::DialogWindow::LaunchOptions& launch, const Options& options)
    {
        launch.dialogTitle = options.title;
        launch.dialogBackgroundColour = UiColours::dialogBackground;
        launch.componentToCentreAround = options.centreAround;
        launch.escapeKeyTriggersCloseButton = true;
        launch.useNativeTitleBar = options.nativeTitleBar;
        launch.resizable = true;
        launch.useBottomRightCornerResizer = false;
    }
} // namespace

bool isAnyWindowAlwaysOnTop()
{
    return WindowsOnTop::isAnyShown();
}

juce::DialogWindow* launch (const Options& options, std::unique_ptr<juce::Component> content)
{
    if (content == nullptr)
        return nullptr;

    juce::DialogWindow::LaunchOptions launchOptions;
    setUp (launchOptions, options);
    // setOwned takes a raw pointer and deletes it later, so the unique_ptr has to let go here or
    // the content would be deleted twice.
    launchOptions.content.setOwned (content.release());

    // A dialog below a window that stays on top would open out of sight, and
    // its modal state would leave the user nothing to click.
    const auto onTop = isAnyWindowAlwaysOnTop();
    auto* window = launchOptions.launchAsync();

    if (window != nullptr && onTop)
        window->setAlwaysOnTop (true);

    return window;
}

int runUntilClosed (const Options& options, juce::Component& content)
{
    juce::DialogWindow::LaunchOptions launchOptions;
    setUp (launchOptions, options);
    // Only borrowed: the caller's component has to outlive this call.
    launchOptions.content.setNonOwned (&content);
    return WindowsOnTop::runModal (launchOptions);
}
} // namespace DialogLauncher
