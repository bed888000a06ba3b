#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

class ControllerMap;
class ControllerTransformOptions;
class DataModule;
class KsControl;
class KsControllable;
class KsController;

// The single owner of every controller and every controller map. It keeps
// which map is active, runs the global learn mode ("Quick Assign") with its
// time-out, remembers the Touch'n Turn target, finds controllables and
// controls by id for assignments, builds the tree of mappable parameters,
// and writes and reads its section of the project. The data module owns it.
//
// Message thread only: the user interface, project load and save, the learn
// timer and the controllables' change dispatch all run there.
class ControllerManager : public juce::ChangeBroadcaster,
                          public juce::Timer
{
public:
    explicit ControllerManager (DataModule* data);
    ~ControllerManager() override;

    // Deletes every controller and map, then creates one map named "Default
    // Controller Map" (translated) and makes it active.
    void resetToDefault();

    //==============================================================================
    // Maps

    // Null is ignored. Detaches the old active map, attaches the new one,
    // sends a change message and tells every controller; activating the
    // active map re-attaches it.
    void setActiveMap (ControllerMap* map);
    void setActiveMapById (juce::int32 mapId);
    ControllerMap* getActiveMap() const noexcept { return activeMap.get(); }
    juce::int32 getActiveMapId() const noexcept;
    juce::String getActiveMapName() const;

    int getNumMaps() const noexcept { return maps.size(); }
    ControllerMap* getMap (int index) const noexcept { return maps[index]; }
    int indexOfMap (const ControllerMap* map) const noexcept { return maps.indexOf (map); }

    // The first map with that mapId, or null.
    ControllerMap* getMapById (juce::int32 mapId) const noexcept;

    // Appends a map named "Controller Map " + the new count; the active map
    // stays.
    ControllerMap* addNewMap();

    // Appends a copy of the map at index, under a new id, named after it with
    // " Copy"; the active map stays.
    ControllerMap* duplicateMap (int index);

    void renameMapWithDialog (int index);

    // Never removes the last map, and an index outside the list removes
    // nothing. Only removing the active map activates the first map left: a
    // map deleted in the editor during a show must not switch the mapping
    // the performers are playing.
    void removeMap (int index);

    // Every edit of the controllers' setup (maps, assignments, transforms,
    // Only If Selected) calls this, so that closing asks to save it. The map
    // operations do it themselves; editors that write a transform in place
    // call it after each write. Nothing without a project.
    void markProjectChanged();

    void removeAssignmentsOfControllable (const juce::String& controllableId);

    // The active map resends the controllable's values; nothing without one.
    void refreshFeedback (const juce::String& controllableId);

    //==============================================================================
    // Controllers

    int getNumControllers() const noexcept { return controllers.size(); }
    KsController* getController (int index) const noexcept { return controllers[index]; }

    // Creates the controller class named by "ControllerType" and lets it load
    // the tree; null for a type this program does not know. No change message.
    KsController* createControllerFromTree (const juce::ValueTree& tree, bool newIds);

    // A controller file (".ctrl2") is read with the bounds every file from
    // outside gets, and its ids and ports are checked before anything is
    // created: a bad file adds nothing and the user is told why. The loaded
    // controller gets a new uID. Returns it, or null.
    KsController* loadControllerFromFile (const juce::File& file);
    void loadControllerFromFile();

    // Takes ownership (a controller made outside, such as by a settings
    // dialog) and sends a change message.
    KsController* addController (KsController* controller);

    // A Mackie Control surface named "Mackie MCU"; the user then chooses its
    // ports in its settings.
    KsController* addMackieMcu();

    // A MIDI or OSC controller set up in its new-controller dialog
    // ("New Midi Controller", "New OSC Controller"); Cancel creates nothing.
    KsController* addMidiControllerWithDialog();
    KsController* addOscControllerWithDialog();

    // A controller for Companion, which names and sets itself up.
    KsController* addCompanionController();

    // Removes the controller's assignments from every map (a change message
    // per removal), then deletes it.
    void removeController (KsController* controller);

    //==============================================================================
    // Lookups

    // The program actions, then each chain (which also answers for its
    // plug-ins), then each plug-in.
    KsControllable* findControllable (const juce::String& controllableId) const;

    // The first control with that id of the controller with that uID; a uID of
    // 0 searches every controller.
    KsControl* findControl (juce::int32 controlId, juce::int32 controllerUid) const;

    // The main user-interface component owns the program actions.
    void setProgramActions (KsControllable* programActions);

    // "ControlParameterList": the program actions' tree, then every chain
    // (with its plug-ins) and every plug-in outside a chain.
    juce::ValueTree createParameterTree() const;

    //==============================================================================
    // The project section: "HardwareControllers", "HardwareCtrlMaps" and,
    // when a map is active, "ActiveMap".
    void saveToProject (juce::ValueTree section) const;

    // Replaces every controller and map by those of the section; controllers
    // keep their stored uID. Without "ActiveMap" (or naming no map) no map is
    // active.
    void loadFromProject (const juce::ValueTree& section);

    //==============================================================================
    // Learn mode: a control move and a parameter change, in either order,
    // assign that control to that parameter in the active map. Learn mode
    // ends by itself on the fifth one-second tick after it started or after
    // the last learn.
    void setLearnMode (bool on);
    void toggleLearnMode() { setLearnMode (! learnMode); }
    bool isLearnMode() const noexcept { return learnMode; }
    void learnControlMoved (KsControl* control);
    void learnParameterTouched (KsControllable* controllable, int parameterId);

    // Touch'n Turn: the parameter that changed last becomes the target, and
    // the control assigned to Touch'n Turn in the active map shows its value.
    void setTouchedParameter (KsControllable* controllable, int parameterId, float value);
    void clearTouchedParameter();

    // Forgets the target only when it is that processor's.
    void clearTouchedParameterOf (KsControllable* processor);

    // The target's present value; 0 when there is none (or it was deleted).
    float getTouchedParameterValue() const;

    // The Touch'n Turn control moved: the target parameter takes the value.
    void setTouchedParameterValue (float value, ControllerTransformOptions* transform);

    // Makes an empty controller of a "ControllerType" that is not built in
    // ("Midi Controller", "MackieMCU", "OSC Controller" and "Companion"
    // are): a model run without a user may add stand-ins. Null for a type it
    // does not know, and a tree or file of such a type creates nothing.
    std::function<std::unique_ptr<KsController> (const juce::String& type)> createController;

    static constexpr int touchAndTurnParameterId = 0x201401;
    static constexpr const char* programActionsId = "ProgramActions"; // the program actions' controllable id
    static constexpr int learnTimeoutTicks = 5;

    // The learn timer's tick, every second while learn mode is on.
    void timerCallback() override;
    void tryLearn();

private:
    KsController* addControllerWithDialog (const juce::String& title, const juce::String& protocol);

    void clearLearnState();
    void deleteMapsAndControllers();
    ControllerMap* appendMap();

    juce::OwnedArray<KsController> controllers;
    juce::OwnedArray<ControllerMap> maps;
    juce::WeakReference<ControllerMap> activeMap;
    DataModule* dataModule;
    juce::WeakReference<KsControllable> programActions;

    // Learning holds weak references: a control or processor deleted while
    // learn mode is on simply stops being a candidate.
    bool learnMode = false;
    juce::WeakReference<KsControl> candidateControl;
    juce::WeakReference<KsControllable> candidateControllable;
    int candidateParameterId = 0;
    juce::WeakReference<KsControl> lastControl;
    juce::WeakReference<KsControllable> lastControllable;
    int lastParameterId = 0;
    juce::WeakReference<KsControllable> touchedControllable;
    int touchedParameterId = 0;
    int learnTicks = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerManager)
    JUCE_DECLARE_NON_COPYABLE (ControllerManager)
};
