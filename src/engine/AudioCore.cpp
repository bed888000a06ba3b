#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/graph/ListenProcessor.h"
#include "engine/midi/MidiHandler.h"
#include "cues/audio/AudioCueEngine.h"
#include "processors/chains/ChainManager.h"
#include "processors/KsProcessorBase.h"
#include "storage/AppSettings.h"
#include "project/ProjectDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

// Counted by the JACK device as the framework is built here (cmake/JuceJackMend.cmake).
namespace juce
{
int& kestrumJackFormatFollows() noexcept;
bool kestrumJackServerUnanswered() noexcept;
}

namespace
{
    constexpr double defaultSampleRate = 48000.0;
    constexpr int defaultBufferSize = 512;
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

    midiHandler = std::make_unique<MidiHandler> (router.get());

    chainManager = std::make_unique<ChainManager> (*router, dataModule);
    router->addChangeListener (chainManager.get());

    audioCueEngine = std::make_shared<AudioCueEngine> (dataModule);

    addChangeListener (this);

    router->addNode (audioCueEngine, AudioEngine::audioCueEngineNodeId);

    listenProcessor = std::make_shared<ListenProcessor> (dataModule);
    router->addNode (listenProcessor, AudioEngine::listenBusNodeId);

    askYesNo = [] (const juce::String& title, const juce::String& message) { return ProjectDialogs::askQuestion (title, message); };
    showMessage = [] (const juce::String& title, const juce::String& message) { ProjectDialogs::warn (title, message); };

    deviceWatch = std::make_unique<AudioDeviceWatch> (
        *this, [this] (const juce::String& type, const AudioDeviceSetup& setup) { return reopenLostDevice (type, setup); },
        [this] { return openAnyDevice(); });
}

AudioCore::~AudioCore()
{
    deviceWatch.reset();
    removeChangeListener (this);
    router->removeAllGraphStructureListeners();

    removeAudioCallback (graphProcessor.get());
    graphProcessor->setProcessor (nullptr);

    router->clear();

    storedDeviceProperties = {};
    inputLabels = {};
    activeInputNames.clear();
    outputLabels = {};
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

void AudioCore::useMidiPorts (std::shared_ptr<MidiPortProvider> ports)
{
    midiHandler.reset();
    midiHandler = std::make_unique<MidiHandler> (router.get(), std::move (ports));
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

    // A device may take the setup without an error and keep its own size
    // (JACK runs at the server's): only the size it now runs at counts.
    const bool accepted = setAudioDeviceSetup (setup, true).isEmpty();
    auto* device = getCurrentAudioDevice();
    return accepted && device != nullptr && device->getCurrentBufferSizeSamples() == samples;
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

bool AudioCore::closeDeviceWithin (int limitMs)
{
    removeAudioCallback (graphProcessor.get());

    auto closed = std::make_shared<juce::WaitableEvent>();
    std::thread ([this, closed]
    {
        closeAudioDevice();
        closed->signal();
    }).detach();

    return closed->wait (limitMs);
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

    tellUnansweredServer();

    // The watch learns of a device opened now, not only at its next look,
    // and before the channels are counted: a device awaited lends its
    // channels only until the user chooses another.
    if (deviceWatch != nullptr)
        deviceWatch->check();

    auto* device = getCurrentAudioDevice();
    const auto sampleRate = device != nullptr ? device->getCurrentSampleRate() : defaultSampleRate;
    const auto blockSize = device != nullptr ? device->getCurrentBufferSizeSamples() : defaultBufferSize;

    if (device != nullptr)
        graphProcessor->setSampleRate (sampleRate);

    updateActiveChannelNames();
    numInputs = requiredChannelCount (true);
    numOutputs = requiredChannelCount (false);

    // The device manager sends this for every device that comes or goes, and
    // the channel operations send it too. Only a new rate, block size or
    // channel count is worth interrupting the audio and re-preparing every
    // processor for (hosted plug-ins reset their state when prepared). The
    // player prepares the graph itself whenever the device (re)starts.
    const bool formatChanged = sampleRate != processingGraph->getSampleRate()
                            || blockSize != processingGraph->getBlockSize();
    const bool channelsChanged = ! router->hasHardwareChannelCounts (getNumActiveInputChannels (true),
                                                                     getNumActiveOutputChannels (true));

    if (! formatChanged && ! channelsChanged)
        return;

    const bool wasSuspended = processingGraph->isSuspended();

    if (! wasSuspended)
        processingGraph->suspendProcessing (true);

    pushHardwareChannelCounts();

    if (wasSuspended)
        return;

    processingGraph->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processingGraph->prepareToPlay (sampleRate, blockSize);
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

void AudioCore::setOfflineMode (bool shouldBeOffline)
{
    if (offlineMode == shouldBeOffline)
        return;

    offlineMode = shouldBeOffline;
    sendChangeMessage();
}

// The device went away under the program and may be back: it is opened anew
// (the manager would take the same setup as nothing to do while the dead
// device object stays) once its type lists it again, with the channels it
// had, so the hardware nodes and the routing through them stay as they were.
bool AudioCore::reopenLostDevice (const juce::String& typeName, const AudioDeviceSetup& setup)
{
    juce::AudioIODeviceType* type = nullptr;

    for (auto* t : getAvailableDeviceTypes())
        if (t->getTypeName() == typeName)
            type = t;

    if (type == nullptr)
        return false;

    // A scan is one quick look (for JACK a client that the absent server
    // refuses at once); the device is only touched once it is listed.
    type->scanForDevices();
    tellUnansweredServer();

    for (const auto isInput : { false, true })
        if (const auto& name = isInput ? setup.inputDeviceName : setup.outputDeviceName;
            name.isNotEmpty() && ! type->getDeviceNames (isInput).contains (name))
            return false;

    // Taken as chosen: a device the program waited for since a project asked
    // for it is kept by the settings as a device the project opened at once is.
    closeAudioDevice();
    const auto wanted = setup;
    const auto error = setAudioDeviceSetup (wanted, true);
    auto* device = getCurrentAudioDevice();

    if (error.isNotEmpty() || device == nullptr || ! device->isPlaying())
    {
        writeToDebugLog ("Reopening the audio device failed: " + error);
        return false;
    }

    // The setup is the one the manager holds, so it announces nothing: the
    // device-change pass runs here, for a server back at another rate too,
    // and whoever shows the device's channels hears of it.
    changeListenerCallback (this);
    deviceNews = true;
    sendChangeMessage();
    return true;
}

// No device was chosen and none runs: the default device of the first type
// that lists one is opened, once one appears (a JACK server started late).
bool AudioCore::openAnyDevice()
{
    bool listed = false;

    // One quick look per type, as for a lost device.
    for (auto* type : getAvailableDeviceTypes())
    {
        type->scanForDevices();
        listed = listed || ! type->getDeviceNames (false).isEmpty() || ! type->getDeviceNames (true).isEmpty();
    }

    tellUnansweredServer();

    if (! listed)
        return false;

    const auto error = initialise (128, 128, nullptr, false);

    if (error.isNotEmpty() || ! isDeviceRunning())
    {
        writeToDebugLog ("Opening the audio device that appeared failed: " + error);
        return false;
    }

    changeListenerCallback (this);
    deviceNews = true;
    sendChangeMessage();
    return true;
}

void AudioCore::tellUnansweredServer()
{
    ProjectDialogs::retell ("JACK server not answering", toldUnansweredServer,
                            juce::kestrumJackServerUnanswered()
                                ? "The JACK server does not answer (it is stopped or hung): the program runs without its "
                                  "audio device and opens it as soon as the server answers again."
                                : juce::String());
}

bool AudioCore::takeDeviceNews() noexcept
{
    const auto follows = juce::kestrumJackFormatFollows();
    const auto followed = std::exchange (formatFollowsSeen, follows) != follows;
    return std::exchange (deviceNews, false) || followed;
}

bool AudioCore::isDeviceRunning() const
{
    auto* device = getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->isPlaying();
}

void AudioCore::applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup, const juce::String& context)
{
    const auto error = setAudioDeviceSetup (setup, true);

    if (error.isNotEmpty())
        writeToDebugLog (context + ": " + error);

    // The device is open with its new channels now; the change message that
    // would tell the hardware nodes comes later.
    pushHardwareChannelCounts();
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
