#pragma once

#include <juce_events/juce_events.h>

namespace AudioEngine { class Router; }
class DataModule;

// Owns the project's signal chains and keeps them registered with the router.
class ChainManager : public juce::ChangeListener,
                     public juce::ChangeBroadcaster
{
public:
    ChainManager (AudioEngine::Router&, DataModule&);
    ~ChainManager() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Clears the listen flag of every plug-in of every chain.
    void clearAllListenFlags();

private:
    AudioEngine::Router& router;
    DataModule& dataModule;
};
