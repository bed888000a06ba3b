/*
 * Holds one stored picture of the whole rig: window layout, audio and MIDI connections, tempo,
 * controller map and one settings entry per chain and per plug-in. Capture refreshes the entries
 * in place, matching them to live processors by id, and recall looks the processors up by that id
 * again, so an entry whose processor has gone does nothing. The filter can hold back single
 * aspects or whole processors, and isolated processors keep their settings. For a timed recall,
 * prepareParameterFade works out the increments that applyFadeStep then uses, so it must run
 * first. The tree functions store all this, and two static ones carry chosen plug-ins' parts from
 * one stored tree to another.
 */
#include "processors/snapshots/GlobalSnapshot.h"

#include "processors/chains/ChainManager.h"
#include "processors/settings/ChainSettingsContainer.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/snapshots/GlobalSnapshotRecallSteps.h"
#include "processors/KsProcessorBase.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/settings/PluginSettingsContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "control/ControllerManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/PatchContainer.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/Workspace.h"

namespace
{
    const juce::Identifier idKey ("GSid");
    const juce::Identifier nameKey ("GSname");
    const juce::Identifier updateTimeKey ("GSupdateTime");
    // Not in older files: they leave the active map alone until captured again.
    const juce::Identifier mapIdKey ("GSmapId");
    const juce::Identifier workspaceType ("Workspace");
    const juce::Identifier midiPatchType ("MidiPatch");
    const juce::Identifier audioPatchType ("AudioPatch");
    const juce::Identifier tempoType ("TempoAndSync");
    const juce::Identifier tempoKey ("Tempo");
    const juce::Identifier playingKey ("Playing");
    const juce::Identifier midiClockKey ("MidiClockActive");
    const juce::Identifier numeratorKey ("TimeSigNum");
    const juce::Identifier denominatorKey ("TimeSigDenum");
    const juce::Identifier chainsType ("Chains");
    const juce::Identifier chainType ("Chain");
    const juce::Identifier chainIdKey ("ChainId");
    const juce::Identifier pluginsType ("Plugins");
    const juce::Identifier pluginType ("Plugin");
    const juce::Identifier pluginIdKey ("PluginId");
    const juce::Identifier filterType ("GlobalSnapshotFilter");

    // 32-bit ids are stored widened to 64 bits as their unsigned value, so an
    // id above 2147483647 is written positive; reading takes the low 32 bits.
    juce::var storeId (juce::uint32 value) { return (juce::int64) value; }
    // A processor id of -2 is written as 4294967294; the low 32 bits are the same pattern, and the
    // entry constructors' cast to int gives -2 again. A missing key reads as 0.
    juce::uint32 readId (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        return (juce::uint32) (juce::int64) tree.getProperty (key, 0);
    }

    // One list child ("Chains", "Plugins") holding one child per entry.
    template <typename Entry>
    void appendEntries (juce::ValueTree& tree, const juce::Identifier& listType,
                        const juce::Identifier& entryType, const juce::OwnedArray<Entry>& entries)
    {
        juce::ValueTree listTree (listType);

        for (auto* entry : entries)
        {
            juce::ValueTree entryTree (entryType);
            entry->writeToValueTree (entryTree);
            listTree.appendChild (entryTree, nullptr);
        }

        tree.appendChild (listTree, nullptr);
    }

    // A second entry of one processor (a damaged or hand-edited file) would be
    // recalled after the first and, since capture updates only the first,
    // bring back stale settings over fresh ones: the first one read wins.
    template <typename Entry>
    void readEntries (const juce::ValueTree& listTree, juce::OwnedArray<Entry>& entries)
    {
        // Emptied even when the list child is missing, because looping over an invalid tree yields
        // nothing: a load replaces the entries and does not merge them.
        entries.clear();

        for (const auto& child : listTree)
        {
            // The entry is built completely before its id is compared; a duplicate stays with the
            // unique_ptr and is deleted at the end of the round.
            auto entry = std::make_unique<Entry> (child);
            bool known = false;

            for (auto* existing : entries)
                known = known || existing->getId() == entry->getId();

            if (! known)
                entries.add (entry.release());
        }
    }

    // The entry of this processor, appended when there is none yet.
    template <typename Entry>
    Entry& findOrAppendEntry (juce::OwnedArray<Entry>& entries, int processorId)
    {
        for (auto* entry : entries)
            if (entry->getId() == processorId)
                return *entry;

        // The array owns the entry and stores a pointer to it, so the returned reference stays
        // good when later entries make the array grow.
        return *entries.add (new Entry (processorId));
    }

    template <typename Entry>
    void removeEntriesWithId (juce::OwnedArray<Entry>& entries, int processorId)
    {
        // Runs from the end, because a removal shifts the entries behind it; counting upwards
        // would skip the one that moves into the gap.
        for (int i = entries.size(); --i >= 0;)
            if (entries.getUnchecked (i)->getId() == processorId)
                entries.remove (i);
    }
}

//==============================================================================
GlobalSnapshot::ChainEntry::ChainEntry (int id)
    : processorId (id),
      settings (std::make_unique<ChainSettingsContainer>())
{
}

// The delegated constructor sets the id and creates the settings, so they exist when the body
// reads into them.
GlobalSnapshot::ChainEntry::ChainEntry (const juce::ValueTree& stored)
    : ChainEntry ((int) readId (stored, chainIdKey))
{
    settings->readFromValueTree (stored);
}

GlobalSnapshot::ChainEntry::~ChainEntry() = default;

void GlobalSnapshot::ChainEntry::writeToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (chainIdKey, storeId ((juce::uint32) processorId), nullptr);
    settings->writeToValueTree (tree);
}

void GlobalSnapshot::ChainEntry::capture (ProcessorChain& chain)
{
    processorId = chain.getProcessorId();
    settings->captureFrom (chain);
}

void GlobalSnapshot::ChainEntry::recallIfNotIsolated (ProcessorChain& chain, const GlobalSnapshotFilter& snapshotFilter)
{
    // What counts is whether the live chain is isolated now, not the isolate flag captured with
    // the entry.
    if (! chain.isIsolated())
        settings->recallFiltered (chain, snapshotFilter);
}

bool GlobalSnapshot::ChainEntry::containsProcessor (int id) const
{
    return settings->containsProcessor (id);
}

//==============================================================================
GlobalSnapshot::PluginEntry::PluginEntry (int id)
    : processorId (id),
      settings (std::make_unique<PluginSettingsContainer>())
{
}

GlobalSnapshot::PluginEntry::PluginEntry (const juce::ValueTree& stored)
    : PluginEntry ((int) readId (stored, pluginIdKey))
{
    // It must be this method: readFromValueTree is not overridden for plug-ins and would read the
    // common settings only, leaving out state, snapshot list and minimal view.
    settings->readPluginFromValueTree (stored);
}

GlobalSnapshot::PluginEntry::~PluginEntry() = default;

void GlobalSnapshot::PluginEntry::writeToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (pluginIdKey, storeId ((juce::uint32) processorId), nullptr);
    // The tree passed in is itself of type "Plugin" and gets a second "Plugin" inside, next to the
    // common settings. Reading relies on that nesting, as it looks for a child of that name in the
    // entry.
    settings->writeToValueTree (tree);
}

void GlobalSnapshot::PluginEntry::capture (PluginContainer& plugin)
{
    processorId = plugin.getProcessorId();
    settings->captureFrom (plugin);
}

void GlobalSnapshot::PluginEntry::recallIfNotIsolated (PluginContainer& plugin, const GlobalSnapshotFilter& snapshotFilter)
{
    if (! plugin.isIsolated())
        settings->recallFiltered (plugin, snapshotFilter);
}

// Sets one increment per live parameter, by index, from the present value towards the stored one.
// They are worked out once per fade, so a parameter that something else moves meanwhile ends off
// its target by that much until the final recall.
void GlobalSnapshot::PluginEntry::prepareFade (PluginContainer& plugin, juce::int64 fadeTimeMs)
{
    const auto parameters = plugin.getPluginParameters();
    auto& stored = *settings->snapshot;
    fadeIncrements.resize (parameters.size());

    // A parameter the snapshot holds no value for (an entry read from a
    // damaged file, a plug-in that gained parameters) stays where it is:
    // fading it towards 0 would leave it there, as the final recall has no
    // value for it either.
    for (int j = 0; j < parameters.size(); ++j)
        fadeIncrements.set (j, j < stored.getNumParameters()
                                   ? fadeIncrement (stored.getParameterValue (j), (double) parameters.getUnchecked (j)->getValue(), fadeTimeMs)
                                   : 0.0f);
}

void GlobalSnapshot::PluginEntry::fadeStep (PluginContainer& plugin)
{
    // Uses the increments of the last prepareFade, so that call has to come first.
    settings->snapshot->fadeStep (plugin, fadeIncrements, nullptr);
}

//==============================================================================
GlobalSnapshot::GlobalSnapshot (DataModule* data, UiComponent* ui, GlobalSnapshotList* owningList)
    : dataModule (data),
      uiComponent (ui),
      list (owningList)
{
    // The draw asks the list whether an id is taken, so the list pointer must be set before it, as
    // the initialisers do.
    id = drawUniqueId();
    updateTime = juce::Time::currentTimeMillis();
    workspace = std::make_unique<Workspace> (uiComponent);
    midiPatch = std::make_unique<PatchContainer>();
    audioPatch = std::make_unique<PatchContainer>();
    filter.setOwner (this);
}

GlobalSnapshot::~GlobalSnapshot()
{
    // Weak references to this snapshot become null first, so that whoever holds one cannot reach
    // it while its entries are being deleted.
    masterReference.clear();
    pluginEntries.clear();
    chainEntries.clear();
}

juce::uint32 GlobalSnapshot::drawUniqueId() const
{
    // Triggers and cues find snapshots by id, so two snapshots of one list
    // never share one; 0 stands for "no snapshot" in stored triggers.
    for (;;)
    {
        // nextInt covers the full 32-bit range, so a clash is rare and another draw settles it.
        // Without a list only 0 is ruled out.
        const auto candidate = (juce::uint32) juce::Random::getSystemRandom().nextInt();

        if (candidate != 0 && (list == nullptr || list->getSnapshotById (candidate) == nullptr))
            return candidate;
    }
}

int GlobalSnapshot::getIndex() const
{
    return list != nullptr ? list->indexOf (this) : -1;
}

//==============================================================================
void GlobalSnapshot::capture()
{
    updateTime = juce::Time::currentTimeMillis();
    workspace->capture();
    // Entries of processors that no longer exist go first. Those that remain are then overwritten
    // where they stand and new processors are appended, so the entries keep their order from one
    // capture to the next.
    dropVanishedEntries();
    capturePlugins();
    captureChains();

    auto* router = dataModule->getAudioCore()->getRouter();
    // Both patches start empty, so that no connection of an earlier capture can remain in them.
    audioPatch->clear();
    midiPatch->clear();
    router->captureAudioPatch (*audioPatch);
    router->captureMidiPatch (*midiPatch);

    controllerMapId = dataModule->getControllerManager()->getActiveMapId();
    captureTempo();

    // A snapshot of the list is saved with the project, whichever control
    // took it; the rig's state a save writes is captured without a list.
    if (list != nullptr)
        if (auto* project = dataModule->getProject())
            project->setChanged();

    sendChangeMessage();
}

void GlobalSnapshot::captureTempo()
{
    auto* transport = dataModule->getAudioCore()->getGraphProcessor();
    midiClockActive = transport->isMidiClockActive();
    playing = transport->isPlaying();
    timeSigDenominator = transport->getTimeSignatureDenominator();
    timeSigNumerator = transport->getTimeSignatureNumerator();
    tempo = transport->getTempo();
}

void GlobalSnapshot::captureChains()
{
    auto* chains = dataModule->getAudioCore()->getChainManager();

    for (int i = 0; i < chains->getNumChains(); ++i)
        if (auto* chain = chains->getChain (i))
            findOrAppendEntry (chainEntries, chain->getProcessorId()).capture (*chain);
}

void GlobalSnapshot::capturePlugins()
{
    auto* plugins = dataModule->getPluginManager();

    // Without a plug-in manager nothing is captured; dropVanishedEntries has then already removed
    // the old plug-in entries, so the list ends up empty.
    for (int i = 0; plugins != nullptr && i < plugins->getNumPlugins(); ++i)
        if (auto* plugin = plugins->getPlugin (i))
            findOrAppendEntry (pluginEntries, plugin->getProcessorId()).capture (*plugin);
}

//==============================================================================
void GlobalSnapshot::recall()
{
    GlobalSnapshotRecallSteps (*this).performAllSteps();
}

void GlobalSnapshot::recallChainEntry (int processorId)
{
    // An excluded processor is skipped before any lookup. The chain's own isolation is tested
    // later, in recallIfNotIsolated.
    if (filter.isProcessorFiltered (processorId))
        return;

    for (auto* entry : chainEntries)
    {
        if (entry->getId() == processorId)
        {
            if (auto* chain = dataModule->getAudioCore()->getChainManager()->getChainById (processorId))
                entry->recallIfNotIsolated (*chain, filter);

            // Ids are unique among the entries, so the search ends at the first match, even when
            // its chain no longer exists.
            return;
        }
    }
}

void GlobalSnapshot::recallPluginEntry (int processorId)
{
    for (auto* entry : pluginEntries)
    {
        if (entry->getId() == processorId)
        {
            // Exclusion by the filter and a missing plug-in both come back as null here, so the
            // entry needs only the isolation test.
            if (auto* plugin = findUnfilteredPlugin (*entry))
                entry->recallIfNotIsolated (*plugin, filter);

            return;
        }
    }
}

void GlobalSnapshot::recallConnectionsAndSettings()
{
    using Keys = GlobalSnapshotFilter::Keys;

    if (! filter.isFiltered (Keys::audioPatch))
        applyPatch (*audioPatch);

    if (! filter.isFiltered (Keys::midiPatch))
        applyPatch (*midiPatch);

    if (! filter.isFiltered (Keys::tempoSync))
        recallTempo();

    // Called without a test of its own, because two filter keys decide about it together.
    recallWindowLayout();

    if (! filter.isFiltered (Keys::controllerMap))
        recallControllerMap();

    // One message after both patches, when the connections are complete. It goes out even if the
    // filter held both patches back.
    dataModule->getAudioCore()->getRouter()->sendChangeMessage();
}

// Null stands for three cases: the filter excludes the processor, there is no plug-in manager, or
// no plug-in has this id. Isolation is not looked at, so callers that must respect it test it
// themselves.
PluginContainer* GlobalSnapshot::findUnfilteredPlugin (const PluginEntry& entry) const
{
    if (filter.isProcessorFiltered (entry.getId()))
        return nullptr;

    auto* plugins = dataModule->getPluginManager();
    return plugins != nullptr ? plugins->getPluginById (entry.getId()) : nullptr;
}

void GlobalSnapshot::applyPatch (const PatchContainer& patch)
{
    auto& router = *dataModule->getAudioCore()->getRouter();

    // Connections that start or end at an excluded or isolated processor are
    // neither removed nor added.
    auto isLeftAlone = [&] (std::uint32_t nodeId)
    {
        return filter.isProcessorFiltered ((int) nodeId) || router.isNodeIsolated (nodeId);
    };

    // Only sources listed in the patch are visited; live connections from other sources stay. For
    // a listed source the live connections are replaced: with 5 and 7 live, 5 and 9 stored and 7
    // isolated, 5 is removed and added again, 7 stays and 9 is added.
    for (int i = 0; i < patch.getNumSources(); ++i)
    {
        const auto* source = patch.getSource (i);

        // Node 0 is no node: the router would take a connection from it as
        // "disconnect the destination", so a damaged entry is skipped.
        if (source->nodeId == 0 || isLeftAlone (source->nodeId))
            continue;

        for (auto& live : router.getConnectionsFrom (source->nodeId, source->channel))
            if (! isLeftAlone (live.destinationNodeId))
                router.removeConnection ({ live.sourceNodeId, live.sourceChannel },
                                         { live.destinationNodeId, live.destinationChannel }, false);

        // Connections the router refuses now (absent nodes, missing channels)
        // are simply left out.
        for (auto* stored : source->connections)
        {
            const auto& c = stored->connection;

            if (! isLeftAlone (c.destinationNodeId))
                router.addConnection (source->nodeId, c.destinationNodeId, source->channel, c.destinationChannel, false);
        }
    }
}

void GlobalSnapshot::recallTempo()
{
    // The setters ignore a tempo or metre of 0, as read from a snapshot that
    // stored none.
    auto* transport = dataModule->getAudioCore()->getGraphProcessor();
    transport->setMidiClockActive (midiClockActive);

    // Unlike tempo and metre, the play state has no value for "not stored": a snapshot read from a
    // tree without it holds false, and recalling it stops the transport.
    if (playing)
        transport->play();
    else
        transport->stop();

    transport->setTimeSignatureDenominator (timeSigDenominator);
    transport->setTimeSignatureNumerator (timeSigNumerator);
    transport->setTempo (tempo);
}

void GlobalSnapshot::recallWindowLayout()
{
    using Keys = GlobalSnapshotFilter::Keys;
    const bool viewSetRecalled = ! filter.isFiltered (Keys::viewSet);

    // The two keys give four cases: with neither set, layout and view set are recalled; with only
    // viewSet set, the layout alone; with only workspace set, the view set alone; with both,
    // nothing.
    if (! filter.isFiltered (Keys::workspace))
        workspace->recall (viewSetRecalled);
    else if (viewSetRecalled)
        workspace->recallViewSet();
}

void GlobalSnapshot::recallControllerMap()
{
    // No map with that id (or 0): setActiveMap ignores null, the map stays.
    auto* controllers = dataModule->getControllerManager();
    controllers->setActiveMap (controllers->getMapById (controllerMapId));
}

void GlobalSnapshot::recallThroughList()
{
    // The data module's list is asked, not the one given at construction; when there is none,
    // nothing is recalled.
    if (auto* snapshots = dataModule->getGlobalSnapshotList())
        snapshots->recallSnapshot (this);
}

//==============================================================================
float GlobalSnapshot::fadeIncrement (double stored, double present, juce::int64 fadeTimeMs)
{
    // An exact comparison is enough: it spares unchanged parameters, and a tiny difference merely
    // gives a tiny increment.
    if (stored == present)
        return 0.0f;

    // A fade time of 0 recalls at once, so this step is never taken.
    if (fadeTimeMs == 0)
        return (float) stored;

    // One step stands for 5 ms, in whole numbers: 1000 ms make 200 steps, so going from 0.3 to 0.8
    // adds 0.0025 each time. A fade of 3 ms would give 0 steps; raising that to 1 avoids a
    // division by zero and covers the distance at once.
    const auto ticks = juce::jmax ((juce::int64) 1, fadeTimeMs / 5);
    return (float) ((stored - present) / (double) ticks);
}

void GlobalSnapshot::prepareParameterFade (juce::int64 fadeTimeMs)
{
    // Isolated plug-ins are prepared too: the steps leave them alone.
    for (auto* entry : pluginEntries)
        if (auto* plugin = findUnfilteredPlugin (*entry))
            entry->prepareFade (*plugin, fadeTimeMs);
}

// Plug-ins are looked up again at each step, so one that is removed, excluded or isolated during
// the fade drops out from the next step on.
void GlobalSnapshot::applyFadeStep()
{
    for (auto* entry : pluginEntries)
        if (auto* plugin = findUnfilteredPlugin (*entry); plugin != nullptr && ! plugin->isIsolated())
            entry->fadeStep (*plugin);
}

// Reaches isolated plug-ins too; only those the filter excludes, or that no longer exist, are left
// out.
void GlobalSnapshot::setControllingCue (Cue* cue)
{
    // A cue taking over stops the plug-in's other cue; a cue letting go
    // (null) stops nothing.
    for (auto* entry : pluginEntries)
    {
        if (auto* plugin = findUnfilteredPlugin (*entry))
        {
            if (cue != nullptr)
                plugin->setControllingCue (cue);
            else
                plugin->releaseControllingCue();
        }
    }
}

//==============================================================================
void GlobalSnapshot::dropVanishedEntries()
{
    auto* chains = dataModule->getAudioCore()->getChainManager();

    for (int i = chainEntries.size(); --i >= 0;)
        if (chains->getChainById (chainEntries.getUnchecked (i)->getId()) == nullptr)
            chainEntries.remove (i);

    dropVanishedPluginEntries();
}

void GlobalSnapshot::dropVanishedPluginEntries()
{
    auto* plugins = dataModule->getPluginManager();

    // No manager counts as no plug-ins, so all entries go.
    for (int i = pluginEntries.size(); --i >= 0;)
        if (plugins == nullptr || plugins->getPluginById (pluginEntries.getUnchecked (i)->getId()) == nullptr)
            pluginEntries.remove (i);
}

void GlobalSnapshot::removeEntriesOf (KsProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    // Chain and plug-in entries are both searched by id alone, so the processor's type need not be
    // known.
    removeEntriesWithId (chainEntries, processor->getProcessorId());
    removeEntriesWithId (pluginEntries, processor->getProcessorId());
}

bool GlobalSnapshot::containsProcessor (KsProcessorBase* processor) const
{
    if (processor == nullptr)
        return false;

    const auto processorId = processor->getProcessorId();

    for (auto* entry : pluginEntries)
        if (entry->getId() == processorId)
            return true;

    // A chain's settings can hold further processors, so a processor without an entry of its own
    // still counts when a chain entry contains it.
    for (auto* entry : chainEntries)
        if (entry->getId() == processorId || entry->containsProcessor (processorId))
            return true;

    return false;
}

//==============================================================================
void GlobalSnapshot::saveToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (idKey, storeId (id), nullptr);
    tree.setProperty (nameKey, name, nullptr);
    tree.setProperty (updateTimeKey, updateTime, nullptr);
    // Widened directly, without the unsigned step of storeId. readId takes the low 32 bits in
    // either case, so the same map id comes back.
    tree.setProperty (mapIdKey, (juce::int64) controllerMapId, nullptr);

    juce::ValueTree workspaceTree (workspaceType);
    workspace->saveToValueTree (workspaceTree);
    tree.appendChild (workspaceTree, nullptr);

    juce::ValueTree midiTree (midiPatchType);
    midiPatch->writeToValueTree (midiTree);
    tree.appendChild (midiTree, nullptr);

    juce::ValueTree audioTree (audioPatchType);
    audioPatch->writeToValueTree (audioTree);
    tree.appendChild (audioTree, nullptr);

    // These keys are written even when the values are 0; loading brings the 0 back and the recall
    // then leaves tempo and metre alone.
    juce::ValueTree tempoTree (tempoType);
    tempoTree.setProperty (tempoKey, tempo, nullptr);
    tempoTree.setProperty (playingKey, playing, nullptr);
    tempoTree.setProperty (midiClockKey, midiClockActive, nullptr);
    tempoTree.setProperty (numeratorKey, timeSigNumerator, nullptr);
    tempoTree.setProperty (denominatorKey, timeSigDenominator, nullptr);
    tree.appendChild (tempoTree, nullptr);

    appendEntries (tree, chainsType, chainType, chainEntries);
    appendEntries (tree, pluginsType, pluginType, pluginEntries);

    juce::ValueTree filterTree (filterType);
    filter.saveToValueTree (filterTree);
    tree.appendChild (filterTree, nullptr);
}

// Picks out of a stored snapshot what belongs to the given plug-ins: their entries and what
// storedConnectionsOf selects for them in both patches. The result has the same tree type but none
// of the snapshot's properties, and has no children when no ids are given. addStoredParts can
// merge it into another stored snapshot.
juce::ValueTree GlobalSnapshot::storedPartsOf (const juce::ValueTree& stored, const std::set<int>& pluginIds)
{
    juce::ValueTree parts (stored.getType());

    if (! stored.isValid() || pluginIds.empty())
        return parts;

    std::set<std::uint32_t> nodeIds;

    for (auto id : pluginIds)
        nodeIds.insert ((std::uint32_t) id);

    for (const auto* type : { &audioPatchType, &midiPatchType })
        parts.appendChild (PatchContainer::storedConnectionsOf (stored.getChildWithName (*type), nodeIds), nullptr);

    juce::ValueTree plugins (pluginsType);

    for (const auto& entry : stored.getChildWithName (pluginsType))
        if (pluginIds.count ((int) readId (entry, pluginIdKey)) > 0)
            plugins.appendChild (entry.createCopy(), nullptr);

    parts.appendChild (plugins, nullptr);
    return parts;
}

void GlobalSnapshot::addStoredParts (juce::ValueTree& written, const juce::ValueTree& parts)
{
    for (const auto& part : parts)
    {
        // Parts are matched by type, so plug-in entries join an existing "Plugins" list behind
        // those already there. Should both hold the same plug-in, the load keeps the one that was
        // written first. The target shares its data with the written tree, so appending to it
        // changes that tree.
        auto target = written.getChildWithName (part.getType());

        if (! target.isValid())
        {
            target = juce::ValueTree (part.getType());
            written.appendChild (target, nullptr);
        }

        for (const auto& child : part)
            target.appendChild (child.createCopy(), nullptr);
    }
}

void GlobalSnapshot::loadFromValueTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // Replaces the id drawn at construction, so that triggers and cues storing this id find the
    // snapshot again after a load.
    id = readId (tree, idKey);
    name = tree.getProperty (nameKey, "").toString();
    updateTime = (juce::int64) tree.getProperty (updateTimeKey, 0);
    // Files without this key give 0, for which the recall finds no map and keeps the active one.
    controllerMapId = (juce::int32) readId (tree, mapIdKey);

    workspace->loadFromValueTree (tree.getChildWithName (workspaceType));
    midiPatch->clear();
    audioPatch->clear();
    midiPatch->readFromValueTree (tree.getChildWithName (midiPatchType));
    audioPatch->readFromValueTree (tree.getChildWithName (audioPatchType));

    // An invalid tree answers with the defaults given, so a missing tempo child needs no test: it
    // reads as tempo 0, metre 0/0, stopped and without MIDI clock.
    const auto tempoTree = tree.getChildWithName (tempoType);
    tempo = (double) tempoTree.getProperty (tempoKey, 0.0);
    playing = (bool) tempoTree.getProperty (playingKey, false);
    midiClockActive = (bool) tempoTree.getProperty (midiClockKey, false);
    timeSigNumerator = (int) tempoTree.getProperty (numeratorKey, 0);
    timeSigDenominator = (int) tempoTree.getProperty (denominatorKey, 0);

    readEntries (tree.getChildWithName (chainsType), chainEntries);
    readEntries (tree.getChildWithName (pluginsType), pluginEntries);

    const auto filterTree = tree.getChildWithName (filterType);

    // Without a stored filter the present one stays, unlike the patches and entries, which a load
    // always replaces.
    if (filterTree.isValid())
        filter.loadFromValueTree (filterTree);

    // Tells the list's listeners once everything is read. The project is not marked as changed
    // here, as it is after a capture.
    if (list != nullptr)
        list->sendSnapshotChanged();
}
