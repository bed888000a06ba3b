#include "control/KsController.h"
#include "control/ControllerDialogs.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "control/maps/ControllerMapPreset.h"
#include "control/KsControllable.h"
#include "storage/ObjectIds.h"
#include "storage/StoredList.h"
#include "storage/StoredValues.h"
#include "project/DataModule.h"
#include "project/files/FileFailure.h"
#include "project/ProjectDialogs.h"
#include "storage/SafeValueTreeFile.h"

namespace
{
    const juce::Identifier controllerNameKey ("ControllerName");
    const juce::Identifier typeKey ("ControllerType");
    const juce::Identifier uidKey ("uID");
    const juce::Identifier controlsType ("Controls");
    const juce::Identifier controlType ("HardwareControl");
    const juce::Identifier mapPresetsType ("MapPresets");
    const juce::Identifier pingerType ("Pinger");
    const juce::Identifier pingEnabledKey ("PingEnabled");
    const juce::Identifier pingIntervalKey ("PingInterval");
    const juce::Identifier messageTypeKey ("MessageType");
    const juce::Identifier startValueKey ("StartValue");
    const juce::Identifier countKey ("Count");
    const juce::Identifier fileType ("KSController");
}

KsController::KsController (DataModule* data)
    : dataModule (data),
      uID ((juce::uint32) objectIds::newControlId()),
      presets (std::make_unique<ControllerMapPresetList> (this))
{
    pingSender.addChangeListener (this);
}

KsController::~KsController()
{
    pingSender.removeChangeListener (this);
    presets.reset();
    pingSender.stop();
    controls.clear();
    masterReference.clear();
}

void KsController::setName (const juce::String& newName)
{
    name = newName;
    sendChangeMessage();
}

void KsController::addControl (KsControl* control)
{
    controls.add (control);
    sendChangeMessage();
}

void KsController::deleteControl (KsControl* control)
{
    if (control == nullptr)
        return;

    control->removeAllChangeListeners();
    controls.removeObject (control);
    sendChangeMessage();
}

KsControl* KsController::getControlById (juce::int32 controlId) const noexcept
{
    for (auto* control : controls)
        if (control->getId() == controlId)
            return control;

    return nullptr;
}

//==============================================================================
void KsController::saveState (juce::ValueTree tree)
{
    tree.setProperty (controllerNameKey, name, nullptr);
    tree.setProperty (typeKey, getControllerType(), nullptr);
    tree.setProperty (uidKey, (juce::int64) uID, nullptr);

    tree.appendChild (makeStoredList (controlsType, controlType, controls,
                                      [] (KsControl& c, juce::ValueTree& stored) { c.saveState (stored); }),
                      nullptr);

    juce::ValueTree presetTree (mapPresetsType);
    presets->saveToTree (presetTree);
    tree.appendChild (presetTree, nullptr);

    juce::ValueTree pinger (pingerType);
    pinger.setProperty (pingEnabledKey, pingSender.isEnabled(), nullptr);
    pinger.setProperty (pingIntervalKey, pingSender.getInterval(), nullptr);
    pinger.setProperty (messageTypeKey, pingSender.getMessageType(), nullptr);
    pinger.setProperty (startValueKey, (double) pingSender.getStartValue(), nullptr);
    pinger.setProperty (countKey, pingSender.getCount(), nullptr);
    tree.appendChild (pinger, nullptr);
}

void KsController::loadState (const juce::ValueTree& tree, bool newIds)
{
    name = tree.getProperty (controllerNameKey, name).toString();

    if (! newIds)
        uID = (juce::uint32) objectIds::fromStored (tree.getProperty (uidKey), (juce::int32) uID);

    const auto controlList = tree.getChildWithName (controlsType);

    // Trees of old had their controls as direct children, without presets.
    for (const auto& stored : controlList.isValid() ? controlList : tree)
        if (auto* control = createControl (KsControl::button))
            control->loadState (stored);

    if (controlList.isValid())
    {
        if (const auto presetTree = tree.getChildWithName (mapPresetsType); presetTree.isValid())
        {
            presets->loadFromTree (presetTree);
            presets->setParentControllerId (uID);
        }
    }

    if (const auto pinger = tree.getChildWithName (pingerType); pinger.isValid())
    {
        pingSender.setInterval (storedValues::readInt (pinger, pingIntervalKey, 500));
        pingSender.setEnabled (storedValues::readBool (pinger, pingEnabledKey, false));
        pingSender.setMessageType (storedValues::readInt (pinger, messageTypeKey, 0));
        pingSender.setStartValue (storedValues::readFloat (pinger, startValueKey, 0.0f));
        pingSender.setCount (storedValues::readBool (pinger, countKey, false));
    }
}

bool KsController::saveToFile (const juce::File& file)
{
    juce::ValueTree tree (fileType);
    saveState (tree);

    juce::String error;

    if (SafeValueTreeFile::write (tree, file, error))
        return true;

    FileFailure::report ("Save Controller", "The controller could not be saved to " + file.getFullPathName() + ": " + error);
    return false;
}

void KsController::saveToFileWithDialog()
{
    if (ControllerDialogs::chooseFileToSave == nullptr)
        return;

    const auto title = TRANS ("Save Controller");
    const auto file = ProjectDialogs::withExtension (ControllerDialogs::chooseFileToSave (title, "*.ctrl2"), ".ctrl2", title);

    if (file != juce::File())
        saveToFile (file);
}

void KsController::saveMapPreset (const juce::String& controllableId, ControllerMap* map)
{
    auto* controllable = findControllable (controllableId);

    if (controllable == nullptr || map == nullptr || ControllerDialogs::askName == nullptr)
        return;

    auto presetName = TRANS ("New Preset");

    if (! ControllerDialogs::askName (TRANS ("New Preset Name"), TRANS ("Preset Name"), presetName))
        return;

    const auto index = presets->findPresetByName (presetName, controllable->getTypeId());
    auto* preset = index >= 0 ? presets->getPreset (index) : presets->newPreset();
    preset->setName (presetName);
    preset->capture (*this, *map, *controllable);
}

//==============================================================================
KsControllable* KsController::findControllable (const juce::String& controllableId) const
{
    auto* manager = dataModule != nullptr ? dataModule->getControllerManager() : nullptr;
    return manager != nullptr ? manager->findControllable (controllableId) : nullptr;
}

ControllerMap* KsController::getActiveMap() const
{
    auto* manager = dataModule != nullptr ? dataModule->getControllerManager() : nullptr;
    return manager != nullptr ? manager->getActiveMap() : nullptr;
}

void KsController::learnControlMoved (KsControl* control)
{
    if (dataModule == nullptr)
        return;

    if (auto* manager = dataModule->getControllerManager(); manager != nullptr && manager->isLearnMode())
        manager->learnControlMoved (control);
}

void KsController::removeFromManager()
{
    if (dataModule != nullptr)
        if (auto* manager = dataModule->getControllerManager())
            manager->removeController (this);
}

void KsController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &pingSender)
        sendPing();
}
