// Learn mode ("Quick Assign") and Touch'n Turn of the controller manager.

#include "control/maps/ControlAssignment.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "control/KsControllable.h"

namespace
{
    // One tick per second, so learnTimeoutTicks counts seconds without a newly learned pair.
    constexpr int learnTickMs = 1000;
}

// Switching on as well as off starts from a clean state, so a control moved earlier cannot pair
// with a parameter touched now.
void ControllerManager::setLearnMode (bool on)
{
    learnMode = on;
    clearLearnState();

    if (on)
        startTimer (learnTickMs);
    else
        stopTimer();

    sendChangeMessage();
}

void ControllerManager::clearLearnState()
{
    candidateControl = nullptr;
    candidateControllable = nullptr;
    candidateParameterId = 0;
    lastControl = nullptr;
    lastControllable = nullptr;
    lastParameterId = 0;
    learnTicks = 0;
}

// The control and the parameter may come in either order: each call stores its half, and tryLearn
// acts once both are there. A later move replaces an earlier candidate.
void ControllerManager::learnControlMoved (KsControl* control)
{
    candidateControl = control;
    tryLearn();
}

void ControllerManager::learnParameterTouched (KsControllable* controllable, int parameterId)
{
    candidateControllable = controllable;
    candidateParameterId = parameterId;
    tryLearn();
}

void ControllerManager::tryLearn()
{
    auto* control = candidateControl.get();
    auto* controllable = candidateControllable.get();
    auto* map = activeMap.get();

    if (control == nullptr || controllable == nullptr || map == nullptr)
        return;

    // The pair learned last stays blocked: the parameter change that a freshly
    // learned control causes must not be learned again at once.
    if (control == lastControl.get())
        return;

    // A blocked candidate stays stored. After knob 1 was learned for parameter A, touching B and
    // moving knob 1 does nothing, but moving knob 2 then pairs it with B.
    if (controllable == lastControllable.get() && candidateParameterId == lastParameterId)
        return;

    // A learned control drives one parameter in this map. Its old assignments go first, since
    // removing them afterwards would take the new one too.
    map->removeAssignmentsOfControl (control);
    map->addAssignment (control, controllable->getControllableId(), candidateParameterId);

    // Remembered before the candidates are cleared, as the blocking tests above compare with these
    // values.
    lastControl = candidateControl;
    lastControllable = candidateControllable;
    lastParameterId = candidateParameterId;
    candidateControl = nullptr;
    candidateControllable = nullptr;
    candidateParameterId = 0;
    // Each learned pair restarts the timeout, so several can be learned in one session.
    learnTicks = 0;
}

void ControllerManager::timerCallback()
{
    if (++learnTicks < learnTimeoutTicks)
        return;

    // The timeout ends learn mode as setLearnMode (false) does, with a change message so that
    // listeners see it go off.
    learnMode = false;
    clearLearnState();
    stopTimer();
    sendChangeMessage();
}

//==============================================================================
void ControllerManager::setTouchedParameter (KsControllable* controllable, int parameterId, float value)
{
    touchedControllable = controllable;
    touchedParameterId = parameterId;

    // The value goes out under touchAndTurnParameterId, not under the touched parameter's own id:
    // the assignment stands for whichever parameter was touched last. Without an active map or
    // such an assignment the touch is only remembered.
    if (auto* map = activeMap.get())
        if (auto* assignment = map->getTouchAndTurnAssignment (programActionsId))
            assignment->parameterChanged (touchAndTurnParameterId, value, nullptr, {});
}

void ControllerManager::clearTouchedParameter()
{
    touchedControllable = nullptr;
    touchedParameterId = 0;
}

void ControllerManager::clearTouchedParameterOf (KsControllable* processor)
{
    // A touch on another processor is left in place.
    if (processor != nullptr && touchedControllable.get() == processor)
        clearTouchedParameter();
}

float ControllerManager::getTouchedParameterValue() const
{
    // Reads as 0 while nothing is touched.
    auto* controllable = touchedControllable.get();
    return controllable != nullptr ? controllable->getParameterValue (touchedParameterId) : 0.0f;
}

void ControllerManager::setTouchedParameterValue (float value, ControllerTransformOptions* transform)
{
    // The other direction of Touch'n Turn: the value goes to the parameter remembered by
    // setTouchedParameter, and is dropped when there is none.
    if (auto* controllable = touchedControllable.get())
        controllable->setParameterValue (touchedParameterId, value, transform, nullptr);
}
