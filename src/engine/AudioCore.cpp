#include "AudioCore.h"
#include "AudioHardwareProcessor.h"
#include "ListenProcessor.h"
#include "MidiHandler.h"
#include "../cues/AudioCueEngine.h"
#include "../processors/ChainManager.h"
#include "../processors/KsProcessorBase.h"

namespace
{
    constexpr double defaultSampleRate = 48000.0;
    constexpr int defaultBufferSize = 512;

    void resizeLabels (juce::StringArray& labels, int size)
    {
        size = juce::jmax (0, size);

        while (labels.size() > size)
            labels.remove (labels.size() - 1);

        while (labels.size() < size)
            labels.add ({});
    }
}

AudioCore::AudioCore (DataModule& data)
    : dataModule (data)
{
    graphProcessor = std::make_unique<GraphProcessor>();
    addAudioCallback (graphProcessor.get());

    router = std::make_unique<AudioEngine::Router> (this);
    processingGraph = std::make_unique<AudioEngine::ProcessingGraph> (router.get());
    processingGraph->setPlayHead (graphProcessor.get());

    // The engine starts silent: no audio flows until the first resume.
    processingGraph->suspendProcessing (true);
    graphProcessor->setMuted (true);

    graphProcessor->setProcessor (processingGraph.get());
    router->addGraphStructureListener (processingGraph.get());

    midiHandler = std::make_unique<MidiHandler> (*router);

    chainManager = std::make_unique<ChainManager> (*router, dataModule);
    router->addChangeListener (chainManager.get());

    audioCueEngine = std::make_shared<AudioCueEngine> (dataModule);

    addChangeListener (this);

    router->addNode (audioCueEngine, AudioEngine::audioCueEngineNodeId);

    listenProcessor = std::make_shared<ListenProcessor> (dataModule);
    router->addNode (listenProcessor, AudioEngine::listenBusNodeId);
}

AudioCore::~AudioCore()
{
    removeChangeListener (this);
    router->removeAllGraphStructureListeners();

    removeAudioCallback (graphProcessor.get());
    graphProcessor->setProcessor (nullptr);

    router->clear();

    storedDeviceProperties = {};
    inputLabels.clear();
    activeInputNames.clear();
    outputLabels.clear();
    activeOutputNames.clear();
    audioCueEngine.reset();
    listenProcessor.reset();

    router->removeChangeListener (chainManager.get());
    chainManager.reset();
    midiHandler.reset();
    router.reset();
    processingGraph.reset();
    graphProcessor.reset();
}

bool AudioCore::hasNode (int nodeId) const
{
    return router->hasNode ((std::uint32_t) nodeId);
}

juce::String AudioCore::getNodeName (int nodeId) const
{
    if (auto processor = router->getProcessorForNodeId ((std::uint32_t) nodeId))
        return processor->getName();

    return "Device Not Found";
}

double AudioCore::getCurrentSampleRate()
{
    if (auto* device = getCurrentAudioDevice())
        return device->getCurrentSampleRate();

    return defaultSampleRate;
}

int AudioCore::getCurrentBufferSize()
{
    if (auto* device = getCurrentAudioDevice())
        return device->getCurrentBufferSizeSamples();

    return defaultBufferSize;
}

bool AudioCore::setBufferSize (int samples)
{
    if (getCurrentAudioDevice() == nullptr)
        return false;

    auto setup = getAudioDeviceSetup();
    setup.bufferSize = samples;
    return setAudioDeviceSetup (setup, true).isEmpty();
}

double AudioCore::getCpuUsage() const
{
    return juce::jlimit (0.0, 1.0, juce::AudioDeviceManager::getCpuUsage());
}

void AudioCore::suspendProcessing()
{
    graphProcessor->setMuted (true);
    processingGraph->suspendProcessing (true); // waits for a block in progress
    graphProcessor->setMuted (true);
}

void AudioCore::stopProcessing()
{
    processingGraph->suspendProcessing (true);
    graphProcessor->setMuted (true);
}

void AudioCore::resumeProcessing()
{
    processingGraph->suspendProcessing (false);
    graphProcessor->setMuted (false);
}

void AudioCore::setNumberOfThreads (int n)
{
    processingGraph->setNumThreads (n);
}

int AudioCore::getNumberOfThreads() const
{
    return processingGraph->getNumThreads();
}

void AudioCore::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != this)
        return;

    const bool wasSuspended = processingGraph->isSuspended();

    if (! wasSuspended)
        processingGraph->suspendProcessing (true);

    auto* device = getCurrentAudioDevice();

    if (device != nullptr)
    {
        resizeLabels (inputLabels, device->getInputChannelNames().size() + numVirtualInputs);
        resizeLabels (outputLabels, device->getOutputChannelNames().size() + numVirtualOutputs);
        graphProcessor->setSampleRate (device->getCurrentSampleRate());
    }
    else
    {
        if (inputLabels.size() > numVirtualInputs)
            resizeLabels (inputLabels, numVirtualInputs);

        if (outputLabels.size() > numVirtualOutputs)
            resizeLabels (outputLabels, numVirtualOutputs);
    }

    updateActiveChannelNames();
    router->setHardwareChannelCounts (getNumActiveInputChannels (true), getNumActiveOutputChannels (true));

    if (wasSuspended)
        return;

    processingGraph->prepareToPlay (device != nullptr ? device->getCurrentSampleRate() : defaultSampleRate,
                                    device != nullptr ? device->getCurrentBufferSizeSamples() : defaultBufferSize);
    processingGraph->suspendProcessing (false);
}

void AudioCore::setListenProcessor (KsProcessorBase* processor, bool listen)
{
    if (processor == nullptr)
        return;

    chainManager->clearAllListenFlags();

    for (auto* node : router->getNodes())
        if (auto* base = dynamic_cast<KsProcessorBase*> (node->processor.get()))
            base->setListenFlag (false);

    processor->setListenFlag (listen);
}

void AudioCore::setPlaying (bool shouldPlay)
{
    if (shouldPlay)
        graphProcessor->play();
    else
        graphProcessor->stop();
}

bool AudioCore::isPlaying() const { return graphProcessor->isPlaying(); }
void AudioCore::rewind() { graphProcessor->rewind(); }
void AudioCore::tapTempo() { graphProcessor->tapTempo(); }

int AudioCore::getNumActiveInputChannels (bool includeVirtual)
{
    int count = 0;

    if (auto* device = getCurrentAudioDevice())
        count = device->getActiveInputChannels().countNumberOfSetBits();

    return count + (includeVirtual ? numVirtualInputs : 0);
}

int AudioCore::getNumActiveOutputChannels (bool includeVirtual)
{
    int count = 0;

    if (auto* device = getCurrentAudioDevice())
        count = device->getActiveOutputChannels().countNumberOfSetBits();

    return count + (includeVirtual ? numVirtualOutputs : 0);
}

void AudioCore::updateActiveChannelNames()
{
    activeInputNames.clear();
    activeOutputNames.clear();

    auto collect = [] (const juce::StringArray& deviceNames, const juce::BigInteger& active,
                       const juce::StringArray& labels, juce::StringArray& result)
    {
        for (int ch = 0; ch < deviceNames.size(); ++ch)
            if (active[ch])
                result.add (labels[ch].isNotEmpty() ? labels[ch] : deviceNames[ch]);
    };

    if (auto* device = getCurrentAudioDevice())
    {
        collect (device->getInputChannelNames(), device->getActiveInputChannels(), inputLabels, activeInputNames);
        collect (device->getOutputChannelNames(), device->getActiveOutputChannels(), outputLabels, activeOutputNames);
    }
}

juce::String AudioCore::restoreDeviceState (const juce::XmlElement* savedState)
{
    getAvailableDeviceTypes(); // JUCE ignores a device-type choice until the types are scanned
    auto error = initialise (256, 256, savedState, true);

    if (error.isEmpty() && getCurrentAudioDevice() == nullptr)
        error = "No audio device could be opened";

    return error;
}

std::unique_ptr<juce::XmlElement> AudioCore::saveDeviceState()
{
    return createStateXml();
}
