#include "project/files/FileFailure.h"

#include "app/AppSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace FileFailure
{
std::function<void (const juce::String&, const juce::String&)> showAlert = [] (const juce::String& title, const juce::String& message)
{
    // Without a message loop there is nobody to show it to; the log line stays.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
};

void report (const juce::String& title, const juce::String& message)
{
    writeToDebugLog (title + ": " + message);

    if (showAlert != nullptr)
        showAlert (title, message);
}
} // namespace FileFailure
