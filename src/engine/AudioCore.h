#pragma once

#include "engine/AudioDeviceWatch.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/graph/ProcessingGraph.h"
#include "engine/graph/Router.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <utility>

class DataModule;
class MidiHandler;
class MidiPortProvider;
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

    // The MIDI devices on other ports than the platform's (the test suite's
    // in-process ports): the MIDI handler is made anew, without devices, so
    // this belongs before any MIDI device is set up. Message thread.
    void useMidiPorts (std::shared_ptr<MidiPortProvider> ports);
    ChainManager* getChainManager() const noexcept { return chainManager.get(); }
    ListenProcessor* getListenProcessor() const noexcept { return listenProcessor.get(); }
    AudioCueEngine* getAudioCueEngine() const noexcept { return audioCueEngine.get(); }

    bool hasNode (int nodeId) const;
    juce::String getNodeName (int nodeId) const;

    double getCurrentSampleRate();
    int getCurrentBufferSize();
    // True only when the device then runs at that size.
    bool setBufferSize (int samples);
    double getCpuUsage() const;

    // A change of the mode is a change of the project: the next save writes
    // the device in use again (or stops doing so).
    void setOfflineMode (bool shouldBeOffline);
    bool isOfflineMode() const noexcept { return offlineMode; }

    // The running device that went away under the program (its server or
    // driver gone) and is opened again as soon as it is back; the watch's
    // change messages tell when it is lost and when it runs again.
    bool isDeviceLost() const noexcept { return deviceWatch->isDeviceLost(); }
    juce::String getLostDeviceName() const { return deviceWatch->getLostDeviceName(); }
    AudioDeviceWatch& getDeviceWatch() noexcept { return *deviceWatch; }
    // A device is open and its callback runs: not a device lost, missing or
    // opened without channels.
    bool isDeviceRunning() const;
    // Whether the change messages since the last call brought a device the
    // program took by itself (one back, or one that appeared): news of the
    // machine, not a change of the show. Message thread.
    // A buffer size or sample rate the JACK server changed under the device,
    // and followed, is such news too.
    bool takeDeviceNews() noexcept;

    // Closes the device for good, on a thread of its own, and waits for it
    // at most `limitMs`: true once it has closed. A device whose server has
    // stopped answering (a JACK server stopped, not ended) never returns from
    // its close, and the program's end must not wait with it: false leaves the
    // device to that thread, which keeps using this object, so the caller
    // ends the process without deleting it or touching the device again.
    // The engine lets go of the device first, here on the message thread,
    // where its plug-ins are released as ever. Message thread.
    bool closeDeviceWithin (int limitMs);

    // The engine's stop flags.
    void suspendProcessing();
    void stopProcessing();
    void resumeProcessing();

    void setNumberOfThreads (int n);
    int getNumberOfThreads() const;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Makes `processor` the one listening processor (or none, with false).
    void setListenProcessor (KsProcessorBase* processor, bool listen);

    // Transport and tempo
    void setPlaying (bool shouldPlay);
    bool isPlaying() const;
    void rewind();
    void tapTempo();
    void setMidiClockActive (bool);
    bool isMidiClockActive() const;
    int getMidiClockInputDevice() const;
    void setMidiClockInputDevice (int deviceId);
    void resetTempoSettings();
    void loadTempoSettings (const juce::ValueTree&);
    void saveTempoSettings (juce::ValueTree&) const;

    // Channel model: the device's channels (D per side), the active ones, and
    // virtual channels (V per side) appended after them, each with a label.
    //
    // The most channels a side may ask for from a project or channel-setup
    // file: far beyond any interface plus its virtual channels, small enough
    // that a damaged count cannot stall the load building them.
    static constexpr int maxChannelsPerSide = 1024;

    // The names of the device's channels on one side: those it had while it
    // is stopped under the program, until it runs again.
    juce::StringArray getDeviceChannelNames (bool isInput);
    int getNumDeviceInputChannels();
    int getNumDeviceOutputChannels();
    int getTotalNumInputChannels() { return getNumDeviceInputChannels() + numVirtualInputs; }
    int getTotalNumOutputChannels() { return getNumDeviceOutputChannels() + numVirtualOutputs; }
    int getNumActiveInputChannels (bool includeVirtual);
    int getNumActiveOutputChannels (bool includeVirtual);
    juce::BigInteger getActiveInputChannels();
    juce::BigInteger getActiveOutputChannels();
    bool isVirtualChannel (int channel, bool isInput);
    int getNumVirtualInputs() const noexcept { return numVirtualInputs; }
    int getNumVirtualOutputs() const noexcept { return numVirtualOutputs; }
    int getNumInputs() const noexcept { return numInputs; }
    int getNumOutputs() const noexcept { return numOutputs; }

    juce::String getChannelName (int channel, bool isInput);
    void updateActiveChannelNames();
    const juce::StringArray& getActiveInputNames() const noexcept { return activeInputNames; }
    const juce::StringArray& getActiveOutputNames() const noexcept { return activeOutputNames; }
    juce::String getActiveInputName (int i) const { return activeInputNames[i]; }
    juce::String getActiveOutputName (int i) const { return activeOutputNames[i]; }
    // The user labels of the channels there are now: the device's, then the
    // virtual ones. Labels of device channels the device in use lacks are
    // kept and come back with a device that has them.
    juce::StringArray getInputLabels() { return getLabels (true); }
    juce::StringArray getOutputLabels() { return getLabels (false); }
    // A label edit is a change of the project (a change message follows).
    void setInputLabel (int channel, const juce::String&);
    void setOutputLabel (int channel, const juce::String&);

    void addVirtualInput();
    void addVirtualOutput();
    void removeVirtualInput();
    void removeVirtualOutput();
    void removeAllVirtualInputs();
    void removeAllVirtualOutputs();
    void setNumInputs (int);
    void setNumOutputs (int);

    void setInputChannelActive (int channel, bool active);
    void setOutputChannelActive (int channel, bool active);
    void setActiveInputChannels (const juce::BigInteger& mask);
    void setActiveOutputChannels (const juce::BigInteger& mask);
    void activateAllInputs();
    void activateAllOutputs();
    bool isInputChannelActive (int channel);
    bool isOutputChannelActive (int channel);

    // The user's default labels ("DefaultAudioLabels.xml").
    bool loadDefaultUserLabels();
    bool saveDefaultUserLabels();
    void applyUserLabels (const juce::XmlElement& parent);
    void writeUserLabels (juce::XmlElement& parent);
    static juce::File getDefaultLabelsFile (const juce::String& fileName);

    // Device state: the machine-wide choice kept in the per-user audio
    // settings ("AudioDeviceState" below the given parent). restoreDeviceState
    // opens the saved device, or the default one when nothing was saved, and
    // returns the error text (also written to the debug log). A saved device
    // that is not there is waited for; with nothing saved and no device
    // there, the first device that appears is taken. saveDeviceState keeps
    // the device in use whether the user chose it or the program opened it
    // by itself, so the next start waits for that device.
    void saveDeviceState (juce::XmlElement& parent);
    juce::String restoreDeviceState (const juce::XmlElement* parent);

    // The project's hardware setup ("AudioMidiHardware") and the user's
    // channel-setup export file (the same tree under "AudioChannels").
    void writeIODeviceProperties (juce::ValueTree&);
    void readIODeviceProperties (const juce::ValueTree&);
    bool exportChannelSetup (const juce::File&);
    bool importChannelSetup (const juce::File&);

    // Questions and messages for the user during device changes. By default
    // they show modal alert windows; whoever runs the engine without a user
    // (tests, batch tools) answers them instead.
    std::function<bool (const juce::String& title, const juce::String& message)> askYesNo;
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

private:
    // One side's user labels: those of the device channels by channel
    // number, kept for channels the device in use does not have (another
    // device, none, or one gone for a moment), and those of the virtual
    // channels, which follow the device's channels wherever they end.
    struct ChannelLabels
    {
        juce::StringArray device, virtualChannels;

        // The label of a channel of the hardware node, whose first
        // numDeviceChannels channels are the device's.
        juce::String at (int channel, int numDeviceChannels) const;
    };

    ChannelLabels& labelsOf (bool isInput) noexcept { return isInput ? inputLabels : outputLabels; }
    juce::StringArray getLabels (bool isInput);
    void storeLabel (bool isInput, int channel, const juce::String&);
    void writeChannelLabels (juce::ValueTree& tree);
    void readChannelLabels (const juce::ValueTree& tree);
    bool reopenLostDevice (const juce::String& type, const juce::AudioDeviceManager::AudioDeviceSetup&);
    bool openAnyDevice();
    // Tells in the notice window while the JACK server does not answer (a
    // device scan or open gave up on it), and takes it back once it does.
    void tellUnansweredServer();
    // The device open now as a "DEVICESETUP" state, or null without one.
    std::unique_ptr<juce::XmlElement> describeDeviceInUse();

    void applySetup (const juce::AudioDeviceManager::AudioDeviceSetup&, const juce::String& context);
    void setNumVirtualChannels (bool isInput, int count);
    void setChannelActive (bool isInput, int channel, bool active);
    void setActiveChannels (bool isInput, const juce::BigInteger& mask);
    void applyChannelMask (bool isInput, const juce::BigInteger& mask);
    bool pushHardwareChannelCounts();
    int requiredChannelCount (bool isInput);

    std::unique_ptr<GraphProcessor> graphProcessor;
    std::unique_ptr<AudioEngine::ProcessingGraph> processingGraph;
    std::unique_ptr<AudioEngine::Router> router;
    std::unique_ptr<MidiHandler> midiHandler;
    std::unique_ptr<ChainManager> chainManager;
    std::shared_ptr<ListenProcessor> listenProcessor;
    std::shared_ptr<AudioCueEngine> audioCueEngine;
    ChannelLabels inputLabels, outputLabels;

    // The setup of the device waited for while no device is open and the one
    // asked for is missing, else null: its channels stand in for the device's
    // meanwhile, so that the hardware nodes keep the channels the project or
    // the settings ask for and the routing through them waits with them.
    const AudioDeviceSetup* awaitedSetup() const;

    // The channels of the device that ran last ("type/name"), by side.
    struct KnownDeviceChannels
    {
        juce::String device;
        juce::StringArray inputs, outputs;
    } knownDeviceChannels;
    juce::StringArray activeInputNames, activeOutputNames;
    bool offlineMode = false;
    juce::ValueTree storedDeviceProperties;
    int numOutputs = 0, numInputs = 0;
    int numVirtualInputs = 0, numVirtualOutputs = 0;

    DataModule& dataModule;
    std::unique_ptr<AudioDeviceWatch> deviceWatch;
    bool deviceNews = false; // see takeDeviceNews
    int formatFollowsSeen = 0; // the JACK device's follows of its server, as takeDeviceNews last saw them
    juce::String toldUnansweredServer; // the notice standing for a server that does not answer (message thread)

    JUCE_DECLARE_NON_COPYABLE (AudioCore)
};
