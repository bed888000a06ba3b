#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DockAreaComponent;
class DockablePanelComponent;

// The main window's docking system: two dock columns (left and right) with the
// main view between them, and every tool panel. Panels are made here and then
// docked into a column; the user moves them between the columns, tears them
// off into floating windows and docks them again. The arrangement is saved
// into and restored from a value tree for workspaces. Message thread.
class DockManager : public juce::Component
{
public:
    DockManager();
    ~DockManager() override;

    // Makes a panel that takes ownership of the content and keeps its own copy
    // of the icon. The panel is neither docked nor shown: dock it into a column.
    DockablePanelComponent* addPanel (juce::Component* content, const juce::Drawable* icon, int panelId,
                                      const juce::String& title);

    // The main view between the columns (not owned).
    void setMainComponent (juce::Component* centre);
    juce::Component* getMainComponent() const noexcept { return centre; }

    // A bar above the main view, between the columns (not owned).
    void setTopComponent (juce::Component* top);

    // A component inside the main window: that window owns the floating panels'
    // windows and the icon-view floaters.
    void setWindowAnchor (juce::Component* anchor) { windowAnchor = anchor; }
    juce::Component* getWindowAnchor() const noexcept { return windowAnchor; }

    // Side 0 docks into the left column, 1 into the right one; others do nothing.
    void dockPanel (DockablePanelComponent* panel, int side);

    // The first panel with that id, or null.
    DockablePanelComponent* getPanelById (int panelId) const;
    int getNumPanels() const noexcept { return panels.size(); }
    DockablePanelComponent* getPanel (int index) const noexcept { return panels[index]; }

    DockAreaComponent& getLeftArea() const noexcept { return *leftArea; }
    DockAreaComponent& getRightArea() const noexcept { return *rightArea; }

    // Brings every floating panel back into the left column; panels in icon
    // view are hidden (a stored layout shows them again).
    void dockFloatingPanels();

    // True while the pointer is over one of the two columns.
    bool isMouseOverDockArea() const;

    // Called by a floating panel when the mouse is released over it: docks it
    // when the pointer is over the bare header strip of a column.
    void dropFloatingPanel (DockablePanelComponent* panel);

    // Writes the arrangement into the tree (replacing its children) and applies
    // one written so; an invalid tree changes nothing.
    void saveLayout (juce::ValueTree& tree) const;
    void restoreLayout (const juce::ValueTree& tree);

    void resized() override;

private:
    std::unique_ptr<DockAreaComponent> leftArea;
    std::unique_ptr<DockAreaComponent> rightArea;
    juce::Component* centre = nullptr;
    juce::Component* windowAnchor = nullptr;
    juce::Component* topComponent = nullptr;
    juce::OwnedArray<DockablePanelComponent> panels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DockManager)
};
