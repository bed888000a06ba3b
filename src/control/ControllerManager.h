#pragma once

#include <juce_events/juce_events.h>

class ControllerMap;
class DataModule;
class KsControl;
class KsControllable;

// The single owner of the controller maps (and, with the controllers, of every
// controller); keeps which map is active, the Touch'n Turn target and learn
// mode. The data module owns it.
//
// Here it holds what controllables and controls lean on: the maps with their
// default map, the active map, the Touch'n Turn target and the learn reports.
// Controllers, lookups, the project section, the parameter tree and learning
// itself join it with the maps' assignment operations.
//
// Message thread only.
class ControllerManager : public juce::ChangeBroadcaster
{
public:
    explicit ControllerManager (DataModule* data);
    ~ControllerManager() override;

    // Deletes every map, then creates one named "Default Controller Map"
    // (translated) and makes it active.
    void resetToDefault();

    // Null is ignored. Detaches the old active map, attaches the new one and
    // sends a change message; activating the active map re-attaches it.
    void setActiveMap (ControllerMap* map);
    ControllerMap* getActiveMap() const noexcept { return activeMap.get(); }
    juce::int32 getActiveMapId() const noexcept;

    int getNumMaps() const noexcept { return maps.size(); }
    ControllerMap* getMap (int index) const noexcept { return maps[index]; }

    // The first map with that mapId, or null.
    ControllerMap* getMapById (juce::int32 mapId) const noexcept;

    // Appends a map named "Controller Map " + the new count; the active map
    // stays.
    ControllerMap* addNewMap();

    // Learn mode has no switch yet: learning needs the map's assignment
    // operations. The reports below only keep their candidates until then.
    bool isLearnMode() const noexcept { return learnMode; }
    void learnControlMoved (KsControl* control);
    void learnParameterTouched (KsControllable* controllable, int parameterId);

    // The parameter that changed last becomes the Touch'n Turn target, and the
    // control assigned to Touch'n Turn in the active map shows its value.
    void setTouchedParameter (KsControllable* controllable, int parameterId, float value);
    void clearTouchedParameter();

    // The target's present value; 0 when there is none (or it was deleted).
    float getTouchedParameterValue() const;

private:
    juce::OwnedArray<ControllerMap> maps;
    juce::WeakReference<ControllerMap> activeMap;
    DataModule* dataModule;
    bool learnMode = false;
    KsControl* candidateControl = nullptr;
    KsControllable* candidateControllable = nullptr;
    int candidateParameterId = 0;
    juce::WeakReference<KsControllable> touchedControllable;
    int touchedParameterId = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerManager)
    JUCE_DECLARE_NON_COPYABLE (ControllerManager)
};
