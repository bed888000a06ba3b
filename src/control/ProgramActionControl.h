#pragma once

#include "control/KsControllable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The program itself as a controllable: its parameters are the application
// commands, the recall of view sets 11 to 60 and Touch'n Turn, so a control
// can be assigned to them in a controller map like to any plug-in parameter.
// The main user-interface component creates the single instance and hands it
// to the controller manager.
//
// Message thread only: control values arrive there, and commands are posted
// to the message queue.
class ProgramActionControl : public KsControllable
{
public:
    // commandTarget is the main user-interface component's command target: its
    // command list, command information and the head of the target chain that
    // performs commands. recallViewSet recalls the view set at a zero-based
    // index (the plug-in window manager's recall). Neither is owned; both must
    // outlive this object.
    ProgramActionControl (juce::ApplicationCommandTarget& commandTarget,
                          std::function<void (int viewSetIndex)> recallViewSet,
                          juce::WeakReference<ControllerManager> manager);

    // One group per command category, in the order of each category's first
    // command; "View Sets" also offers "Recall View Set " 11 to 32 and
    // "General" Touch'n Turn, when those categories exist.
    void buildParameterTree (juce::ValueTree& parent) override;

    juce::String getControllableId() override;
    juce::String getTypeId() override;

    // A command fires when its control counts as pressed; a view-set id
    // recalls its set on every value; Touch'n Turn passes the value on to the
    // parameter touched last. Ids outside those ranges do nothing. Reports
    // success whatever happened.
    bool setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions* transform, KsControl* source) override;

    // The Touch'n Turn target's value for Touch'n Turn, otherwise 0.
    float getParameterValue (juce::int32 parameterId) override;

    juce::String getParameterValueText (juce::int32) override { return {}; }
    const juce::String getParameterName (juce::int32) override { return {}; }

    static constexpr juce::int32 lastCommandId = 0x200000;
    static constexpr juce::int32 firstViewSetId = 0x200100;
    static constexpr juce::int32 lastViewSetId = 0x200131;
    static constexpr juce::int32 lastOfferedViewSetId = 0x200115;

    // A view-set parameter id minus this is the view set's zero-based index:
    // 0x200100 recalls the 11th set.
    static constexpr juce::int32 viewSetIndexOffset = 0x2000F6;

    static constexpr juce::int32 touchAndTurnId = ControllerManager::touchAndTurnParameterId;

private:
    void fireCommand (juce::CommandID commandId);

    juce::ApplicationCommandTarget* uiComponent;
    std::function<void (int)> recallViewSet;

    JUCE_DECLARE_NON_COPYABLE (ProgramActionControl)
};
