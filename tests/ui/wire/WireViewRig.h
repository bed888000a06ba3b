#pragma once

#include "../../support/UiTestHarness.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"
#include "ui/routing/wire/WireView.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"

#include <gtest/gtest.h>

// A rig as the wire view meets it: the test suite's audio device (2 in, 2
// out), chains of the VST3 gain test plug-in and free plug-ins in the graph,
// with a settings store of its own. The view comes in its container, sized
// and optionally shown in a real window.
struct WireViewRig
{
    WireViewRig()
    {
        device = openTestDevice (core(), 2, 2);
        chains().askYesNo = [] (const juce::String&, const juce::String&) { return true; };
        data->createGlobalSnapshotList (nullptr);
    }

    ~WireViewRig()
    {
        window.reset();
        view.reset();
        chains().removeAllChains();
        data->removeAllPlugins();
        core().suspendProcessing();
        core().closeAudioDevice();
    }

    AudioCore& core() { return *data->getAudioCore(); }
    AudioEngine::Router& router() { return *core().getRouter(); }
    ChainManager& chains() { return *core().getChainManager(); }
    GraphView& graph() { return view->getGraphView(); }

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
    std::shared_ptr<PluginContainer> addFreePlugin (testplugins::Kind kind = testplugins::Kind::gain)
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, testplugins::describe (kind), 0, true, nullptr);

        if (plugin != nullptr)
            plugin->suspend (false);

        return plugin;
    }

    WireView& makeView (int width = 1000, int height = 700)
    {
        view = std::make_unique<WireView> (*data);
        view->setLookAndFeel (&look);
        view->setSize (width, height);
        return *view;
    }

    // The view in a real window at the given place on the virtual screen.
    void show (juce::Point<int> topLeft = { 20, 20 })
    {
        window = std::make_unique<ui::TestWindow> (*view, &look, topLeft);
        ui::pumpMessages (100);
    }

    NodeBase& node (int id)
    {
        auto* found = graph().getNodeForId (id);
        EXPECT_NE (found, nullptr) << "node " << id;
        return found != nullptr ? *found : *graph().getNode (0);
    }

    // Where a pin's centre is on the screen.
    static juce::Point<int> pinOnScreen (IOpinComp& pin) { return ui::screenCentreOf (pin); }

    // Lets the router's and the views' change messages through.
    static void settle (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    TestAudioDevice* device = nullptr;
    HalvornLookAndFeel look;
    std::unique_ptr<WireView> view;
    std::unique_ptr<ui::TestWindow> window;
};
