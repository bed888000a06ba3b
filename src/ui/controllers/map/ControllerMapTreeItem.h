#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerMapTree;

// One row of the controller map tree: a group (program commands, plug-ins, a
// chain, a processor, a parameter group) or one parameter. It paints the
// assignment state of the whole row itself; processor and program-command
// rows carry a ControllerMapParentItem with their buttons on top.
//
// Message thread only.
class ControllerMapTreeItem : public juce::TreeViewItem
{
public:
    explicit ControllerMapTreeItem (ControllerMapTree& tree);

    void setNode (const juce::ValueTree& node);

    bool isAssignedToCurrentControl() const;
    bool isAssignedToAnyControl() const;
    bool isProgramActionsNode() const;
    bool isProcessorNode() const;
    juce::String getParameterName() const;
    const juce::String& getControllableId() const noexcept { return controllableId; }
    int getParameterId() const noexcept { return parameterId; }

    // A row that can be assigned: a parameter of a known controllable.
    bool isMappable() const;

    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;

    // The colours a row is painted in, by whether it is a group and whose
    // assignment it shows.
    static juce::Colour backgroundFor (bool hasSubItems, bool mine, bool other);

private:
    // A parameter row asks the tree; a group, whether any row below it does.
    bool anyParameterBelow (bool (ControllerMapTree::*isAssigned) (const juce::String&, int) const) const;

    ControllerMapTree& tree;
    juce::ValueTree node;
    juce::String controllableId { "unknown" };
    int parameterId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapTreeItem)
};

// The buttons of a processor or program-commands row: Only If Selected,
// Save Map Preset, Apply Map Preset and Apply to all. Clicks anywhere else on
// the row go through to the tree.
//
// Message thread only.
class ControllerMapParentItem : public juce::Component,
                                public juce::Button::Listener
{
public:
    ControllerMapParentItem (ControllerMapTree& tree, const juce::ValueTree& node);
    ~ControllerMapParentItem() override;

    void buttonClicked (juce::Button*) override;
    void resized() override;

    std::unique_ptr<juce::Button> selectedModeButton, loadButton, saveButton, applyToAllButton;

private:
    ControllerMapTree& tree;
    juce::ValueTree node;
    juce::String controllableId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapParentItem)
};
