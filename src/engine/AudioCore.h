#pragma once

#include "GraphProcessor.h"
#include "ProcessingGraph.h"
#include "Router.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class DataModule;
class MidiHandler;
class ChainManager;
class ListenProcessor;
class AudioCueEngine;
class KsProcessorBase;

// The root of the engine: the program's audio device manager, and the owner of
// everything the audio path needs (graph processor, processing graph, router,
// MIDI handler, chain manager, listen bus, audio-cue engine).
//
// Every operation runs on the message thread. The audio thread only reads the
// graph processor's `muted` flag and, under the graph's callback lock, the
// graph's suspended flag: the two stop flags, both set until the first
// resumeProcessing.
class AudioCore : public juce::AudioDeviceManager,
                  public juce::ChangeListener
{
public:
    explicit AudioCore (DataModule&);
    ~AudioCore() override;

    GraphProcessor* getGraphProcessor() const noexcept { return graphProcessor.get(); }
    AudioEngine::ProcessingGraph* getProcessingGraph() const noexcept { return processingGraph.get(); }
    AudioEngine::Router* getRouter() const noexcept { return router.get(); }
    MidiHandler* getMidiHandler() const noexcept { return midiHandler.get(); }
    ChainManager* getChainManager() const noexcept { return chainManager.get(); }
    ListenProcessor* getListenProcessor() const noexcept { return listenProcessor.get(); }
    AudioCueEngine* getAudioCueEngine() const noexcept { return audioCueEngine.get(); }

    bool hasNode (int nodeId) const;
    juce::String getNodeName (int nodeId) const;

    double getCurrentSampleRate();
    int getCurrentBufferSize();
    bool setBufferSize (int samples);
    double getCpuUsage() const;

    void setOfflineMode (bool shouldBeOffline) noexcept { offlineMode = shouldBeOffline; }
    bool isOfflineMode() const noexcept { return offlineMode; }

    // The engine's stop flags.
    void suspendProcessing();
    void stopProcessing();
    void resumeProcessing();

    void setNumberOfThreads (int n);
    int getNumberOfThreads() const;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Makes `processor` the one listening processor (or none, with false).
    void setListenProcessor (KsProcessorBase* processor, bool listen);

    // Transport
    void setPlaying (bool shouldPlay);
    bool isPlaying() const;
    void rewind();
    void tapTempo();

    // Channel model
    int getNumActiveInputChannels (bool includeVirtual);
    int getNumActiveOutputChannels (bool includeVirtual);
    const juce::StringArray& getActiveInputNames() const noexcept { return activeInputNames; }
    const juce::StringArray& getActiveOutputNames() const noexcept { return activeOutputNames; }
    void updateActiveChannelNames();

    // Device state: opens the device described by a saved "DEVICESETUP"
    // element (or the default device without one) and returns the error text.
    juce::String restoreDeviceState (const juce::XmlElement* savedState);
    std::unique_ptr<juce::XmlElement> saveDeviceState();

private:
    std::unique_ptr<GraphProcessor> graphProcessor;
    std::unique_ptr<AudioEngine::ProcessingGraph> processingGraph;
    std::unique_ptr<AudioEngine::Router> router;
    std::unique_ptr<MidiHandler> midiHandler;
    std::unique_ptr<ChainManager> chainManager;
    std::shared_ptr<ListenProcessor> listenProcessor;
    std::shared_ptr<AudioCueEngine> audioCueEngine;
    juce::StringArray inputLabels, activeInputNames, outputLabels, activeOutputNames;
    bool offlineMode = false;
    juce::ValueTree storedDeviceProperties;
    int numOutputs = 0, numInputs = 0;
    int numVirtualInputs = 0, numVirtualOutputs = 0;

    DataModule& dataModule;

    JUCE_DECLARE_NON_COPYABLE (AudioCore)
};
