/*
 * Carries out the model's operations on processors: emptying a project, selection, solo, MIDI
 * mute, default wiring and adding a plug-in. The methods take a processor or its id and pass the
 * work on to the plug-in manager, the chain manager or the router. Default wiring turns stored
 * settings into router connections and stops at the last channel the device has active. A new
 * plug-in is created, wired, resumed and only then announced to the listeners. The flag
 * exclusiveMidiMute is kept between calls, so a modifier click on MIDI mute depends on the clicks
 * before it.
 */
#include "project/DataModule.h"
#include "project/PluginWindowHost.h"
#include "project/KsProject.h"
#include "storage/AppSettings.h"
#include "control/ControllerManager.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/plugins/pluginSelection.h"
#include "processors/midi/MidiProperties.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr std::uint32_t hardwareInputNode = 1;
    constexpr std::uint32_t hardwareOutputNode = 2;
    // The channel number at both ends of a MIDI connection; audio connections count their channels
    // from 0.
    constexpr int midiChannel = 4096;
}

void DataModule::clearAll()
{
    // Declared first, so it ends last: the processors removed below stay alive until the
    // snapshots, cues and controllers have been dealt with too.
    RemovalBatch batch (*this);
    audioCore->suspendProcessing();
    audioCore->getChainManager()->removeAllChains();
    removeAllPlugins();
    // The audio cues reach the outputs from a node of their own, which is no plug-in, so removing
    // the plug-ins does not cover those connections.
    audioCore->getRouter()->removeConnectionsToHardwareOutputs();

    // The list exists only once createGlobalSnapshotList has run; a model without a user interface
    // has none.
    if (globalSnapshots != nullptr)
        globalSnapshots->clearAll();

    cueListManager->stopProcessing();
    controllerManager->resetToDefault();
}

void DataModule::selectProcessor (KsProcessorBase* processor)
{
    // Null leaves the present selection as it is instead of emptying it.
    if (processor != nullptr)
        processorSelection->selectOnly (processor);
}

void DataModule::showPluginWindow (KsProcessorBase* processor, bool close)
{
    if (pluginWindows == nullptr)
        return;

    if (close)
        pluginWindows->closePluginWindow (processor);
    else
        pluginWindows->showPluginWindow (processor);
}

void DataModule::deselectProcessor (KsProcessorBase* processor)
{
    processorSelection->deselect (processor);
}

bool DataModule::isSoloed (KsProcessorBase* processor) const
{
    if (processor == nullptr)
        return false;

    if (project->getUseSIPmode())
    {
        // Solo in place belongs to chains, so a plug-in reports false here even while its listen
        // flag is set.
        auto* chain = dynamic_cast<ProcessorChain*> (processor);
        return chain != nullptr && chain->isSoloed();
    }

    return processor->getListenFlag();
}

void DataModule::setSolo (KsProcessorBase* processor, bool on)
{
    // The same call serves both solo modes; the mode matters here only when isSoloed reads the
    // state back.
    if (processor != nullptr)
        processor->setListening (on);
}

void DataModule::toggleMidiMute (KsProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    // Ctrl counts as the pop-up modifier here on every system.
    const auto modifiers = juce::ModifierKeys::getCurrentModifiers();

    if (! (modifiers.isPopupMenu() || modifiers.isCtrlDown()))
    {
        // A plain click also ends a MIDI solo, so the next modifier click starts a new one instead
        // of moving or releasing the old.
        processor->setMidiMute (! processor->getMidiProperties().isMidiMuted(), true);
        exclusiveMidiMute = false;
        return;
    }

    // The mute state that the rest will get; the clicked processor gets the opposite. With no solo
    // active it is true. During a solo, a click on a muted processor gives true again and the solo
    // moves there, while a click on the soloed, unmuted one gives false: the rest open, it is
    // muted and the solo ends.
    const bool others = exclusiveMidiMute ? processor->getMidiProperties().isMidiMuted() : true;
    exclusiveMidiMute = others;

    auto* chainClicked = dynamic_cast<ProcessorChain*> (processor);
    auto* chains = audioCore->getChainManager();

    for (int i = 0; i < pluginManager->getNumPlugins(); ++i)
    {
        auto* plugin = pluginManager->getPlugin (i);

        if (plugin == processor)
            continue;

        // Plug-ins of the clicked chain follow the chain; muted with the rest, they would stay
        // silent inside the soloed chain.
        const bool insideClickedChain = chainClicked != nullptr && plugin->getOwnerChain() == chainClicked;
        plugin->setMidiMute (insideClickedChain ? ! others : others, true);
    }

    if (chainClicked != nullptr)
    {
        for (int i = 0; i < chains->getNumChains(); ++i)
            if (auto* chain = chains->getChain (i); chain != chainClicked)
                chain->setMidiMute (others, true);
    }
    else if (auto* plugin = dynamic_cast<PluginContainer*> (processor); plugin != nullptr && plugin->getOwnerChain() != nullptr)
    {
        // The plug-in's MIDI arrives through its chain.
        plugin->getOwnerChain()->setMidiMute (! others, true);
    }

    processor->setMidiMute (! others, true);
}

void DataModule::applyDefaultPatch (int pluginUid)
{
    auto* plugin = pluginManager->getPluginById (pluginUid);

    if (plugin == nullptr)
        return;

    const int firstInput = settings::getInt ("defaultInputPatchCh", -1);
    const int firstOutput = settings::getInt ("defaultOutputPatchCh", -1);
    const int midiDevice = settings::getInt ("defaultMidiPatchCh", -1);
    auto* router = audioCore->getRouter();
    const auto id = (std::uint32_t) pluginUid;

    if (firstInput >= 0)
    {
        // With a first channel of 6, 8 active inputs and a plug-in with 4, channels 6 and 7 go to
        // plug-in inputs 0 and 1; the next would be 8, so the loop ends.
        const int available = audioCore->getNumActiveInputChannels (true);

        for (int i = 0; i < plugin->getMainBusNumInputChannels() && firstInput + i < available; ++i)
            router->addConnection (hardwareInputNode, id, firstInput + i, i, false);
    }

    if (firstOutput >= 0)
    {
        const int available = audioCore->getNumActiveOutputChannels (true);

        for (int i = 0; i < plugin->getMainBusNumOutputChannels() && firstOutput + i < available; ++i)
            router->addConnection (id, hardwareOutputNode, i, firstOutput + i, false);
    }

    // Only a chosen device replaces the MIDI inputs the node already has; with 0 or -1 they stay
    // untouched.
    if (midiDevice > 0)
    {
        router->removeMidiInputConnections (id, false);
        router->addConnection ((std::uint32_t) midiDevice, id, midiChannel, midiChannel, false);
    }
}

void DataModule::applyAudioCueDefaultPatch()
{
    constexpr int stereoPair = 2;
    // The fallback is 0 here but -1 in applyDefaultPatch: without a stored choice the cues are
    // wired and a plug-in is not.
    const int firstOutput = settings::getInt ("defaultOutputPatchCh", 0);

    if (firstOutput < 0)
        return;

    const int available = audioCore->getNumActiveOutputChannels (true);

    for (int i = 0; i < stereoPair && firstOutput + i < available; ++i)
        audioCore->getRouter()->addConnection (AudioEngine::audioCueEngineNodeId, hardwareOutputNode, i, firstOutput + i, true);
}

void DataModule::addMidiInputsToMenu (juce::PopupMenu& menu, int nodeId) const
{
    menu.addItem (-1, "Not Connected", true, false);

    for (const auto& device : *audioCore->getMidiHandler()->getInputDeviceList())
    {
        if (! device->isEnabled())
            continue;

        // The item id is the device's node id, so a caller can use the menu's result directly as a
        // connection source. JUCE returns 0 for a dismissed menu, which differs from -1 for "Not
        // Connected".
        const auto deviceId = device->getDeviceId();
        const bool connected = audioCore->getRouter()->isConnected ((std::uint32_t) deviceId, midiChannel, (std::uint32_t) nodeId, midiChannel);
        menu.addItem (deviceId, device->getUserLabel(), true, connected);
    }
}

void DataModule::addNewPlugin (std::shared_ptr<PluginContainer>& out, const juce::PluginDescription& description,
                               bool placeInGraph, ProcessorChain* chain)
{
    // The 0 asks for a new id. A chain's plug-in never goes into the graph here, even with
    // placeInGraph set; the caller inserts it into the chain.
    addPlugin (out, description, 0, placeInGraph && chain == nullptr, chain);

    if (out == nullptr)
        return;

    if (chain == nullptr && placeInGraph)
    {
        applyDefaultPatch (out->getProcessorId());
        // addPlugin left it suspended, so it processes nothing until its connections are in place.
        out->suspend (false);
    }

    sendProcessorInserted (out.get());
}
