#include "KsController.h"
#include "ControllerManager.h"
#include "ObjectIds.h"
#include "../project/DataModule.h"

KsController::KsController (DataModule* data)
    : dataModule (data), uID ((juce::uint32) objectIds::newControlId())
{
}

KsController::~KsController()
{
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

void KsController::learnControlMoved (KsControl* control)
{
    if (dataModule == nullptr)
        return;

    if (auto* manager = dataModule->getControllerManager(); manager != nullptr && manager->isLearnMode())
        manager->learnControlMoved (control);
}
