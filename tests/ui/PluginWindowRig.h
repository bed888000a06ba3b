#pragma once

#include "ChainStripRig.h"
#include "ui/plugins/PluginHeaderComponent.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

// A window manager on a data module of the VST3 test plug-ins, set up the way
// the main component sets it up: one view set (id 1) recalled, installed in
// the data module and told of processors coming and going. With a display
// the plug-in windows are owned by a real window standing in for the main one.
struct PluginWindowRig : ChainStripRig
{
    PluginWindowRig()
    {
        if (ui::hasDisplay())
        {
            ownerContent.setSize (300, 120);
            ownerWindow = std::make_unique<ui::TestWindow> (ownerContent, nullptr, juce::Point<int> { 20, 700 });
        }

        manager = std::make_unique<PluginWindowManager> (data(), &ownerContent);
        manager->addViewSet (false);
        manager->recallViewSet (0);
        manager->getViewSet (0)->setId (1);
        data().setPluginWindows (manager.get());
        data().addProcessorAddRemoveListener (manager.get());
    }

    ~PluginWindowRig() override
    {
        data().removeProcessorAddRemoveListener (manager.get());
        data().setPluginWindows (nullptr);
        manager->hideAllPluginWindows();
        manager.reset();
        ui::pumpMessages (50);
    }

    // A free plug-in in the graph, named.
    PluginContainer* addFreePlugin (const juce::String& name, testplugins::Kind kind = testplugins::Kind::gain)
    {
        std::shared_ptr<PluginContainer> plugin;
        data().addPlugin (plugin, testplugins::describe (kind), 0, true, nullptr);
        EXPECT_NE (plugin, nullptr);

        if (plugin != nullptr)
            plugin->setName (name, false);

        return plugin.get();
    }

    juce::Component ownerContent;
    std::unique_ptr<ui::TestWindow> ownerWindow;
    std::unique_ptr<PluginWindowManager> manager;
};

// The action messages a broadcaster sent, in order, once they have arrived.
struct ActionLog : juce::ActionListener
{
    explicit ActionLog (juce::ActionBroadcaster& b) : broadcaster (b) { broadcaster.addActionListener (this); }
    ~ActionLog() override { broadcaster.removeActionListener (this); }

    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    juce::StringArray arrived()
    {
        ui::pumpMessages (30);
        auto result = messages;
        messages.clear();
        return result;
    }

    juce::ActionBroadcaster& broadcaster;
    juce::StringArray messages;
};
