#pragma once

#include "processors/LastFirstListenerList.h"
#include "processors/ProcessorAddRemoveListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>
#include <vector>

class AudioCore;
class AudioCueEngine;
class ControllerManager;
class CueListManager;
class LoadSampler;
class GlobalSnapshotList;
class KsProject;
class KsProcessorBase;
class MidiHandler;
class PluginContainer;
class PluginManager;
class ProcessorAddRemoveListener;
class PluginWindowHost;
class ProcessorChain;
class ProjectLoadLogger;
class UiComponent;
class pluginSelection;

// The root of the model: it owns the engine and every model manager, and every
// user-interface component reaches the model through it. Reference-counted;
// message thread only.
class DataModule : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DataModule>;

    // Creates the audio core and, when asked, opens the audio device from the
    // per-user audio settings and starts processing.
    explicit DataModule (bool openAudioDevice = true);
    ~DataModule() override;

    AudioCore* getAudioCore() const noexcept { return audioCore.get(); }
    ControllerManager* getControllerManager() const noexcept { return controllerManager.get(); }
    KsProject* getProject() const noexcept { return project.get(); }
    PluginManager* getPluginManager() const noexcept { return pluginManager.get(); }
    CueListManager* getCueListManager() const noexcept { return cueListManager.get(); }
    MidiHandler* getMidiHandler() const noexcept;
    AudioCueEngine* getAudioCueEngine() const noexcept;

    // The audio-cue panels draw their waveforms from here; the cache reads
    // files on its own background thread.
    juce::AudioThumbnailCache& getThumbnailCache() noexcept { return *thumbnailCache; }

    // The program-wide processor selection; it outlives every processor.
    pluginSelection* getProcessorSelection() const noexcept { return processorSelection.get(); }

    // The device state in "AudioMidiSettings.xml" of the settings folder.
    void saveAudioMidiSettings();
    void loadAudioMidiSettings();

    // A processor id that no plug-in (also inside a chain), chain or graph
    // node holds and that is none of the fixed and MIDI device node ids (all
    // below firstFreeProcessorId): the proposal itself when it qualifies,
    // otherwise the next free id above it (above the millisecond counter when
    // the proposal is 0 or negative). Always positive, as ids are stored.
    int createUniqueProcessorId (int proposal) const;
    bool isProcessorIdInUse (int id) const;

    // The hardware nodes (1, 2), the MIDI devices (10 and 64 upward), the
    // listen bus (158) and the audio cues (159) all live below this.
    static constexpr int firstFreeProcessorId = 1000;

    // The plug-in (also inside a chain) or the chain with that id; null when
    // there is none.
    KsProcessorBase* getProcessorById (int id) const;

    // The chain after a chain, or the plug-in after a plug-in in the plug-in
    // manager's list; null after the last one and for anything else.
    KsProcessorBase* getNextProcessor (KsProcessorBase*) const;

    // Every plug-in, those inside chains included, sends all notes off at its
    // next block. Chains themselves hold no notes.
    void midiPanic();

    // The model's part of closing a project: processing suspended, every
    // chain, plug-in and connection to the hardware outputs gone, no global
    // snapshots, the cue engine stopped and the controllers back to their
    // default map. Audio processing stays suspended.
    void clearAll();

    // The plug-in editor windows of the main user interface, which installs
    // them while it exists; null without one (the model alone).
    void setPluginWindows (PluginWindowHost* windows) noexcept { pluginWindows = windows; }
    PluginWindowHost* getPluginWindows() const noexcept { return pluginWindows; }

    // Opens, or with close closes, the plug-in's editor window; nothing
    // without a user interface.
    void showPluginWindow (KsProcessorBase*, bool close);

    // The processor becomes the only one selected; or leaves the selection.
    void selectProcessor (KsProcessorBase*);
    void deselectProcessor (KsProcessorBase*);

    // Solo: the chain's solo in place when the project says so (anything
    // else is then never soloed), otherwise the exclusive pre-fade listen.
    bool isSoloed (KsProcessorBase*) const;
    void setSolo (KsProcessorBase*, bool on);

    // Toggles the processor's MIDI mute. With the pop-up modifier (Ctrl or
    // the right button) the first click solos its MIDI (the rest muted), a
    // click on a muted processor moves the solo there, and a click on the
    // soloed one unmutes the rest and mutes it.
    void toggleMidiMute (KsProcessorBase*);
    bool isExclusiveMidiMute() const noexcept { return exclusiveMidiMute; }

    // Wires a new plug-in as the options ask ("defaultInputPatchCh",
    // "defaultOutputPatchCh": first hardware channel or -1;
    // "defaultMidiPatchCh": a MIDI device's node id, or 0 or -1 for none).
    // Channels beyond the hardware are left unconnected, not wrapped.
    void applyDefaultPatch (int pluginUid);

    // Connects the audio cues' first two outputs ("Audio Cues 01/02") to the
    // hardware outputs from "defaultOutputPatchCh" on, as far as the device
    // has outputs. Where the options never chose a default output the cues
    // go to the first outputs, as a cue player's do; "Not Connected" chosen
    // there leaves them unconnected.
    void applyAudioCueDefaultPatch();

    // "Not Connected" (id -1), then every enabled MIDI input under its label,
    // ticked when it feeds the node's MIDI input.
    void addMidiInputsToMenu (juce::PopupMenu&, int nodeId) const;

    // The highest processing load reported since the last read; the remote
    // control's load reply reads and restarts it.
    void updatePeakLoad (double load) noexcept { peakLoad = juce::jmax (peakLoad, load); }
    double getAndResetPeakLoad() noexcept;
    // Raises the peak with the audio device's load now (0..1); nothing while
    // no device runs. A sampler does it twice a second, a poll once more.
    void sampleProcessingLoad();

    // The error text of the last attempt to open the audio device, if any.
    const juce::String& getAudioDeviceError() const noexcept { return audioDeviceError; }

    //==============================================================================
    // Global snapshots and the processor add/remove broadcast.

    // Called once by the main user-interface component: creates the global
    // snapshot list (replacing any earlier one), keeps the component, and
    // registers the list for processors coming and going here and with the
    // chain manager.
    void createGlobalSnapshotList (UiComponent* ui);
    GlobalSnapshotList* getGlobalSnapshotList() const noexcept { return globalSnapshots.get(); }
    UiComponent* getUiComponent() const noexcept { return uiComponent; }

    // Processors entering and leaving the project; called last registered first.
    // After the user moved a chain to another place (the navigator's chain
    // drop): the chains view puts the chain's row at the index and renumbers
    // the view orders, and the patch grid re-sorts its labels. The main user
    // interface installs moveChainInViews; without it nothing shows chains
    // and nothing happens.
    void refreshChainViews (ProcessorChain*, int index);
    std::function<void (ProcessorChain*, int index)> moveChainInViews;

    void addProcessorAddRemoveListener (ProcessorAddRemoveListener*);
    void removeProcessorAddRemoveListener (ProcessorAddRemoveListener*);
    void sendProcessorInserted (KsProcessorBase*);

    //==============================================================================
    // Plug-in operations: every one of them touches several managers at once.

    // Creates a container for the description at the device's rate and block
    // size, under the given id (a new one for 0). With a chain the container
    // knows its owner but is not inserted; with addToGraph it is added to the
    // router suspended, for the caller to wire and resume.
    void addPlugin (std::shared_ptr<PluginContainer>& out, const juce::PluginDescription&, int pluginUid,
                    bool addToGraph, ProcessorChain* chain);

    // A plug-in the user adds: under a new id; a free one in the graph gets
    // the default patch and starts processing. Listeners hear it inserted.
    void addNewPlugin (std::shared_ptr<PluginContainer>& out, const juce::PluginDescription&, bool placeInGraph,
                       ProcessorChain* chain);

    // A new container of the source's kind with everything of the source but
    // its id and name (state, program, snapshots, processor settings); not
    // inserted into any chain.
    void duplicatePlugin (std::shared_ptr<PluginContainer>& out, KsProcessorBase* source, bool placeInGraph,
                          ProcessorChain* chain);

    // Recreates a plug-in from its saved "Plugin" tree, with its settings,
    // state and snapshots: under its saved id and name with useSavedId, else
    // under a new id. A chain's plug-in knows its chain but is not inserted.
    // A plug-in that is not installed is looked up by name and format, then
    // offered for replacement; failing that it is reported missing (the
    // project's flag is set) and out stays empty. The logger may be null.
    void loadPluginFromTree (std::shared_ptr<PluginContainer>& out, const juce::ValueTree& pluginTree, bool addToGraph,
                             bool useSavedId, bool newId, ProcessorChain* chain, ProjectLoadLogger* logger);

    // Takes the container out of the project: out of its chain, or out of the
    // router. With ask the user confirms first.
    void removePluginContainer (std::shared_ptr<PluginContainer>, bool ask);
    void removePlugin (KsProcessorBase*, bool ask);

    // Puts a plug-in of the description in the old one's place, under the
    // same id and name, with its processor settings (not the plug-in's own
    // state), in its chain position or with exactly its connections. Asks
    // first with "PluginReplacementConfirm". Listeners hear it replaced.
    void replacePlugin (KsProcessorBase* old, std::unique_ptr<juce::PluginDescription> description);

    // Every plug-in, free or inside a chain, without asking.
    void removeAllPlugins();

    // Many processors leaving at once (a close, a chain with its plug-ins):
    // while one of these lives, the processors taken out are kept until it
    // ends, and the user interface's pending work against them runs once
    // then, instead of a pump of the message loop per plug-in (which made
    // closing a large show take a minute). Nests; the outermost one settles.
    class RemovalBatch
    {
    public:
        explicit RemovalBatch (DataModule&);
        ~RemovalBatch();

    private:
        DataModule& data;
        JUCE_DECLARE_NON_COPYABLE (RemovalBatch)
    };

    // A processor taken out of the project stays alive until the pending
    // user-interface work has let go of it: at the end of the batch, or at
    // once after a short pump of the message loop when there is none.
    void keepUntilSettled (std::shared_ptr<KsProcessorBase>);

    // Inside a chain the chain appends a copy itself (out stays empty);
    // otherwise a copy is placed in the graph.
    void duplicateProcessor (std::shared_ptr<PluginContainer>& out, KsProcessorBase* source);

    // Moves the existing processor's audio inputs (or outputs) to the new
    // plug-in and wires the two in series; MIDI connections stay.
    void insertPluginBefore (KsProcessorBase* existing, std::shared_ptr<PluginContainer> newPlugin);
    void insertPluginAfter (KsProcessorBase* existing, std::shared_ptr<PluginContainer> newPlugin);

    // The plug-in chooser. The main user interface installs it; without one
    // there is nothing to choose from and every choice comes back empty.
    std::function<std::unique_ptr<juce::PluginDescription> (juce::Rectangle<int> screenArea)> pluginChooser;

    void choosePlugin (std::unique_ptr<juce::PluginDescription>& out, juce::Rectangle<int> screenArea);
    void choosePluginFor (std::unique_ptr<juce::PluginDescription>& out, juce::Component*);
    void choosePluginAndAddAt (std::shared_ptr<PluginContainer>& out, juce::Rectangle<int> screenArea, ProcessorChain* chain);
    void choosePluginAndAdd (std::shared_ptr<PluginContainer>& out, juce::Component*, ProcessorChain* chain);

private:
    // Declared first, so they go last: processors leave the selection as they go.
    std::unique_ptr<KsProject> project;
    std::unique_ptr<pluginSelection> processorSelection;
    std::unique_ptr<ControllerManager> controllerManager;
    std::unique_ptr<PluginManager> pluginManager;
    std::unique_ptr<AudioCore> audioCore;
    std::unique_ptr<CueListManager> cueListManager;
    std::unique_ptr<juce::AudioThumbnailCache> thumbnailCache;
    juce::String audioDeviceError;
    double peakLoad = 0.0;
    std::unique_ptr<LoadSampler> loadSampler;
    bool exclusiveMidiMute = false;
    LastFirstListenerList<ProcessorAddRemoveListener> processorListeners;
    int removalBatches = 0;
    std::vector<std::shared_ptr<KsProcessorBase>> removedInBatch;

    // Global snapshots; declared after the audio core, so the list leaves the
    // MIDI inputs before the engine goes.
    UiComponent* uiComponent = nullptr;
    PluginWindowHost* pluginWindows = nullptr;
    std::unique_ptr<GlobalSnapshotList> globalSnapshots;

    JUCE_DECLARE_NON_COPYABLE (DataModule)
};
