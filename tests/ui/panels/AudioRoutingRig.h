#pragma once

#include "engine/AudioCore.h"
#include "engine/graph/PatchContainer.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "support/JackServer.h"
#include "support/TemporarySettings.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/meters/MeterUpdater.h"

#include <gtest/gtest.h>

// A data module whose engine runs on a private JACK server (dummy backend,
// two inputs and two outputs), with the VST3 test plug-ins known and a plug-in
// window manager set up as the main component sets it up, for the audio
// routing panel and its parts.
struct AudioRoutingRig
{
    AudioRoutingRig()
    {
        if (! jack.isRunning())
            return;

        const auto state = JackServer::makeAudioSettings();
        deviceError = core().restoreDeviceState (state.get());
        ui::pumpMessages (50);

        for (auto kind : { testplugins::Kind::gain, testplugins::Kind::sidechain })
            data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (kind));

        manager = std::make_unique<PluginWindowManager> (*data, &ownerContent);
        manager->addViewSet (false);
        manager->recallViewSet (0);
        manager->getViewSet (0)->setId (1);
        data->setPluginWindows (manager.get());
        data->addProcessorAddRemoveListener (manager.get());
        core().getChainManager()->askYesNo = [] (const juce::String&, const juce::String&) { return true; };
    }

    ~AudioRoutingRig()
    {
        juce::ModifierKeys::currentModifiers = {};
        juce::PopupMenu::dismissAllActiveMenus();

        if (manager != nullptr)
        {
            data->removeProcessorAddRemoveListener (manager.get());
            data->setPluginWindows (nullptr);
            manager->hideAllPluginWindows();
            manager.reset();
        }

        core().closeAudioDevice();
        ui::pumpMessages (30);
    }

    // Skips the test when no JACK server could start here.
    bool ready() const { return jack.isRunning() && deviceError.isEmpty() && core().getCurrentAudioDevice() != nullptr; }

    AudioCore& core() const { return *data->getAudioCore(); }
    AudioEngine::Router& router() const { return *core().getRouter(); }
    std::uint32_t nodeOf (KsProcessorBase* p) const { return (std::uint32_t) p->getProcessorId(); }

    // A plug-in outside chains, placed in the graph as a user adds it, its
    // inputs fed from nothing but what a test connects.
    PluginContainer* addFreePlugin (testplugins::Kind kind, const juce::String& name)
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addNewPlugin (plugin, testplugins::describe (kind), true, nullptr);
        EXPECT_NE (plugin, nullptr);

        if (plugin == nullptr)
            return nullptr;

        plugin->setName (name, false);

        for (int c = 0; c < plugin->getTotalNumInputChannels(); ++c)
            router().removeConnectionsTo (nodeOf (plugin.get()), c, false);

        ui::pumpMessages (20);
        return plugin.get();
    }

    std::shared_ptr<ProcessorChain> makeChain (const juce::String& name, int channels)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (channels));
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (channels));
        auto chain = core().getChainManager()->createChain (name);
        chain->changeBusesLayout (layout);
        return chain;
    }

    PluginContainer* addToChain (ProcessorChain& chain, testplugins::Kind kind)
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, testplugins::describe (kind), 0, false, &chain);
        EXPECT_NE (plugin, nullptr);

        if (plugin != nullptr)
            chain.insertPlugin (plugin, -1);

        return plugin.get();
    }

    void select (KsProcessorBase* processor)
    {
        manager->setSelectedProcessor (processor);
        manager->getSelection().dispatchPendingMessages();
    }

    // The item id of a hardware input or output channel in the routing menus.
    int hardwareItem (bool input, int channel) const
    {
        const auto index = router().getNodeIndex (input ? AudioEngine::hardwareInputNodeId : AudioEngine::hardwareOutputNodeId);
        return AudioEngine::Router::makeMenuItemId (index + 1, channel);
    }

    // The item id of another processor's channel in the routing menus.
    int processorItem (KsProcessorBase* p, int channel) const
    {
        return AudioEngine::Router::makeMenuItemId (router().getNodeIndex (nodeOf (p)) + 1, channel);
    }

    JackServer jack;
    TemporarySettings settings;
    MeterUpdater meterUpdater;
    DataModule::Ptr data { new DataModule (false) };
    juce::String deviceError { "no JACK server" };
    juce::Component ownerContent;
    std::unique_ptr<PluginWindowManager> manager;
};

#define AUDIO_ROUTING_RIG(RigType, rig)                         \
    KS_REQUIRE_DISPLAY();                                       \
    RigType rig;                                                \
    if (! rig.ready())                                          \
        KS_MISSING_DEPENDENCY() << "JACK: " << rig.jack.getProblem() << " " << rig.deviceError

// Answers the next menu with the item id (0 dismisses it), from inside its
// loop, with the modifier keys held as the user holds them.
inline void answerMenu (int itemId, juce::ModifierKeys held = {})
{
    ui::whenModal ([itemId, held] (juce::Component& menu)
    {
        juce::ModifierKeys::currentModifiers = held;
        menu.exitModalState (itemId);
    });
}

// A left click on the component, as a mouse listener of it receives it.
inline juce::MouseEvent clickOn (juce::Component& target)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (4.0f, 4.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &target, &target, now, at, now, 1, false);
}
