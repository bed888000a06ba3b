/*
 * Owns the controllers and the controller maps, and decides which single map is active. Edits by
 * the user change the lists, mark the project as changed and send a change message; resets and
 * project loads take the same paths under a guard that suppresses the marking. Switching maps
 * detaches the old one, attaches the new one and tells the controllers. Lookups by id connect
 * stored assignments with live controls and controllable objects. In a project the controllers
 * come before the maps that refer to their controls.
 */
#include "control/ControllerManager.h"
#include "control/ControllerDialogs.h"
#include "control/maps/ControllerFile.h"
#include "control/maps/ControllerMap.h"
#include "control/KsControllable.h"
#include "control/KsController.h"
#include "control/mackie/MackieMCU.h"
#include "control/osc/CompanionController.h"
#include "control/osc/OSCcontroller.h"
#include "control/midi/MidiController.h"
#include "storage/ObjectIds.h"
#include "storage/StoredList.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/files/FileFailure.h"

namespace
{
    const juce::Identifier controllersType ("HardwareControllers");
    const juce::Identifier controllerType ("HardwareController");
    const juce::Identifier mapsType ("HardwareCtrlMaps");
    const juce::Identifier mapType ("HardwareCtrlMap");
    const juce::Identifier activeMapKey ("ActiveMap");
    const juce::Identifier controllerTypeKey ("ControllerType");
    const juce::Identifier isProcessorKey ("ctrl_isProcessor");
    const juce::Identifier parameterNameKey ("ctrl_ParameterName");
    const juce::Identifier managerControllableIdKey ("ctrl_ControllableId");

    // Null at any link of the way gives null, so callers work without a data module or an audio
    // core and just find no chains.
    ChainManager* chainsOf (DataModule* data)
    {
        auto* core = data != nullptr ? data->getAudioCore() : nullptr;
        return core != nullptr ? core->getChainManager() : nullptr;
    }

    PluginManager* pluginsOf (DataModule* data)
    {
        return data != nullptr ? data->getPluginManager() : nullptr;
    }

    // While a reset or a load replaces every map and controller, nothing that
    // happens is an edit of the user's. Message thread only, like the manager.
    class ReplacingEverything
    {
    public:
        // The earlier value is put back on leaving, so nested guards end in the right order.
        explicit ReplacingEverything (const ControllerManager& m) : previous (running) { running = &m; }
        ~ReplacingEverything() { running = previous; }
        static bool isRunningFor (const ControllerManager& m) { return running == &m; }

    private:
        // One pointer shared by all managers, compared with the one that asks: a load in one
        // manager does not hide an edit in another.
        static inline const ControllerManager* running = nullptr;
        const ControllerManager* previous;
    };

    juce::ValueTree processorNode (KsProcessorBase& processor)
    {
        auto node = KsControllable::createMapNode (&processor, -1, processor.getName());
        node.setProperty (isProcessorKey, true, nullptr);
        // A ValueTree is a handle to shared data, so what the processor adds shows in the node
        // returned below.
        processor.buildParameterTree (node);
        return node;
    }
}

ControllerManager::ControllerManager (DataModule* data)
    : dataModule (data)
{
    // From construction on there is an active map, the default one, and no controller.
    resetToDefault();
}

ControllerManager::~ControllerManager()
{
    clearTouchedParameter();
    deleteMapsAndControllers();
    stopTimer();
    // Cleared while the object still exists, so that weak references to the manager read null from
    // here on.
    masterReference.clear();
}

void ControllerManager::deleteMapsAndControllers()
{
    // Afterwards there is no map at all and getActiveMapId gives 0, until a caller adds a map and
    // makes it active.
    activeMap = nullptr;
    maps.clear();
    controllers.clear();
}

void ControllerManager::resetToDefault()
{
    // A reset belongs to a new or closed project, which starts unchanged.
    const ReplacingEverything notAnEdit (*this);
    activeMap = nullptr;
    controllers.clear();
    maps.clear();

    auto* map = appendMap();
    map->setName (TRANS ("Default Controller Map"));
    // The active map was null, so this counts as a switch and calls markProjectChanged; the guard
    // above turns that into nothing.
    setActiveMap (map);
}

// Neither marks the project nor sends a message, because resets and loads use it as well; the
// callers that make an edit do both themselves.
ControllerMap* ControllerManager::appendMap()
{
    return maps.add (new ControllerMap (dataModule));
}

//==============================================================================
void ControllerManager::setActiveMap (ControllerMap* map)
{
    // A null map leaves the current one active, so setActiveMapById does nothing for an unknown
    // id.
    if (map == nullptr)
        return;

    // Every assignment sends its value and every surface its names: gathered,
    // each control and display cell is sent once, after the switch.
    juce::Array<juce::WeakReference<KsController>> held;

    for (auto* controller : controllers)
    {
        controller->holdFeedback();
        // Weak references, because a controller may be deleted by code that runs during the
        // switch; the release loop skips those.
        held.add (controller);
    }

    auto* previous = activeMap.get();

    // The old map lets go before the new one attaches, so the two do not drive parameters at the
    // same time. Choosing the active map again detaches and reattaches it.
    if (previous != nullptr)
        previous->detachAll();

    // Choosing the map that is already active is no edit.
    if (previous != map)
        markProjectChanged();

    // Set before attachAll, so code that asks for the active map while it attaches gets the new
    // one.
    activeMap = map;
    map->attachAll();
    sendChangeMessage();

    // The size is read anew at each step, so the loop stays within the list if a callback changes
    // it.
    for (int i = 0; i < controllers.size(); ++i)
        controllers[i]->activeMapChanged (map);

    for (auto& controller : held)
        if (auto* stillThere = controller.get())
            stillThere->releaseFeedback();
}

void ControllerManager::setActiveMapById (juce::int32 mapId)
{
    setActiveMap (getMapById (mapId));
}

juce::int32 ControllerManager::getActiveMapId() const noexcept
{
    auto* map = activeMap.get();
    return map != nullptr ? map->getMapId() : 0;
}

juce::String ControllerManager::getActiveMapName() const
{
    auto* map = activeMap.get();
    return map != nullptr ? map->getName() : TRANS ("No Map Selected");
}

ControllerMap* ControllerManager::getMapById (juce::int32 mapId) const noexcept
{
    for (auto* map : maps)
        if (map->getMapId() == mapId)
            return map;

    return nullptr;
}

ControllerMap* ControllerManager::addNewMap()
{
    auto* map = appendMap();
    // The new map is already counted: added to a list of one, it becomes number 2.
    map->setName (TRANS ("Controller Map " + juce::String (maps.size())));
    markProjectChanged();
    sendChangeMessage();
    return map;
}

ControllerMap* ControllerManager::duplicateMap (int index)
{
    // The array gives null for an index outside it, so a wrong index makes no copy.
    auto* source = maps[index];

    if (source == nullptr)
        return nullptr;

    juce::ValueTree tree ("ControllerMap");
    // The copy is made by saving and loading, so it holds what a stored map holds and shares no
    // objects with the source.
    source->saveState (tree);

    auto* copy = appendMap();
    copy->loadState (tree, false);
    // Named after the load, so that the loaded state cannot overwrite the new name.
    copy->setName (source->getName() + TRANS (" Copy"));
    markProjectChanged();
    sendChangeMessage();
    return copy;
}

void ControllerManager::renameMapWithDialog (int index)
{
    auto* map = maps[index];

    if (map == nullptr || ControllerDialogs::askName == nullptr)
        return;

    auto newName = map->getName();

    if (ControllerDialogs::askName (TRANS ("Rename Controller Map"), TRANS ("New Name"), newName))
    {
        // Compared before setName, after which the two would be equal. Confirming an unchanged
        // name does not mark the project.
        if (newName != map->getName())
            markProjectChanged();

        map->setName (newName);
        sendChangeMessage();
    }
}

void ControllerManager::removeMap (int index)
{
    // The last map cannot be removed, so there is one left to take over.
    if (maps.size() < 2 || ! juce::isPositiveAndBelow (index, maps.size()))
        return;

    // Tested before the removal, which deletes the map.
    const bool wasActive = maps[index] == activeMap.get();
    maps.remove (index);

    // The first remaining map takes over: with two maps, removing an active index 0 activates the
    // former index 1.
    if (wasActive)
        setActiveMap (maps.getFirst());

    markProjectChanged();
    sendChangeMessage();
}

void ControllerManager::markProjectChanged()
{
    // Does nothing during a reset or load of this manager, without a data module, or when no
    // project is open.
    if (! ReplacingEverything::isRunningFor (*this) && dataModule != nullptr)
        if (auto* project = dataModule->getProject())
            project->setChanged();
}

void ControllerManager::removeAssignmentsOfControllable (const juce::String& controllableId)
{
    // Goes through all maps, not just the active one, or an inactive map would still name the
    // removed object when it is switched on.
    for (auto* map : maps)
        map->removeAssignmentsOfControllable (controllableId);
}

void ControllerManager::refreshFeedback (const juce::String& controllableId)
{
    if (auto* map = activeMap.get())
        map->refreshFeedback (controllableId);
}

//==============================================================================
KsController* ControllerManager::createControllerFromTree (const juce::ValueTree& tree, bool newIds)
{
    // A tree without the type property counts as "generic".
    const auto type = tree.getProperty (controllerTypeKey, "generic").toString();
    std::unique_ptr<KsController> controller;

    // These two controllers take the data module by reference and cannot be made without one.
    // Their types then fall through to the createController hook, and the result is null if that
    // is not set or makes nothing.
    if (type == MidiController::typeName && dataModule != nullptr)
        controller = std::make_unique<MidiController> (*dataModule);
    else if (type == MackieMCU::typeName && dataModule != nullptr)
        controller = std::make_unique<MackieMCU> (*dataModule);
    else if (type == OSCcontroller::typeName)
        controller = std::make_unique<OSCcontroller> (dataModule);
    else if (type == CompanionController::typeName)
        controller = std::make_unique<CompanionController> (dataModule);
    else if (createController != nullptr)
        controller = createController (type);

    if (controller == nullptr)
        return nullptr;

    // The list takes ownership before the state is loaded, so the controller can already be found
    // through the manager during loadState.
    auto* added = controllers.add (controller.release());
    added->loadState (tree, newIds);
    return added;
}

KsController* ControllerManager::loadControllerFromFile (const juce::File& file)
{
    const auto title = TRANS ("Load Controller From File");
    juce::String error;
    const auto tree = ControllerFile::read (file, error);
    KsController* controller = nullptr;

    if (tree.isValid())
    {
        // Asks for new ids, so loading the same file twice does not give two controllers the same
        // ones. A project load keeps the stored ids, by which assignments find their controls.
        controller = createControllerFromTree (tree, true);

        if (controller == nullptr)
            error = "it holds a controller of unknown type \"" + tree.getProperty (controllerTypeKey).toString() + "\"";
    }

    // An unreadable file and an unknown controller type are reported the same way, and only a
    // success marks the project.
    if (controller == nullptr)
        FileFailure::report (title, file.getFileName() + " could not be loaded: " + error);
    else
        markProjectChanged();

    sendChangeMessage();
    return controller;
}

KsController* ControllerManager::addMackieMcu()
{
    if (dataModule == nullptr)
        return nullptr;

    // Ownership passes to addController, which puts the surface into the list.
    auto* surface = new MackieMCU (*dataModule);
    surface->setName ("Mackie MCU");
    return addController (surface);
}

KsController* ControllerManager::addMidiControllerWithDialog()
{
    return addControllerWithDialog (TRANS ("New Midi Controller"), "MIDI");
}

KsController* ControllerManager::addOscControllerWithDialog()
{
    return addControllerWithDialog (TRANS ("New OSC Controller"), "OSC");
}

KsController* ControllerManager::addControllerWithDialog (const juce::String& title, const juce::String& protocol)
{
    if (dataModule == nullptr || ControllerDialogs::askNewController == nullptr)
        return nullptr;

    const auto apply = ControllerDialogs::askNewController (*dataModule, title, protocol);

    // The user is asked before anything is made, so Cancel leaves nothing to undo.
    if (! apply)
        return nullptr;

    std::unique_ptr<KsController> controller;

    // Any protocol name other than "MIDI" makes an OSC controller; the two callers pass just these
    // two names.
    if (protocol == "MIDI")
        controller = std::make_unique<MidiController> (*dataModule);
    else
        controller = std::make_unique<OSCcontroller> (dataModule);

    // The choices are written before the controller joins the list, so listeners that
    // addController notifies see it fully set up.
    apply (*controller);
    return addController (controller.release());
}

KsController* ControllerManager::addCompanionController()
{
    return dataModule != nullptr ? addController (new CompanionController (dataModule)) : nullptr;
}

void ControllerManager::loadControllerFromFile()
{
    if (ControllerDialogs::chooseFileToOpen == nullptr)
        return;

    const auto file = ControllerDialogs::chooseFileToOpen (TRANS ("Load Controller From File"), "*.ctrl2");

    if (file != juce::File())
        loadControllerFromFile (file);
}

// Takes ownership and is the common end of adding by the user; null passes through without marking
// or notifying.
KsController* ControllerManager::addController (KsController* controller)
{
    if (controller != nullptr)
    {
        controllers.add (controller);
        markProjectChanged();
        sendChangeMessage();
    }

    return controller;
}

void ControllerManager::removeController (KsController* controller)
{
    // A pointer that is not in the list, such as one removed before, is ignored and not followed.
    if (controller == nullptr || ! controllers.contains (controller))
        return;

    // Assignments refer to the controls, so they are taken out of every map, active or not, while
    // the controls still exist.
    for (auto* map : maps)
        for (int i = 0; i < controller->getNumControls(); ++i)
            map->removeAssignmentsOfControlNotifying (controller->getControl (i));

    // Deletes the controller along with its controls; the pointer is not used below.
    controllers.removeObject (controller);
    markProjectChanged();
    sendChangeMessage();
}

//==============================================================================
KsControllable* ControllerManager::findControllable (const juce::String& controllableId) const
{
    // Searched in a fixed order, program actions, then chains, then plug-ins, and the first match
    // wins. Null means that nothing with this id exists at present.
    if (auto* actions = programActions.get())
        if (auto* found = actions->findById (controllableId))
            return found;

    if (auto* chains = chainsOf (dataModule))
        for (int i = 0; i < chains->getNumChains(); ++i)
            if (auto* found = chains->getChain (i)->findById (controllableId))
                return found;

    if (auto* plugins = pluginsOf (dataModule))
        for (int i = 0; i < plugins->getNumPlugins(); ++i)
            if (auto* found = plugins->getPlugin (i)->findById (controllableId))
                return found;

    return nullptr;
}

KsControl* ControllerManager::findControl (juce::int32 controlId, juce::int32 controllerUid) const
{
    for (auto* controller : controllers)
    {
        // A uid of 0 searches all controllers. The stored uid is signed and the controller's is
        // not, so a stored -1 has to be cast to match 4294967295.
        if (controllerUid != 0 && controller->getUid() != (juce::uint32) controllerUid)
            continue;

        if (auto* control = controller->getControlById (controlId))
            return control;
    }

    return nullptr;
}

void ControllerManager::setProgramActions (KsControllable* actions)
{
    // Null is accepted: the lookup and the parameter tree then go without program actions.
    programActions = actions;
}

juce::ValueTree ControllerManager::createParameterTree() const
{
    juce::ValueTree root ("ControlParameterList");

    juce::ValueTree actionsTree ("ProgramActionsTree");
    actionsTree.setProperty (parameterNameKey, "Kestrum Commands", nullptr);
    // The same id by which setTouchedParameter finds the touch-and-turn assignment of a map.
    actionsTree.setProperty (managerControllableIdKey, programActionsId, nullptr);

    if (auto* actions = programActions.get())
        actions->buildParameterTree (actionsTree);

    root.appendChild (actionsTree, nullptr);

    juce::ValueTree pluginTree ("PluginTree");
    pluginTree.setProperty (parameterNameKey, "Plugins", nullptr);

    if (auto* chains = chainsOf (dataModule))
    {
        for (int i = 0; i < chains->getNumChains(); ++i)
        {
            auto* chain = chains->getChain (i);
            auto chainNode = processorNode (*chain);

            // A chain's plug-ins are nested under its node in chain order, next to what the chain
            // itself has put there.
            for (int p = 0; p < chain->getNumPlugins(); ++p)
                if (auto* plugin = chain->getPlugin (p))
                    chainNode.appendChild (processorNode (*plugin), nullptr);

            pluginTree.appendChild (chainNode, nullptr);
        }
    }

    // Plug-ins owned by a chain are already listed under it, so only the others are added at the
    // top level. One chain with two plug-ins and one plug-in outside it give two entries there:
    // the chain and the single plug-in.
    if (auto* plugins = pluginsOf (dataModule))
        for (int i = 0; i < plugins->getNumPlugins(); ++i)
            if (auto* plugin = plugins->getPlugin (i); plugin->getOwnerChain() == nullptr)
                pluginTree.appendChild (processorNode (*plugin), nullptr);

    root.appendChild (pluginTree, nullptr);
    return root;
}

//==============================================================================
void ControllerManager::saveToProject (juce::ValueTree section) const
{
    // The section is passed by value, but as a ValueTree it still refers to the caller's data,
    // which is what gets filled.
    section.appendChild (makeStoredList (controllersType, controllerType, controllers,
                                         [] (KsController& c, juce::ValueTree& stored) { c.saveState (stored); }),
                         nullptr);
    section.appendChild (makeStoredList (mapsType, mapType, maps,
                                         [] (ControllerMap& m, juce::ValueTree& stored) { m.saveState (stored); }),
                         nullptr);

    // Without an active map the property is left out, which loadFromProject reads as 0.
    if (auto* map = activeMap.get())
        section.setProperty (activeMapKey, objectIds::toStored (map->getMapId()), nullptr);
}

void ControllerManager::loadFromProject (const juce::ValueTree& section)
{
    const ReplacingEverything notAnEdit (*this);
    deleteMapsAndControllers();

    // Without a stored section the manager stays empty, as the old maps and controllers are
    // already gone.
    if (! section.isValid())
        return;

    // Controllers come first, so the controls exist when the maps that refer to them are loaded.
    // One of unknown type is skipped and the rest still load.
    for (const auto& stored : section.getChildWithName (controllersType))
        createControllerFromTree (stored, false);

    for (const auto& stored : section.getChildWithName (mapsType))
    {
        auto* map = appendMap();
        map->loadState (stored, true);
        // Loaded maps are kept detached; attaching is left to setActiveMap, so just the chosen map
        // acts on the controls.
        map->detachAll();
    }

    // The active map is set after all maps are loaded, since its id is looked up among them. An id
    // that matches none gives null, which setActiveMap ignores.
    if (const auto activeId = objectIds::fromStored (section.getProperty (activeMapKey), 0); activeId != 0)
        setActiveMap (getMapById (activeId));
}
