#pragma once

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TemporarySettings.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

// A model without an audio device whose plug-in manager knows the project's
// VST3 gain plug-in ("Gain" and its auxiliary parameters, state = parameter
// values), with stereo chains to put it in.
struct SnapshotRig
{
    SnapshotRig()
    {
        gainType = testplugins::describe (testplugins::Kind::gain);
        data->getPluginManager()->getKnownPlugins().addType (gainType);
    }

    std::shared_ptr<ProcessorChain> makeChain (const juce::String& name)
    {
        auto chain = data->getAudioCore()->getChainManager()->createChain (name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        chain->changeBusesLayout (layout);
        chain->prepareToPlay (48000.0, 512);
        return chain;
    }

    // A gain plug-in, appended to the chain when one is given.
    std::shared_ptr<PluginContainer> addGain (ProcessorChain* chain, float gainValue = 0.5f)
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, gainType, 0, false, chain);

        if (plugin == nullptr)
        {
            ADD_FAILURE() << "the gain plug-in could not be created";
            return plugin;
        }

        if (chain != nullptr)
            chain->insertPlugin (plugin, -1);

        parameter (*plugin, 0)->setValue (gainValue);
        return plugin;
    }

    static juce::AudioProcessorParameter* parameter (PluginContainer& plugin, int index)
    {
        return plugin.getPluginParameters()[index];
    }

    static juce::Array<float> parameterValues (PluginContainer& plugin)
    {
        juce::Array<float> values;

        for (auto* p : plugin.getPluginParameters())
            values.add (p->getValue());

        return values;
    }

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    juce::PluginDescription gainType;
};
