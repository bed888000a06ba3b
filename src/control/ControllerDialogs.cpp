/*
 * Gives the replaceable dialog hooks their default answers.
 */
#include "control/ControllerDialogs.h"

#include "project/ProjectDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ControllerDialogs
{
// Callers may set a hook to an empty function, so ControllerManager tests it before the call.
std::function<bool (const juce::String&, const juce::String&, juce::String&)> askName = ProjectDialogs::askNameNow;

std::function<juce::File (const juce::String&, const juce::String&)> chooseFileToSave = [] (const juce::String& title, const juce::String& pattern)
{
    juce::FileChooser chooser (title, juce::File::getSpecialLocation (juce::File::userHomeDirectory), pattern, true);
    // Blocks until the chooser closes. The true asks for the overwrite warning.
    return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
};

std::function<juce::File (const juce::String&, const juce::String&)> chooseFileToOpen = [] (const juce::String& title, const juce::String& pattern)
{
    juce::FileChooser chooser (title, juce::File::getSpecialLocation (juce::File::userHomeDirectory), pattern, true);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
};

// Starts out empty. Calling an empty std::function throws, so addControllerWithDialog tests it
// first and returns null.
std::function<std::function<void (KsController&)> (DataModule&, const juce::String&, const juce::String&)> askNewController;
} // namespace ControllerDialogs
