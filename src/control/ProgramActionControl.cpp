#include "control/ProgramActionControl.h"
#include "control/maps/ControllerTransformOptions.h"
#include "control/RemoteCommand.h"

namespace
{
    const juce::String programActionsId (ControllerManager::programActionsId);
    const juce::Identifier actionParameterNameKey ("ctrl_ParameterName");

    juce::ValueTree findGroup (const juce::ValueTree& parent, const juce::String& name)
    {
        for (const auto& child : parent)
            if (child[actionParameterNameKey].toString() == name)
                return child;

        return {};
    }

    // A button sends its maximum on press and its minimum on release. With
    // Toggle only the maximum counts, so a latching switch fires once per
    // cycle; otherwise anything above the bottom of the input range does.
    bool isPressed (float value, const ControllerTransformOptions* transform)
    {
        if (transform == nullptr)
            return value > 0.0f;

        const auto* parent = transform->getParent();

        if (transform->getToggle() || (parent != nullptr && parent->getToggle()))
            return value == transform->getMaxOpValue();

        return value > transform->getMinInpValue();
    }
}

ProgramActionControl::ProgramActionControl (juce::ApplicationCommandTarget& commandTarget,
                                            std::function<void (int)> recallViewSetFunction,
                                            juce::WeakReference<ControllerManager> manager)
    : KsControllable (manager),
      uiComponent (&commandTarget),
      recallViewSet (std::move (recallViewSetFunction))
{
    controllableIdCache = programActionsId;
}

void ProgramActionControl::buildParameterTree (juce::ValueTree& parent)
{
    juce::Array<juce::CommandID> commandIds;
    uiComponent->getAllCommands (commandIds);

    for (auto commandId : commandIds)
    {
        juce::ApplicationCommandInfo info (commandId);
        uiComponent->getCommandInfo (commandId, info);

        auto group = findGroup (parent, info.categoryName);

        if (! group.isValid())
        {
            group = createMapNode (this, -1, info.categoryName);
            parent.appendChild (group, nullptr);
        }

        group.appendChild (createMapNode (this, commandId, info.shortName), nullptr);
    }

    if (auto viewSets = findGroup (parent, "View Sets"); viewSets.isValid())
        for (auto id = firstViewSetId; id <= lastOfferedViewSetId; ++id)
            viewSets.appendChild (createMapNode (this, id, "Recall View Set " + juce::String (id - viewSetIndexOffset + 1)), nullptr);

    if (auto general = findGroup (parent, "General"); general.isValid())
        general.appendChild (createMapNode (this, touchAndTurnId, "Touch'n Turn"), nullptr);
}

juce::String ProgramActionControl::getControllableId()
{
    return controllableIdCache = programActionsId;
}

juce::String ProgramActionControl::getTypeId()
{
    return programActionsId;
}

bool ProgramActionControl::setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions* transform, KsControl*)
{
    if (parameterId <= lastCommandId)
    {
        if (isPressed (value, transform))
            fireCommand (parameterId);
    }
    else if (parameterId >= firstViewSetId && parameterId <= lastViewSetId)
    {
        // Recalled on every value, a release included: a view set is a state,
        // so recalling it twice does no harm.
        if (recallViewSet != nullptr)
            recallViewSet (parameterId - viewSetIndexOffset);
    }
    else if (parameterId == touchAndTurnId)
    {
        if (auto* manager = getControllerManager())
            manager->setTouchedParameterValue (value, transform);
    }

    return true;
}

float ProgramActionControl::getParameterValue (juce::int32 parameterId)
{
    if (parameterId != touchAndTurnId)
        return 0.0f;

    auto* manager = getControllerManager();
    return manager != nullptr ? manager->getTouchedParameterValue() : 0.0f;
}

void ProgramActionControl::fireCommand (juce::CommandID commandId)
{
    // Posted, not performed here: the command may rebuild the very map or
    // controller whose control move is being handled. The chain of targets
    // decides who performs it, and one that reports the command inactive
    // does not. A control is moved from outside the program: the command
    // runs as a remote one, which opens no window that holds the keyboard.
    RemoteCommand::post ([target = juce::WeakReference<juce::ApplicationCommandTarget> (uiComponent), commandId] {
        if (auto* t = target.get())
            t->invoke (juce::ApplicationCommandTarget::InvocationInfo (commandId), false);
    });
}
