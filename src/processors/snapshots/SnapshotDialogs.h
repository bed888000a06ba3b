#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The questions that the snapshot operations put to the user. By default they
// go to the project's hooks (ProjectDialogs); whoever runs the model without a
// user (tests, batch tools) answers them here instead. Message thread.
namespace SnapshotDialogs
{
// The name dialog (ProjectDialogs::askName): true on OK, with the typed name
// written back.
extern std::function<bool (const juce::String& title, const juce::String& label, juce::String& name)> askName;

// An OK/Cancel box with the question icon: true on OK.
extern std::function<bool (const juce::String& title, const juce::String& message)> confirm;

// A message box without icon that nothing waits for.
extern std::function<void (const juce::String& title, const juce::String& message)> inform;

// Native file choosers with a file pattern such as "*.snp2"; the one for
// saving warns before an existing file is overwritten. A file that does not
// exist as a path (juce::File()) means the user cancelled.
extern std::function<juce::File (const juce::String& title, const juce::String& pattern)> chooseFileToSave;
extern std::function<juce::File (const juce::String& title, const juce::String& pattern)> chooseFileToOpen;
} // namespace SnapshotDialogs
