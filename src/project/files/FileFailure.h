#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// One way to tell the user that a file could not be written or read: a line
// in the debug log and an alert. Saving a snapshot or a chain must never fail
// silently on stage, where the user would only find out at the next show.
namespace FileFailure
{
// Shows the alert. By default an asynchronous warning box (nothing waits for
// it, so it is safe to call from a timer or a cue action); whoever runs the
// model without a user (tests, batch tools) observes the failures here
// instead. Message thread.
extern std::function<void (const juce::String& title, const juce::String& message)> showAlert;

// Writes "title: message" to the debug log and calls showAlert.
void report (const juce::String& title, const juce::String& message);
} // namespace FileFailure
