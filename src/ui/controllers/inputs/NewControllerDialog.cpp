/*
 * Runs a settings panel in a modal window and turns the answer into a function that sets up a
 * controller made afterwards. ask picks the panel by protocol, runNewControllerDialog returns the
 * modal result, and 1 yields a lambda around the panel. Callers have to test the returned function
 * first, because calling an empty std::function throws.
 */
#include "ui/controllers/inputs/NewControllerDialog.h"

#include "control/osc/OSCcontroller.h"
#include "ui/controllers/inputs/MidiControllerSettings.h"
#include "ui/controllers/inputs/OSCcontrollerSettings.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/WindowsOnTop.h"

#include <memory>

namespace
{
// The panel's own OK and Cancel end the dialog with 1 or 0.
int runNewControllerDialog (juce::Component& panel, const juce::String& title)
{
    juce::DialogWindow::LaunchOptions options;
    // Non-owned, because a shared_ptr in ask owns the panel; a window that deleted it as well
    // would destroy it twice.
    options.content.setNonOwned (&panel);
    options.dialogTitle = title;
    options.dialogBackgroundColour = UiColours::dialogBackground;
    options.componentToCentreAround = juce::TopLevelWindow::getActiveTopLevelWindow();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    return WindowsOnTop::runModal (options);
}
} // namespace

namespace NewControllerDialog
{
std::function<void (KsController&)> ask (DataModule& data, const juce::String& title, const juce::String& protocol)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return {};

    // The panel outlives the dialog: the new controller reads it once made.
    if (protocol == "MIDI")
    {
        auto panel = std::make_shared<MidiControllerSettings> (data, false);

        if (runNewControllerDialog (*panel, title) != 1)
            return {};

        // The captured shared_ptr keeps the panel and its fields alive until the last copy of the
        // function is gone.
        return [panel] (KsController& controller) { panel->applyToController (controller); };
    }

    if (protocol == "OSC")
    {
        auto panel = std::make_shared<OSCcontrollerSettings> (data, false);

        if (runNewControllerDialog (*panel, title) != 1)
            return {};

        // A controller of another class becomes null in the cast, and applyToController then
        // returns without writing.
        return [panel] (KsController& controller) { panel->applyToController (dynamic_cast<OSCcontroller*> (&controller)); };
    }

    return {};
}
} // namespace NewControllerDialog
