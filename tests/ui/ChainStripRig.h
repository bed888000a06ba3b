#pragma once

#include "../support/TestEngine.h"
#include "../support/TestPlugins.h"
#include "../support/UiTestHarness.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "ui/toolkit/meters/MeterUpdater.h"

#include <gtest/gtest.h>

#include <functional>

// Chains of the VST3 test plug-ins in a data module whose engine runs on the
// suite's test device at 48 kHz, as the chain strip meets them.
struct ChainStripRig
{
    ChainStripRig()
    {
        auto setup = core().getAudioDeviceSetup();
        setup.sampleRate = 48000.0;
        core().setAudioDeviceSetup (setup, true);
        ui::pumpMessages (50);

        chains().askYesNo = [] (const juce::String&, const juce::String&) { return true; };

        for (auto kind : { testplugins::Kind::gain, testplugins::Kind::latency, testplugins::Kind::sidechain })
            data().getPluginManager()->getKnownPlugins().addType (testplugins::describe (kind));
    }

    virtual ~ChainStripRig()
    {
        if (engine.device != nullptr)
            engine.device->setFreeRunning (false);

        core().suspendProcessing();
    }

    AudioCore& core() { return engine.core(); }
    DataModule& data() { return *engine.data; }
    ChainManager& chains() { return *core().getChainManager(); }
    pluginSelection& selection() { return *data().getProcessorSelection(); }

    std::shared_ptr<ProcessorChain> makeChain (const juce::String& name, int inputs = 2, int outputs = 2)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        auto chain = chains().createChain (name);
        chain->changeBusesLayout (layout);
        return chain;
    }

    PluginContainer* addPlugin (ProcessorChain& chain, testplugins::Kind kind, const juce::String& name = {})
    {
        std::shared_ptr<PluginContainer> plugin;
        data().addPlugin (plugin, testplugins::describe (kind), 0, false, &chain);
        EXPECT_NE (plugin, nullptr);

        if (plugin == nullptr)
            return nullptr;

        if (name.isNotEmpty())
            plugin->setName (name, false);

        chain.insertPlugin (plugin, -1);
        return plugin.get();
    }

    // The hardware inputs through the chain to the hardware outputs, with the
    // device calling back at its own pace.
    void playThrough (ProcessorChain& chain)
    {
        chains().connectChainToNodes (&chain, (int) AudioEngine::hardwareInputNodeId,
                                      (int) AudioEngine::hardwareOutputNodeId, 0, 0);
        core().resumeProcessing();
        engine.device->setFreeRunning (true);
        waitForBlocks (8);
    }

    bool waitForBlocks (int blocks)
    {
        const auto target = engine.device->getNumCallbacks() + blocks;
        return ui::pumpUntil ([&] { return engine.device->getNumCallbacks() >= target; }, 20000);
    }

    MeterUpdater meterUpdater; // before any meter, which registers with it
    TestEngine engine { 1 };
};

// The child (at any depth) of that component name and type, or null.
template <typename T>
T* childNamed (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && child->getName() == name)
            return found;

        if (auto* found = childNamed<T> (*child, name))
            return found;
    }

    return nullptr;
}

// Counts the processor's change notifications.
struct ChangeCounter : ksProcessorListener
{
    void processorChanged (KsProcessorBase*) override { ++changes; }
    int changes = 0;
};

// Presses at a point of the screen, moves the pointer in steps of the given
// offsets, checking between moves, and releases there (with Ctrl held when
// asked).
inline void pressAndMove (juce::Point<int> from, std::initializer_list<juce::Point<int>> path,
                          const std::function<void (int step)>& afterEachStep = {})
{
    ui::runTool ({ "xdotool", "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" });
    ui::pumpMessages (100);
    int step = 0;

    for (auto offset : path)
    {
        const auto p = from + offset;
        ui::runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
        ui::pumpMessages (80);

        if (afterEachStep)
            afterEachStep (step);

        ++step;
    }
}

inline void release (bool withCtrl)
{
    if (withCtrl)
        ui::runTool ({ "xdotool", "keydown", "ctrl" });

    ui::pumpMessages (60);
    ui::runTool ({ "xdotool", "mouseup", "1" });
    ui::pumpMessages (150);

    if (withCtrl)
        ui::runTool ({ "xdotool", "keyup", "ctrl" });

    // The drag image fades out in a window of its own, which must be gone
    // before the display connection closes.
    ui::pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); });
    ui::pumpMessages (100);
}
