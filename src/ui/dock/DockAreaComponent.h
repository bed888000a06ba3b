#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DockablePanelComponent;
class DockManager;

// One dock column: a header strip with the expand/contract button above a
// vertically scrolling stack of docked panels. Expanded, it is 224 px wide and
// shows the panels whole; contracted, 55 px wide with each panel as a 55 × 55
// icon; holding no panel, it is a 5-px strip until something is dragged over
// it. It receives the drags of docked panels. It never owns its panels (the
// manager does). Message thread.
class DockAreaComponent : public juce::Component,
                          public juce::DragAndDropTarget,
                          public juce::DragAndDropContainer,
                          public juce::Button::Listener,
                          public juce::ComponentListener
{
public:
    static constexpr int expandedWidth = 224;
    static constexpr int contractedWidth = 55;
    static constexpr int emptyWidth = 5;
    static constexpr int headerHeight = 20;
    static constexpr int panelGap = 2;
    static constexpr int scrollBarThickness = 15;

    // side: 0 the left column, 1 the right one.
    DockAreaComponent (int side, int secondNumber);
    ~DockAreaComponent() override;

    int getSide() const noexcept { return side; }

    // Docks the panel at the bottom of this column (or leaves it where it is
    // when it is docked here already).
    void addPanel (DockablePanelComponent* panel);

    // Takes the panel out of the list; it stays a child of the stack.
    void removePanel (DockablePanelComponent* panel);

    // Tears the panel off into a floating window.
    void undockPanel (DockablePanelComponent* panel);

    // Moves a panel of this column to the place a drop at that point (in the
    // column's coordinates) asks for: upwards past each panel whose middle is
    // below the point, downwards past each panel whose top is above it.
    void movePanelToPosition (DockablePanelComponent* panel, juce::Point<int> position);

    // Docks the panel here and moves it to the current mouse position.
    void dropPanelAtMousePosition (DockablePanelComponent* panel);

    void setExpanded (bool shouldBeExpanded);
    bool isExpanded() const noexcept { return expanded; }

    bool isHovering() const noexcept { return hovering; }
    void setHovering (bool isHovering) { hovering = isHovering; }

    int getPreferredWidth() const;

    // Stacks the visible panels in list order.
    void updateLayout();

    DockablePanelComponent* getPanelById (int panelId) const;
    int getNumPanels() const noexcept { return panels.size(); }
    DockablePanelComponent* getPanel (int index) const noexcept { return panels[index]; }
    int indexOf (const DockablePanelComponent* panel) const { return panels.indexOf (const_cast<DockablePanelComponent*> (panel)); }

    juce::Component& getHolder() noexcept { return holder; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::DrawableButton& getExpandButton() noexcept { return expandButton; }

    void saveToValueTree (juce::ValueTree& tree) const;
    void loadFromValueTree (const juce::ValueTree& tree);

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    void layOutManager();
    void updateExpandButton();

    const int side;
    juce::Array<DockablePanelComponent*> panels;
    juce::Component holder;
    juce::Viewport viewport { "ViewPort" };
    juce::DrawableButton expandButton { "expandButton", juce::DrawableButton::ImageFitted };
    [[maybe_unused]] int secondNumber;
    bool hovering = false;
    bool expanded = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DockAreaComponent)
};
