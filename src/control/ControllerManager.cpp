#include "ControllerManager.h"
#include "ControlAssignment.h"
#include "ControllerMap.h"
#include "KsControllable.h"

namespace
{
    constexpr int touchAndTurnParameterId = 0x201401;
    const juce::String programActionsId ("ProgramActions");
}

ControllerManager::ControllerManager (DataModule* data)
    : dataModule (data)
{
    resetToDefault();
}

ControllerManager::~ControllerManager()
{
    clearTouchedParameter();
    activeMap = nullptr;
    maps.clear();
    masterReference.clear();
}

void ControllerManager::resetToDefault()
{
    activeMap = nullptr;
    maps.clear();

    auto* map = maps.add (new ControllerMap (dataModule));
    map->setName (TRANS ("Default Controller Map"));
    setActiveMap (map);
}

void ControllerManager::setActiveMap (ControllerMap* map)
{
    if (map == nullptr)
        return;

    if (auto* previous = activeMap.get())
        previous->detachAll();

    activeMap = map;
    map->attachAll();
    sendChangeMessage();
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
    auto* map = maps.add (new ControllerMap (dataModule));
    map->setName (TRANS ("Controller Map " + juce::String (maps.size())));
    sendChangeMessage();
    return map;
}

juce::int32 ControllerManager::getActiveMapId() const noexcept
{
    auto* map = activeMap.get();
    return map != nullptr ? map->getMapId() : 0;
}

void ControllerManager::learnControlMoved (KsControl* control)
{
    candidateControl = control;
}

void ControllerManager::learnParameterTouched (KsControllable* controllable, int parameterId)
{
    candidateControllable = controllable;
    candidateParameterId = parameterId;
}

void ControllerManager::setTouchedParameter (KsControllable* controllable, int parameterId, float value)
{
    touchedControllable = controllable;
    touchedParameterId = parameterId;

    if (auto* map = activeMap.get())
        if (auto* assignment = map->getTouchAndTurnAssignment (programActionsId))
            assignment->parameterChanged (touchAndTurnParameterId, value, nullptr, {});
}

void ControllerManager::clearTouchedParameter()
{
    touchedControllable = nullptr;
    touchedParameterId = 0;
}

float ControllerManager::getTouchedParameterValue() const
{
    auto* controllable = touchedControllable.get();
    return controllable != nullptr ? controllable->getParameterValue (touchedParameterId) : 0.0f;
}
