#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class DataModule;
class KsController;

// The questions that the controller operations put to the user. By default
// they are the program's dialogs (the name dialog through the project's hook,
// ProjectDialogs::askName); whoever runs the model without a user (tests,
// batch tools) answers them here instead. Message thread.
namespace ControllerDialogs
{
// The name dialog: true on OK, with the typed name written back.
extern std::function<bool (const juce::String& title, const juce::String& label, juce::String& name)> askName;

// Native file choosers for controller files, starting in the user's home
// folder; the one for saving warns before an existing file is overwritten. A
// juce::File() result means the user cancelled.
extern std::function<juce::File (const juce::String& title, const juce::String& pattern)> chooseFileToSave;
extern std::function<juce::File (const juce::String& title, const juce::String& pattern)> chooseFileToOpen;

// The new-controller dialog of a protocol ("MIDI" or "OSC") with an unbound
// settings panel, under the title given. On OK it returns what writes the
// panel's choices into the new controller; on Cancel, and while no dialog is
// installed, an empty function, and nothing is created.
extern std::function<std::function<void (KsController&)> (DataModule& data, const juce::String& title, const juce::String& protocol)> askNewController;
} // namespace ControllerDialogs
