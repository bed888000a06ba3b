#pragma once

#include "storage/AppSettings.h"

// Points the program-wide settings store at a fresh file for one test.
class TemporarySettings
{
public:
    TemporarySettings() : store (createSettingsStore())
    {
        store->clear();
        previous = appSettings;
        appSettings = store.get();
    }

    ~TemporarySettings() { appSettings = previous; }

    juce::PropertiesFile& get() { return *store; }

private:
    std::unique_ptr<SettingsStore> store;
    SettingsStore* previous = nullptr;
};
