/*
 * Supplies the default answers to the snapshot questions, as replaceable function objects. Names
 * and confirmations go to ProjectDialogs, while messages and file choosers use JUCE directly.
 */
#include "processors/snapshots/SnapshotDialogs.h"

#include "project/ProjectDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SnapshotDialogs
{
std::function<bool (const juce::String&, const juce::String&, juce::String&)> askName = ProjectDialogs::askNameNow;

std::function<bool (const juce::String&, const juce::String&)> confirm = [] (const juce::String& title, const juce::String& message)
{
    return ProjectDialogs::confirm (title, message);
};

std::function<void (const juce::String&, const juce::String&)> inform = [] (const juce::String& title, const juce::String& message)
{
    // The box returns at once, and where dialogs can't be shown the message is dropped.
    if (ProjectDialogs::canShowDialogs())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, message);
};

std::function<juce::File (const juce::String&, const juce::String&)> chooseFileToSave = [] (const juce::String& title, const juce::String& pattern)
{
    juce::FileChooser chooser (title, {}, pattern, true);
    // This blocks until the user has chosen. Cancel gives an empty juce::File, which the callers
    // compare against to stop.
    return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
};

std::function<juce::File (const juce::String&, const juce::String&)> chooseFileToOpen = [] (const juce::String& title, const juce::String& pattern)
{
    juce::FileChooser chooser (title, {}, pattern, true);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
};
} // namespace SnapshotDialogs
