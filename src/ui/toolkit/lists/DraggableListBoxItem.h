#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The row component a list-box model returns for rows that can be dragged out
// of the list (plug-in snapshots, workspaces). It selects rows and reports
// clicks to the list's model as the list's own rows do, paints itself as
// every list row does, and starts a drag with the subclass's description.
// The model calls the setters whenever it refreshes the row. Message thread.
class DraggableListBoxItem : public juce::Component,
                             public juce::DragAndDropContainer
{
public:
    explicit DraggableListBoxItem (juce::ListBox& owner);
    ~DraggableListBoxItem() override;

    virtual juce::String getItemText() = 0;
    virtual juce::var getDragDescription() = 0;

    void setRow (int newRow) noexcept { row = newRow; }
    void setSelected (bool);
    void setHighlighted (bool);
    void setActive (bool);

    int getRow() const noexcept { return row; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

protected:
    juce::ListBox& owner;
    int row = 0;
    bool selected = false;
    bool highlighted = false;
    bool active = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableListBoxItem)
};
