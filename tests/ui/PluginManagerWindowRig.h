#pragma once

#include "storage/AppSettings.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "ui/plugins/PluginManagerComp.h"

#include <gtest/gtest.h>

#include <memory>

// A data model without an audio device, a fresh settings folder and the plug-in
// manager window on its plug-in manager. Its alerts are collected instead of
// shown.
class PluginManagerWindowRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto* name : { PluginListFile::fileName, PluginListFile::refusedFileName, PluginManager::hiddenPluginsFileName })
            getSettingsFolderFile (name).deleteFile();

        model = new DataModule (false);
        window = std::make_unique<PluginManagerComp> (model->getPluginManager());
        window->showAlert = [this] (const juce::String& title, const juce::String& message) { alerts.add (title + ": " + message); };
    }

    void TearDown() override
    {
        endScanner (window.get());
        window.reset();
        model = nullptr;
    }

    // A scanner still running when a test stopped half-way would go on
    // writing its list into the test's folder after the folder is gone.
    static void endScanner (PluginManagerComp* shown)
    {
        if (shown != nullptr && shown->isScannerRunning())
            shown->cancelScan();
    }

    PluginManager& manager() const { return *model->getPluginManager(); }

    // The rows' values of one property, in table order.
    juce::StringArray column (const juce::String& property) const
    {
        juce::StringArray values;

        for (const auto& row : window->getRows())
            values.add (row[juce::Identifier (property)].toString());

        return values;
    }

    // "PluginsX64.xml" holding this known list and failed list.
    static void writeListFile (const juce::KnownPluginList& known, const juce::XmlElement* failed)
    {
        ASSERT_TRUE (PluginListFile::update (PluginListFile::getDefaultFile(), [&] (juce::PropertiesFile& file)
        {
            file.setValue (PluginListFile::knownListKey, known.createXml().get());

            if (failed != nullptr)
                file.setValue (PluginListFile::failedListKey, failed);
        }));
    }

    DataModule::Ptr model;
    std::unique_ptr<PluginManagerComp> window;
    juce::StringArray alerts;
};
