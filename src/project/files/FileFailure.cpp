#include "project/files/FileFailure.h"

#include "storage/AppSettings.h"
#include "project/ProjectDialogs.h"

namespace FileFailure
{
std::function<void (const juce::String&, const juce::String&)> showAlert = [] (const juce::String& title, const juce::String& message)
{
    // Without a display there is nobody to show it to; the log line stays.
    if (ProjectDialogs::notify != nullptr)
        ProjectDialogs::notify (title, message);
};

void report (const juce::String& title, const juce::String& message)
{
    writeToDebugLog (title + ": " + message);

    if (showAlert != nullptr)
        showAlert (title, message);
}
} // namespace FileFailure
