#pragma once

#include "LastFirstListenerList.h"
#include "ProcessorAddRemoveListener.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace AudioEngine { class Router; }
class DataModule;
class ProcessorChain;

// Owns the project's signal chains and keeps them registered with the router.
// Message thread only.
class ChainManager : public juce::ChangeListener,
                     public juce::ChangeBroadcaster
{
public:
    ChainManager (AudioEngine::Router&, DataModule&);
    ~ChainManager() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    int getNumChains() const noexcept { return (int) chains.size(); }
    ProcessorChain* getChain (int index) const noexcept;
    std::shared_ptr<ProcessorChain> getChainPointer (int index) const;
    ProcessorChain* getChainById (int processorId) const noexcept;

    // Creates an empty chain under a new processor id and adds it to the
    // router as a node.
    std::shared_ptr<ProcessorChain> createChain (const juce::String& name);

    // Clears the listen flag of every plug-in of every chain.
    void clearAllListenFlags();

    // Told about chains coming and going; null and duplicates are ignored.
    void addProcessorAddRemoveListener (ProcessorAddRemoveListener* l) { listeners.add (l); }
    void removeProcessorAddRemoveListener (ProcessorAddRemoveListener* l) { listeners.remove (l); }

    // Aligns the chains of one delay-compensation group: every chain of the
    // group in automatic mode is delayed up to the group's largest plug-in
    // latency.
    void recomputeAdcGroup (int group);

private:
    AudioEngine::Router& router;
    DataModule& dataModule;
    std::vector<std::shared_ptr<ProcessorChain>> chains; // creation order
    LastFirstListenerList<ProcessorAddRemoveListener> listeners;
};
