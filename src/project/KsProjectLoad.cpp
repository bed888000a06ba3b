#include "project/KsProject.h"
#include "processors/plugins/pluginSelection.h"
#include "project/PluginWindowHost.h"
#include "project/WorkspaceHost.h"
#include "project/WorkspaceManager.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"
#include "project/files/ProjectStream.h"
#include "project/files/ProjectVersion.h"
#include "storage/AppSettings.h"
#include "control/ControllerManager.h"
#include "cues/audio/AudioCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/tempo/TempoRange.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"

#include <utility>
#include <vector>

namespace
{
    // Tells the next start-up that a load was under way, should it not end.
    void setLoadingMarker (bool loading)
    {
        settings::setValue ("PROJECTLOADING", loading ? juce::var (true) : juce::var());

        if (appSettings != nullptr)
            appSettings->saveIfNeeded();
    }

    // Where the user changes the device's buffer size: on the device page when
    // it offers sizes to choose from; a JACK server that offers none decides
    // it for every program on it.
    juce::String whereToChangeBufferSize (AudioCore& core)
    {
        auto* device = core.getCurrentAudioDevice();

        if (device != nullptr && device->getAvailableBufferSizes().size() > 1)
            return "Change it in Options > Audio & Midi Options if the show needs it.";

        if (device != nullptr && device->getTypeName() == "JACK")
            return "The JACK server decides the buffer size for every program on it: change it where the server is set up.";

        return "Try to change it through the audio device's control panel.";
    }

    // Chains first, then every plug-in (those inside chains included): the
    // order the isolate flags are remembered and given back in.
    std::vector<KsProcessorBase*> processorsInIsolateOrder (DataModule& data)
    {
        std::vector<KsProcessorBase*> processors;
        auto* chains = data.getAudioCore()->getChainManager();

        for (int i = 0; i < chains->getNumChains(); ++i)
            processors.push_back (chains->getChain (i));

        for (int i = 0; i < data.getPluginManager()->getNumPlugins(); ++i)
            processors.push_back (data.getPluginManager()->getPlugin (i));

        return processors;
    }
} // namespace

void KsProject::loadProject (const juce::ValueTree& root, const juce::File& file)
{
    setLoadingMarker (true);
    writeToDebugLog ("loadProject");
    ProjectDialogs::showProgress ("Loading project");
    pluginMissing = false;

    if (! (bool) root.getProperty ("isTemplate", false))
        recentProjects.add (file);

    auto& data = *dataModule;
    auto& core = *data.getAudioCore();
    core.suspendProcessing();

    if (shell != nullptr)
        shell->setMetersRunning (false);

    loadLogger.begin();
    leftOut.begin();
    projectFile = file;

    const auto appVersion = root.getProperty ("appVersion").toString();
    description = root.getProperty ("description").toString();
    fixGainBug = root.getProperty ("fixGainBug", getDefaultFixGainBug (appVersion));

    loadLogger.setLastAction ("Audio & Midi settings");

    if (! loadLogger.shouldSkip ("Audio & Midi settings"))
        core.readIODeviceProperties (root.getChildWithName ("AudioMidiHardware"));

    const auto projectSettings = root.getChildWithName ("projectSettings");

    checkBufferSize (projectSettings, root.getChildWithName ("AudioMidiHardware"));

    if (projectSettings.isValid())
        readSettings (projectSettings);

    const auto pluginTrees = root.getChildWithName ("Plugins");

    for (int i = 0; i < pluginTrees.getNumChildren(); ++i)
    {
        std::shared_ptr<PluginContainer> plugin;
        data.loadPluginFromTree (plugin, pluginTrees.getChild (i), true, true, false, nullptr, &loadLogger);

        // Kept as stored for the next save: the plug-in may be installed or
        // mended by then.
        if (plugin == nullptr)
            leftOut.keepFreePlugin (i, pluginTrees.getChild (i));
    }

    writeToDebugLog ("All plugin files loaded - starting on chains");
    core.getChainManager()->loadChains (root.getChildWithName ("Chains"), &loadLogger);
    writeToDebugLog ("Chains loaded");

    // The view sets, once the plug-ins they arrange exist; no window opens
    // until a set is recalled. Nor does loading the workspaces recall one.
    loadLogger.setLastAction ("PluginWindowManager");

    if (auto* windows = data.getPluginWindows())
    {
        windows->loadFromValueTree (root.getChildWithName ("WindowManager"));
        windows->deliverPendingChanges();
    }

    loadLogger.setLastAction ("Workspaces");

    if (auto* workspaces = getWorkspaceManagerOf (data.getUiComponent()))
        workspaces->loadFromValueTree (root.getChildWithName ("Workspaces"));

    // The transport refuses a tempo out of range and keeps its own; the user
    // hears of it with the rest of the load.
    const auto tempoSettings = root.getChildWithName ("TempoAndSync");
    const auto storedTempo = (double) tempoSettings.getProperty ("Tempo", 120.0);

    if (tempoSettings.isValid() && ! TempoRange::isUsable (storedTempo))
        leftOut.report ("Tempo not loaded", TempoRange::describeRefused ("The project's tempo", storedTempo,
                                                                         core.getGraphProcessor()->getTempo()));

    core.loadTempoSettings (tempoSettings);

    loadLogger.setLastAction ("Globalsnapshots");
    auto* snapshots = data.getGlobalSnapshotList();

    if (snapshots != nullptr)
        snapshots->loadFromValueTree (root.getChildWithName ("GlobalSnapshots"));

    loadLogger.setLastAction ("Cuelists");
    data.getCueListManager()->loadFromValueTree (root.getChildWithName ("CueLists"));
    loadLogger.setLastAction ("Controllers");
    data.getControllerManager()->loadFromProject (root.getChildWithName ("HardwareControllers"));

    // The last state reaches every processor, isolated ones too; their
    // isolation comes back afterwards.
    const auto processors = processorsInIsolateOrder (data);
    std::vector<bool> isolated;

    for (auto* processor : processors)
    {
        isolated.push_back (processor->isIsolated());
        processor->setIsolated (false);
    }

    {
        GlobalSnapshot lastState (&data, uiComponent, nullptr);
        lastState.loadFromValueTree (root.getChildWithName ("GlobalSnapshot"));

        for (int i = 0; i < data.getPluginManager()->getNumPlugins(); ++i)
            data.getPluginManager()->getPlugin (i)->suspend (false);

        if (snapshots != nullptr)
        {
            snapshots->recallSnapshotAtOnce (&lastState);
            snapshots->clearCurrentSnapshot();
        }
        else
        {
            lastState.recall();
        }
    }

    // The last state's window layout moved and opened windows: that is the
    // load's own change, delivered now so that it is not taken for the user's.
    if (auto* windows = data.getPluginWindows())
        windows->deliverPendingChanges();

    data.getProcessorSelection()->dispatchPendingMessages();

    for (size_t i = 0; i < processors.size(); ++i)
        processors[i]->setIsolated (isolated[i]);

    // Projects of some older versions were balanced with the input gain
    // applied twice; they keep sounding the way they were mixed.
    if (fixGainBug)
        for (int i = 0; i < data.getPluginManager()->getNumPlugins(); ++i)
            data.getPluginManager()->getPlugin (i)->setDoubleInputGain (true);

    data.getCueListManager()->startProcessing();
    sendChangeMessage();

    if (shell != nullptr)
        shell->setMetersRunning (true);

    clearChanged();

    if (settings::getBool ("RestAudioOnProjectLoad", false))
    {
        core.closeAudioDevice();
        core.restartLastAudioDevice();
    }

    core.resumeProcessing();

    if (shell != nullptr)
    {
        shell->loadNodePositions (root.getChildWithName ("WireView"));
        shell->loadGlobalSnapshotFolders (root.getChildWithName ("uiComp"));
    }

    // Only once every reader has had its section: they are moved out of the
    // loaded tree, not copied, so that a large one is held once.
    carriedSections = ProjectStream::takeCarriedSections (root);

    ProjectDialogs::showProgress ({});
    leftOut.finish (root.getChildWithName ("GlobalSnapshot"), settings::getBool ("silentProjectLoad", false));
    tellMissingAudioFiles();

    // The chains came in their stored list order and took their view order
    // afterwards; the device may have brought other channels.
    if (shell != nullptr)
        shell->refreshPatchGrid();

    loadLogger.finish();
    writeToDebugLog ("loadProject - done");
    setLoadingMarker (false);
}

void KsProject::tellMissingAudioFiles()
{
    juce::StringArray missing;
    auto& lists = *dataModule->getCueListManager();

    for (int i = 0; i < lists.getNumCueLists(); ++i)
        CueGroup::forEachCueIn (*lists.getCueList (i), [&missing] (Cue& cue) {
            if (auto* audio = dynamic_cast<AudioCue*> (&cue))
            {
                const auto name = audio->getAudioFileName();

                if (name.isNotEmpty() && ! (juce::File::isAbsolutePath (name) && juce::File (name).existsAsFile()))
                    missing.addIfNotAlreadyThere (name);
            }
        });

    juce::String message;

    if (! missing.isEmpty())
    {
        constexpr int named = 3;
        auto first = missing;
        first.removeRange (named, missing.size());
        message = juce::String (missing.size()) + (missing.size() == 1 ? " audio file was" : " audio files were")
                  + " not found: " + first.joinIntoString (", ")
                  + (missing.size() > named ? " and " + juce::String (missing.size() - named) + " more" : juce::String())
                  + ". Their cues play nothing until the files are back in those places.";
    }

    ProjectDialogs::retell (missingAudioTitle, toldMissingAudio, message);
}

void KsProject::checkBufferSize (const juce::ValueTree& projectSettings, const juce::ValueTree& hardware)
{
    auto& core = *dataModule->getAudioCore();
    const auto saved = projectSettings.getProperty ("BufferSize");
    showBufferSize = saved.isVoid() ? 0 : (int) saved;

    // No device runs (it is missing or lost): nothing asks about a device
    // that is not there, and the show keeps its size until the device runs.
    if (! core.isDeviceRunning())
    {
        savedDevice.bufferSize = saved.isVoid() ? 0 : (int) saved;
        savedDevice.outputDeviceName = hardware.getChildWithName ("IOdeviceProperties").getProperty ("outputDeviceName").toString();
        savedDevice.pending = true;
        return;
    }

    const int current = core.getCurrentBufferSize();
    const int wanted = saved.isVoid() ? current : (int) saved;
    seenBufferSize = current;

    if (wanted == current || settings::getBool ("silentProjectLoad", false))
        return;

    if (! ProjectDialogs::askYesNo ("Audio Buffer Size Mismatch",
                                    "This project was last saved with a buffer size of " + juce::String (wanted)
                                        + " samples.\nThe system is currently running with a buffer size of " + juce::String (current)
                                        + " samples. \n\nDo you want to change the system buffer size to match the saved project ?"))
        return;

    if (! core.setBufferSize (wanted))
        ProjectDialogs::warn ("Can't set buffer size", "The buffer size could not be changed. " + whereToChangeBufferSize (core));
}

// The device runs now, after the project was opened without it: the
// differences are told in the notice window, which holds neither the keys
// nor the show that may be running by then.
void KsProject::compareWithRunningDevice()
{
    auto& core = *dataModule->getAudioCore();

    if (ownChanges > 0 || ! core.isDeviceRunning())
        return;

    const auto saved = std::exchange (savedDevice, {});

    if (settings::getBool ("silentProjectLoad", false))
        return;

    const auto inUse = core.getAudioDeviceSetup().outputDeviceName;

    if (saved.outputDeviceName.trim().isNotEmpty() && saved.outputDeviceName != inUse)
        ProjectDialogs::tell ("Different audio device",
                              "This project was last saved with the audio device " + saved.outputDeviceName + "; it plays on "
                                  + inUse + " now. Choose " + saved.outputDeviceName
                                  + " in Options > Audio & Midi Options to play it there.");

    const int current = core.getCurrentBufferSize();

    if (saved.bufferSize > 0 && saved.bufferSize != current)
        tellBufferSizeMismatch ("This project was last saved with a buffer size of " + juce::String (saved.bufferSize)
                                + " samples. The audio device runs with a buffer size of " + juce::String (current)
                                + " samples now. " + whereToChangeBufferSize (core));
    else
        tellBufferSizeMismatch ({});
}

// One notice at most, of the sizes as they are now: a server that changes its
// size again replaces it, and one back at the show's size takes it back.
void KsProject::tellBufferSizeMismatch (const juce::String& message)
{
    ProjectDialogs::retell ("Audio Buffer Size Mismatch", toldBufferSizeMismatch, message);
}

void KsProject::noteDeviceBufferSize()
{
    auto& core = *dataModule->getAudioCore();

    if (! core.isDeviceRunning())
        return;

    const auto size = std::exchange (seenBufferSize, core.getCurrentBufferSize());

    if (size > 0 && size != seenBufferSize && showBufferSize > 0 && ! savedDevice.pending)
    {
        savedDevice.bufferSize = showBufferSize;
        savedDevice.outputDeviceName = {};
        savedDevice.pending = true;
    }
}

int KsProject::getBufferSizeToSave() const
{
    auto& core = *dataModule->getAudioCore();

    if (core.isDeviceRunning() || ! savedDevice.pending || savedDevice.bufferSize <= 0)
        return core.getCurrentBufferSize();

    return savedDevice.bufferSize;
}

juce::ValueTree KsProject::describeDevicePart() const
{
    auto* core = dataModule->getAudioCore();
    juce::ValueTree part ("AudioMidiHardware");
    core->writeIODeviceProperties (part);
    part.setProperty ("BufferSize", core->getAudioDeviceSetup().bufferSize, nullptr);

    // The channel counts a save keeps follow the hardware processors, which
    // take the device's channels a moment after it starts (the device's own
    // restart when its ports change included): the machine's news, which a
    // user never chose.
    auto properties = part.getChildWithName ("IOdeviceProperties");
    properties.removeProperty ("RequiredInputs", nullptr);
    properties.removeProperty ("RequiredOutputs", nullptr);
    return part;
}

void KsProject::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* core = dataModule->getAudioCore();

    if (core == nullptr || source != core)
    {
        noteChange();
    }
    else
    {
        // The audio core tells of the device coming and going as well as of
        // the user's choices. A device lost under the show (its server
        // stopped) or back again leaves what the show keeps of it as it was:
        // only a message after which that reads otherwise is a change, and
        // not even then when the program took a device by itself.
        const auto taken = core->takeDeviceNews();
        auto part = describeDevicePart();
        const auto changed = ! part.isEquivalentTo (lastDevicePart);
        lastDevicePart = std::move (part);

        if (changed && ! taken)
            noteChange();
    }

    if (core != nullptr)
        noteDeviceBufferSize();

    if (core != nullptr && savedDevice.pending)
        compareWithRunningDevice();
}
