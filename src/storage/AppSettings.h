#pragma once

#include "storage/SettingsStore.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

// The program-wide settings store and debug log. Both are created by the
// application shell and may be absent (before start-up, after shut-down, and in
// tests that run the model alone): every reader falls back to its default and
// every log line is then dropped. A write of the store that fails is told
// through SettingsWrites::onOutcome.
extern SettingsStore* appSettings;
extern juce::FileLogger* debugLogger;

// A file below the settings folder ("halvorn/Kestrum 2/" in the user's
// configuration folder: $XDG_CONFIG_HOME when absolute, else ~/.config); its
// parent folder is created when missing.
juce::File getSettingsFolderFile (const juce::String& relativePath);

// Opens "settings.xml" with the store's options (XML, 3 s save delay,
// case-sensitive keys, no inter-process lock).
std::unique_ptr<SettingsStore> createSettingsStore();

void writeToDebugLog (const juce::String& message);

namespace settings
{
juce::String getString (juce::StringRef key, const juce::String& defaultValue);
int getInt (juce::StringRef key, int defaultValue);
bool getBool (juce::StringRef key, bool defaultValue);
void setValue (juce::StringRef key, const juce::var& value);

// Tells its listeners, on the message thread, that a value of a store made by
// createSettingsStore has changed. It outlives every store, so a listener
// needs to know neither which store is current nor whether it still exists.
juce::ChangeBroadcaster& getChangeBroadcaster();
} // namespace settings
