#pragma once

#include "../../support/UiTestHarness.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"
#include "ui/routing/patchgrid/PatchGridView.h"

#include <gtest/gtest.h>

// A rig as the patch grid meets it: the test suite's audio device (2 in, 2
// out unless asked otherwise), chains of the VST3 gain test plug-in and free
// plug-ins in the graph, with a settings store of its own.
struct PatchGridRig
{
    explicit PatchGridRig (int numInputs = 2, int numOutputs = 2)
    {
        device = openTestDevice (core(), numInputs, numOutputs);
        chains().askYesNo = [] (const juce::String&, const juce::String&) { return true; };
        data->createGlobalSnapshotList (nullptr);
    }

    ~PatchGridRig()
    {
        view.reset();
        chains().removeAllChains();
        data->removeAllPlugins();
        core().suspendProcessing();
        core().closeAudioDevice();
    }

    AudioCore& core() { return *data->getAudioCore(); }
    AudioEngine::Router& router() { return *core().getRouter(); }
    ChainManager& chains() { return *core().getChainManager(); }

    // A stereo chain of gain plug-ins.
    std::shared_ptr<ProcessorChain> addChain (const juce::String& name, int numPlugins = 1)
    {
        auto chain = chains().createChain (name);
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        chain->changeBusesLayout (stereo);

        for (int i = 0; i < numPlugins; ++i)
        {
            std::shared_ptr<PluginContainer> plugin;
            data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());

            if (plugin != nullptr)
                chain->insertPlugin (plugin, -1);
        }

        return chain;
    }

    // A plug-in in the graph outside any chain, processing.
    std::shared_ptr<PluginContainer> addFreePlugin (const juce::PluginDescription& type)
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, type, 0, true, nullptr);

        if (plugin != nullptr)
            plugin->suspend (false);

        return plugin;
    }

    static juce::PluginDescription balanceType()
    {
        juce::LV2PluginFormat lv2;
        juce::OwnedArray<juce::PluginDescription> types;
        lv2.findAllTypesForFile (types, "http://gareus.org/oss/lv2/balance");
        return types.isEmpty() ? juce::PluginDescription() : *types[0];
    }

    PatchGridView& makeView (int width = 900, int height = 700)
    {
        view = std::make_unique<PatchGridView> (*data);
        view->setSize (width, height);
        return *view;
    }

    // Lets the router's and the areas' change messages through.
    static void settle (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    TestAudioDevice* device = nullptr;
    std::unique_ptr<PatchGridView> view;
};
