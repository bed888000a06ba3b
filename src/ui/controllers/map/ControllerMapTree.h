#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ControllerManager;
class ControllerMapTreeItem;
class ControllerTransformOptions;
class KsControl;

// Every mappable parameter of the rig (program commands, chains, plug-ins
// and their parameters), each row showing whether the current control drives
// it in the active map. A click in a row's Map zone assigns or unassigns the
// control; one in the Transform zone opens that assignment's transformation
// in a call-out. Every change message of the controller manager rebuilds the
// rows, keeping open rows open and the scroll position.
//
// Message thread only.
class ControllerMapTree : public juce::TreeView,
                          public juce::ChangeListener
{
public:
    explicit ControllerMapTree (ControllerManager* manager);
    ~ControllerMapTree() override;

    void refresh();
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }

    void setCurrentControl (KsControl* control);
    KsControl* getCurrentControl() const;

    // Assigns the current control, or removes its assignment when it has one.
    // Exclusive (a plain click) first removes the control's other
    // assignments, unless the controllable is "Only If Selected".
    void toggleAssignment (const juce::String& controllableId, int parameterId, bool exclusive);

    bool isAssignedToCurrentControl (const juce::String& controllableId, int parameterId) const;
    bool isAssignedToAnyControl (const juce::String& controllableId, int parameterId) const;
    bool getSelectMode (const juce::String& controllableId) const;
    void toggleSelectMode (const juce::String& controllableId);
    void applyToAll (const juce::String& controllableId);
    void saveMapPreset (const juce::String& controllableId);
    void showMapPresets (const juce::String& controllableId, juce::Component& button);
    ControllerTransformOptions* getAssignmentTransform (const juce::String& controllableId, int parameterId) const;
    void clearCurrentControlMappings();

    // The assignment's transformation editor, in a call-out at the row.
    void showTransformEditor (const juce::String& controllableId, int parameterId, juce::Rectangle<int> screenArea);

    std::unique_ptr<ControllerMapTreeItem> buildItem (const juce::ValueTree& node);

    ControllerManager* getManager() const noexcept { return manager; }

    static constexpr int rowHeight = 24;
    static constexpr int mapZoneWidth = 56;
    static constexpr int transformZoneWidth = 96;

private:
    ControllerManager* manager;
    std::unique_ptr<ControllerMapTreeItem> rootItem;
    juce::WeakReference<KsControl> currentControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapTree)
};
