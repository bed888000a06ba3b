#include "project/DataModule.h"
#include "project/LoadSampler.h"
#include "storage/AppSettings.h"
#include "control/ControllerManager.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/midi/MidiProperties.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/plugins/PluginComponentRelease.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginManager.h"
#include "processors/plugins/pluginSelection.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "project/ProjectLoadLogger.h"
#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"
#include "processors/settings/PluginSettingsContainer.h"

#include <atomic>
#include <limits>

namespace
{
    // The per-user audio settings: a settings file whose key "AudioMidiSettings"
    // holds an element of that name with the device state inside.
    std::unique_ptr<SettingsStore> openAudioSettings()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1; // written when the device is kept

        juce::String refusal;
        const auto settingsFile = getSettingsFolderFile ("AudioMidiSettings.xml");
        auto file = SafeXmlFile::openPropertiesFile (settingsFile, options, "AudioMidiSettings.refused.xml", refusal);

        // Told as every refused settings file is: read at start-up, a box
        // here would hold the keys before the show has begun.
        if (refusal.isNotEmpty())
            RefusedFile::report (settingsFile, "not read, the audio device starts with its defaults: " + refusal);

        return file;
    }
}

DataModule::DataModule (bool openAudioDevice)
    : project (std::make_unique<KsProject> (this)),
      processorSelection (std::make_unique<pluginSelection>())
{
    controllerManager = std::make_unique<ControllerManager> (this);
    pluginManager = std::make_unique<PluginManager> (*this);
    audioCore = std::make_unique<AudioCore> (*this);
    cueListManager = std::make_unique<CueListManager> (this);
    thumbnailCache = std::make_unique<juce::AudioThumbnailCache> (50);

    // Every change of the rig marks the project changed.
    audioCore->addChangeListener (project.get());
    audioCore->getRouter()->addChangeListener (project.get());
    audioCore->getChainManager()->addChangeListener (project.get());
    cueListManager->addChangeListener (project.get());
    processorListeners.add (project.get());
    audioCore->getGraphProcessor()->onSettingChanged = [changed = project.get()] { changed->setChanged(); };

    if (! openAudioDevice)
        return;

    loadAudioMidiSettings();
    audioCore->resumeProcessing();
    loadSampler = std::make_unique<LoadSampler> (*this);
}

DataModule::~DataModule()
{
    loadSampler.reset();
    saveAudioMidiSettings();
    audioCore->closeAudioDevice();
    processorListeners.clear();
    thumbnailCache.reset();
    controllerManager.reset();
    cueListManager.reset();

    if (globalSnapshots != nullptr)
        audioCore->getChainManager()->removeProcessorAddRemoveListener (globalSnapshots.get());

    globalSnapshots.reset();
    audioCore.reset();

    // Last: the engine has let go of every plug-in, and the known list is
    // written on the way out.
    pluginManager.reset();
}

MidiHandler* DataModule::getMidiHandler() const noexcept { return audioCore->getMidiHandler(); }
AudioCueEngine* DataModule::getAudioCueEngine() const noexcept { return audioCore->getAudioCueEngine(); }

KsProcessorBase* DataModule::getProcessorById (int id) const
{
    if (auto* plugin = pluginManager->getPluginById (id))
        return plugin;

    return audioCore->getChainManager()->getChainById (id);
}

KsProcessorBase* DataModule::getNextProcessor (KsProcessorBase* processor) const
{
    if (auto* chain = dynamic_cast<ProcessorChain*> (processor))
    {
        auto* next = audioCore->getChainManager()->getNextChain (chain);
        return next != chain ? next : nullptr;
    }

    if (auto* plugin = dynamic_cast<PluginContainer*> (processor))
    {
        for (int i = 0; i < pluginManager->getNumPlugins(); ++i)
            if (pluginManager->getPlugin (i) == plugin)
                return pluginManager->getPlugin (i + 1);
    }

    return nullptr;
}

void DataModule::midiPanic()
{
    for (int i = 0; i < pluginManager->getNumPlugins(); ++i)
        pluginManager->getPlugin (i)->getMidiProperties().requestPanic();
}

void DataModule::sampleProcessingLoad()
{
    if (audioCore->isOfflineMode() || audioCore->getCurrentAudioDevice() == nullptr)
        return;

    updatePeakLoad (audioCore->getCpuUsage());
}

double DataModule::getAndResetPeakLoad() noexcept
{
    const auto peak = (double) (float) peakLoad;
    peakLoad = 0.0;
    return peak;
}

bool DataModule::isProcessorIdInUse (int id) const
{
    if (id < firstFreeProcessorId)
        return true;

    // A plug-in the load left out keeps its id for when it comes back.
    if (project != nullptr && project->getLeftOutParts().isLeftOutId (id))
        return true;

    if (audioCore != nullptr)
    {
        if (audioCore->getRouter()->hasNode ((std::uint32_t) id))
            return true;

        // Plug-ins inside chains are no graph nodes: their ids are found
        // only in their chains.
        if (auto* chains = audioCore->getChainManager())
        {
            if (chains->getChainById (id) != nullptr)
                return true;

            for (int i = 0; i < chains->getNumChains(); ++i)
                if (chains->getChain (i)->getPluginById (id) != nullptr)
                    return true;
        }
    }

    // Every plug-in is listed here, also those inside chains (which are no
    // graph nodes of their own).
    if (pluginManager != nullptr && pluginManager->getPluginById (id) != nullptr)
        return true;

    return false;
}

int DataModule::createUniqueProcessorId (int proposal) const
{
    constexpr juce::int64 largestId = std::numeric_limits<juce::int32>::max();

    juce::int64 id = proposal;

    if (id <= 0)
    {
        // The millisecond counter, halved once its top bit is set.
        auto counter = juce::Time::getApproximateMillisecondCounter();

        if (counter > (juce::uint32) largestId)
            counter >>= 1;

        id = counter;
    }

    for (juce::int64 tries = 0; tries <= largestId; ++tries, ++id)
    {
        if (id > largestId || id < firstFreeProcessorId)
            id = firstFreeProcessorId;

        if (! isProcessorIdInUse ((int) id))
            return (int) id;
    }

    jassertfalse; // every positive id taken
    return firstFreeProcessorId;
}

void DataModule::loadAudioMidiSettings()
{
    auto stored = openAudioSettings()->getXmlValue ("AudioMidiSettings");
    const auto* state = stored != nullptr ? stored->getChildByName ("AudioDeviceState") : nullptr;
    const bool nothingStored = state == nullptr || state->getFirstChildElement() == nullptr;
    audioDeviceError = audioCore->restoreDeviceState (stored.get());

    // The device the program opened by itself is the one it stands by from
    // now on: kept at once, so that a start after a crash or a power cut
    // waits for it as for one the user chose.
    if (nothingStored && audioCore->isDeviceRunning())
        saveAudioMidiSettings();
}

void DataModule::saveAudioMidiSettings()
{
    if (audioCore == nullptr || audioCore->getCurrentAudioDevice() == nullptr)
        return;

    juce::XmlElement settingsElement ("AudioMidiSettings");
    audioCore->saveDeviceState (settingsElement);

    auto file = openAudioSettings();
    file->setValue ("AudioMidiSettings", &settingsElement);

    if (! file->saveIfNeeded())
        writeToDebugLog ("AudioMidiSettings.xml could not be written");
}

//==============================================================================
void DataModule::createGlobalSnapshotList (UiComponent* ui)
{
    if (globalSnapshots != nullptr)
    {
        removeProcessorAddRemoveListener (globalSnapshots.get());
        audioCore->getChainManager()->removeProcessorAddRemoveListener (globalSnapshots.get());
        globalSnapshots.reset();
    }

    uiComponent = ui;
    globalSnapshots = std::make_unique<GlobalSnapshotList> (this, ui);
    addProcessorAddRemoveListener (globalSnapshots.get());
    audioCore->getChainManager()->addProcessorAddRemoveListener (globalSnapshots.get());
}

void DataModule::addProcessorAddRemoveListener (ProcessorAddRemoveListener* listener) { processorListeners.add (listener); }
void DataModule::removeProcessorAddRemoveListener (ProcessorAddRemoveListener* listener) { processorListeners.remove (listener); }

void DataModule::sendProcessorInserted (KsProcessorBase* processor)
{
    processorListeners.call ([processor] (ProcessorAddRemoveListener* l) { l->processorInserted (processor); });
}

void DataModule::addPlugin (std::shared_ptr<PluginContainer>& out, const juce::PluginDescription& description,
                            int pluginUid, bool addToGraph, ProcessorChain* chain)
{
    out.reset();

    double sampleRate = 48000.0;
    int blockSize = 512;

    if (auto* device = audioCore->getCurrentAudioDevice())
    {
        sampleRate = device->getCurrentSampleRate();
        blockSize = device->getCurrentBufferSizeSamples();
    }

    juce::String error;
    out = pluginManager->createPluginContainer (description, sampleRate, blockSize, error);
    writeToDebugLog ("Container loaded " + juce::String ((int) sampleRate) + " " + juce::String (blockSize));

    if (out != nullptr)
    {
        const auto id = pluginUid != 0 ? pluginUid : createUniqueProcessorId (0);
        out->setProcessorId (id);

        if (chain != nullptr)
            out->setOwnerChain (chain);

        if (addToGraph)
        {
            out->suspend (true);
            audioCore->getRouter()->addNode (out, (std::uint32_t) id);
        }

        std::shared_ptr<KsProcessorBase> added = out;
        processorListeners.call ([&added] (ProcessorAddRemoveListener* l) { l->processorAdded (added); });
    }
    else
    {
        const auto message = "The plugin " + description.name + " could not be loaded." + (error.isNotEmpty() ? " " + error : juce::String());
        writeToDebugLog ("Error loading plugin: " + message);
        ProjectDialogs::notify ("Error loading plugin", message);
    }

    writeToDebugLog ("Plugin Loaded " + description.name);
}

void DataModule::duplicatePlugin (std::shared_ptr<PluginContainer>& out, KsProcessorBase* source,
                                  bool placeInGraph, ProcessorChain* chain)
{
    out.reset();
    auto* container = dynamic_cast<PluginContainer*> (source);

    if (container == nullptr || container->getPluginInstance() == nullptr)
        return;

    juce::PluginDescription description;
    container->getPluginInstance()->fillInPluginDescription (description);
    writeToDebugLog ("duplicatePlugin");
    addPlugin (out, description, 0, placeInGraph, chain);

    if (out == nullptr)
        return;

    // Everything of the source (state, program, snapshots, processor
    // settings) but its id and name, whether the copy goes into the graph or
    // into a chain.
    PluginSettingsContainer settings (*container);
    settings.applyTo (*out, false);

    // A copy placed in the graph is wired like any plug-in the user adds.
    if (chain == nullptr && placeInGraph)
    {
        applyDefaultPatch (out->getProcessorId());
        out->suspend (false);
    }

    sendProcessorInserted (out.get());
}

void DataModule::loadPluginFromTree (std::shared_ptr<PluginContainer>& out, const juce::ValueTree& pluginTree, bool addToGraph,
                                     bool useSavedId, bool newId, ProcessorChain* chain, ProjectLoadLogger* logger)
{
    out.reset();

    const auto typeId = pluginTree["pluginTypeId"].toString();
    const auto typeName = pluginTree["pluginTypeName"].toString();
    const auto name = pluginTree["pluginName"].toString();

    // A new id is one that nothing else holds (addPlugin makes it for 0),
    // rather than the bare millisecond counter, which two plug-ins loaded
    // within one millisecond would share.
    int id = 0;

    // A plug-in that is not made is kept as stored by its caller; the
    // project remembers it as missing, so that its global snapshot entries
    // and its routing stay for the next save.
    const auto leaveOut = [this, &pluginTree]
    {
        project->setPluginMissing (true);

        if (project->getLeftOutParts().isLoading())
            project->getLeftOutParts().notePlugin ((int) (juce::uint32) (juce::int64) pluginTree["pluginUid"]);
    };

    if (useSavedId)
    {
        // Cues, snapshots and controllers find the plug-in by its stored id.
        // One that is missing, reserved or already held (a damaged project,
        // two entries with the same id) would make two processors answer to
        // it: the plug-in gets a fresh id then, and the caller renames what
        // in the same load refers to it.
        const auto storedId = (int) (juce::uint32) (juce::int64) pluginTree["pluginUid"];

        if (storedId >= firstFreeProcessorId && ! isProcessorIdInUse (storedId))
            id = storedId;
        else
            writeToDebugLog ("Plugin " + juce::String (storedId) + " is loaded under a new id: its stored id is missing or taken");
    }
    else
    {
        juce::ignoreUnused (newId);
    }

    // Everything of the entry is read, and its values checked, before a
    // plug-in is made for it.
    PluginSettingsContainer settings;
    settings.readPluginFromValueTree (pluginTree);

    if (settings.readProblem.isNotEmpty())
    {
        project->getLeftOutParts().report ("Plugin not loaded", "The plugin " + name + " (" + typeName + ") was not loaded: " + settings.readProblem);
        leaveOut();
        return;
    }

    auto description = pluginManager->findPluginDescriptionLoose (typeId);

    if (logger != nullptr)
    {
        logger->setLastAction ("plugin " + typeName);

        if (logger->shouldSkip ("plugin " + typeName))
        {
            leaveOut();
            return;
        }
    }

    const auto format = typeId.containsChar ('-') ? typeId.upToFirstOccurrenceOf ("-", false, false) : juce::String();

    if (description == nullptr)
        description = pluginManager->findPluginDescription (typeName, format);

    const bool silent = settings::getBool ("silentProjectLoad", false);

    if (description == nullptr && ! silent
        && ProjectDialogs::confirm ("Plugin not found",
                                    "The plugin " + typeName + "(" + format + ")" + " could not be found on this system.\n"
                                        "Do you want to select a different plugin to replace it?\n"
                                        "To make sure the new plugin can load existing snapshots, please make sure to replace with the same format (AU/VST)\n"
                                        " \n(Full id " + typeId + ")"))
    {
        choosePlugin (description, {});
    }

    if (description == nullptr)
    {
        leaveOut();
        writeToDebugLog ("Plugin missing: " + typeName + " (" + typeId + ")");

        if (! silent)
            ProjectDialogs::notify ("Plugin missing",
                                    "The plugin " + name + " (" + typeName + ") " + "can not be found on this system and will not be loaded");
        return;
    }

    addPlugin (out, *description, id, addToGraph, chain);

    if (out == nullptr)
    {
        leaveOut();
        return;
    }

    const auto givenId = out->getProcessorId();
    settings.applyTo (*out, useSavedId);

    // The stored settings carry an id of their own; the plug-in answers to
    // the one it was given above.
    out->setProcessorId (givenId);

    if (addToGraph)
    {
        writeToDebugLog ("Add to graph");
        const auto busses = pluginTree.getChildWithName ("bussesLayout");

        if (busses.isValid())
        {
            writeToDebugLog ("Layout is valid");
            PluginContainer::restoreBusesLayout (*out, busses);
        }
        else
        {
            out->setBusChannelCountByIndex (out->getMaxMainBusChannels (true), 0, true);
            out->setBusChannelCountByIndex (out->getMaxMainBusChannels (false), 0, false);
        }
    }
}

void DataModule::removePluginContainer (std::shared_ptr<PluginContainer> plugin, bool ask)
{
    if (plugin == nullptr)
        return;

    if (ask && ! ProjectDialogs::askQuestion ("Remove plugin?", "Do you want to remove " + plugin->getName() + " from the project?"))
        return;

    processorListeners.call ([&plugin] (ProcessorAddRemoveListener* l) { l->processorRemoved (plugin.get()); });

    // The selection's listeners hear of it now, not from a message that
    // would reach them after the plug-in is gone.
    processorSelection->deselect (plugin.get());
    processorSelection->dispatchPendingMessages();

    keepUntilSettled (plugin);
    pluginManager->removePluginFromList (plugin);

    auto* router = audioCore->getRouter();
    const auto nodeId = (std::uint32_t) plugin->getProcessorId();

    if (plugin->isInsideChain() && plugin->getOwnerChain() != nullptr)
        plugin->getOwnerChain()->removePlugin (plugin);
    else if (router->getProcessorForNodeId (nodeId).get() == plugin.get()) // not a replacement under its id
        router->removeNode (nodeId);
}

void DataModule::removeAllPlugins()
{
    RemovalBatch batch (*this);

    while (auto first = pluginManager->getFirstPlugin())
    {
        const auto count = pluginManager->getNumPlugins();
        removePluginContainer (first, false);

        // Never loop on a plug-in that would not leave the list.
        if (pluginManager->getNumPlugins() == count)
            pluginManager->removePluginFromList (first);
    }
}

namespace
{
    // Runs the messages queued so far (and no later ones), for at most the
    // given time: what the user interface posted about the processors that
    // just left, without waiting out a fixed pump.
    void dispatchQueuedMessages (int maxMilliseconds)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        if (mm == nullptr)
            return;

        auto reached = std::make_shared<std::atomic<bool>> (false);

        if (! juce::MessageManager::callAsync ([reached] { *reached = true; }))
            return;

        const auto end = juce::Time::getMillisecondCounterHiRes() + maxMilliseconds;

        while (! *reached && juce::Time::getMillisecondCounterHiRes() < end)
            mm->runDispatchLoopUntil (0);
    }
} // namespace

DataModule::RemovalBatch::RemovalBatch (DataModule& d) : data (d) { ++data.removalBatches; }

DataModule::RemovalBatch::~RemovalBatch()
{
    if (--data.removalBatches > 0 || data.removedInBatch.empty())
        return;

    dispatchQueuedMessages (50);

    // Released after the wait: their destructors may post messages of their own.
    auto removed = std::move (data.removedInBatch);
    data.removedInBatch.clear();

    // Each plug-in's instance is deleted here, on the message thread; its
    // component's last reference goes on a worker while the next one is
    // deleted.
    PluginComponentRelease lastReferences;

    for (auto& processor : removed)
    {
        if (auto* container = dynamic_cast<PluginContainerBase*> (processor.get()))
            if (processor.use_count() == 1 && container->getPluginInstance() != nullptr)
                lastReferences.keep (*container->getPluginInstance());

        processor.reset();
        lastReferences.handOver();
    }

    lastReferences.finish();
}

void DataModule::keepUntilSettled (std::shared_ptr<KsProcessorBase> processor)
{
    if (removalBatches > 0)
    {
        removedInBatch.push_back (std::move (processor));
        return;
    }

    // Pending user-interface work lets go of the processor first.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (50);
}

void DataModule::removePlugin (KsProcessorBase* processor, bool ask)
{
    removePluginContainer (pluginManager->getSharedPlugin (dynamic_cast<PluginContainer*> (processor)), ask);
}

void DataModule::refreshChainViews (ProcessorChain* chain, int index)
{
    if (chain != nullptr && moveChainInViews)
        moveChainInViews (chain, index);
}

void DataModule::duplicateProcessor (std::shared_ptr<PluginContainer>& out, KsProcessorBase* source)
{
    out.reset();
    auto* container = dynamic_cast<PluginContainer*> (source);

    if (container == nullptr)
        return;

    if (auto* chain = container->isInsideChain() ? container->getOwnerChain() : nullptr)
        chain->movePlugin (chain->getNumPlugins(), container, true);
    else
        duplicatePlugin (out, source, true, nullptr);
}

void DataModule::insertPluginBefore (KsProcessorBase* existing, std::shared_ptr<PluginContainer> newPlugin)
{
    if (existing == nullptr || newPlugin == nullptr)
        return;

    auto& router = *audioCore->getRouter();
    const auto e = (std::uint32_t) existing->getProcessorId();
    const auto n = (std::uint32_t) newPlugin->getProcessorId();
    const auto channels = juce::jmin (existing->getTotalNumInputChannels(), newPlugin->getTotalNumInputChannels());

    for (int i = 0; i < channels; ++i)
        for (const auto& c : router.getConnectionsTo (e, i))
            router.addConnection (c.sourceNodeId, n, c.sourceChannel, i, false);

    for (int i = 0; i < existing->getTotalNumInputChannels(); ++i)
        router.removeConnectionsTo (e, i, false);

    router.connectOutputsToInputs (newPlugin.get(), existing);
}

void DataModule::insertPluginAfter (KsProcessorBase* existing, std::shared_ptr<PluginContainer> newPlugin)
{
    if (existing == nullptr || newPlugin == nullptr)
        return;

    auto& router = *audioCore->getRouter();
    const auto e = (std::uint32_t) existing->getProcessorId();
    const auto n = (std::uint32_t) newPlugin->getProcessorId();
    const auto channels = juce::jmin (existing->getTotalNumOutputChannels(), newPlugin->getTotalNumOutputChannels());

    for (int i = 0; i < channels; ++i)
        for (const auto& c : router.getConnectionsFrom (e, i))
            router.addConnection (n, c.destinationNodeId, i, c.destinationChannel, false);

    for (int i = 0; i < existing->getTotalNumOutputChannels(); ++i)
        for (const auto& c : router.getConnectionsFrom (e, i))
            router.removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, false);

    router.connectOutputsToInputs (existing, newPlugin.get());
}

void DataModule::choosePlugin (std::unique_ptr<juce::PluginDescription>& out, juce::Rectangle<int> screenArea)
{
    out.reset();

    if (pluginChooser != nullptr)
        out = pluginChooser (screenArea);
}

void DataModule::choosePluginFor (std::unique_ptr<juce::PluginDescription>& out, juce::Component* component)
{
    choosePlugin (out, component != nullptr ? component->getScreenBounds() : juce::Rectangle<int>());
}

void DataModule::choosePluginAndAddAt (std::shared_ptr<PluginContainer>& out, juce::Rectangle<int> screenArea, ProcessorChain* chain)
{
    out.reset();
    std::unique_ptr<juce::PluginDescription> description;
    choosePlugin (description, screenArea);

    if (description != nullptr)
        addNewPlugin (out, *description, true, chain);
}

void DataModule::choosePluginAndAdd (std::shared_ptr<PluginContainer>& out, juce::Component* component, ProcessorChain* chain)
{
    choosePluginAndAddAt (out, component != nullptr ? component->getScreenBounds() : juce::Rectangle<int>(), chain);
}
