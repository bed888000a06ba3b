#pragma once

#include "ui/dock/iconViewFloater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DockAreaComponent;
class DockManager;

// One tool panel of the docking system: a 22-px title bar (roll-up button,
// title, close button) above its content, with a resize corner. It is docked
// in a column of its manager or floats in a borderless window of its own owned
// by the main window; it can be rolled up to its title bar, and while its
// column is contracted it shows as a 55 × 55 icon whose click shows the
// content in a floater beside it. Dragging the title bar moves it: a docked
// panel starts a drag-and-drop that the columns receive (released outside both
// columns it tears off), a floating one moves its window and docks when
// released over a column's header strip. Message thread.
class DockablePanelComponent : public juce::Component,
                               public juce::Button::Listener,
                               public juce::DragAndDropContainer
{
public:
    static constexpr int titleBarHeight = 22;
    static constexpr int minimumWidth = 150;
    static constexpr int minimumHeight = 60;
    static constexpr int dragThreshold = 10;
    static constexpr int iconSize = 55;

    // The text a docked panel's drag is described by: this followed by its title.
    static const juce::String dragDescriptionPrefix;

    // Takes ownership of the content (a plain component named after the title
    // when null) and copies the icon.
    DockablePanelComponent (juce::Component* content, const juce::Drawable* icon, int panelId,
                            const juce::String& title, DockManager* manager);
    ~DockablePanelComponent() override;

    juce::Component* getContentComponent() const noexcept { return content.get(); }
    int getPanelId() const noexcept { return panelId; }
    const juce::String& getTitle() const noexcept { return title; }
    bool isDocked() const noexcept { return docked; }
    bool isRolledUp() const noexcept { return rolledUp; }
    bool isIconView() const noexcept { return iconView; }
    DockAreaComponent* getDockArea() const noexcept { return docked ? dockArea : nullptr; }
    DockManager* getManager() const noexcept { return manager; }

    // Where and how large the panel is when it floats.
    juce::Rectangle<int> getFloatingBounds() const noexcept { return floatingBounds; }
    void setFloatingBounds (juce::Rectangle<int> bounds) noexcept { floatingBounds = bounds; }

    // The height the panel takes docked and not rolled up.
    int getDockHeight() const noexcept { return dockHeight; }

    // Set by the column that takes the panel in.
    void setDockedIn (DockAreaComponent* area) noexcept;

    void showPanel();
    void hidePanel();
    void toggleVisibility();

    void setRolledUp (bool shouldBeRolledUp);
    void setIconView (bool shouldBeIconView);
    void showIconViewFloater (bool shouldShow);
    iconViewFloater& getFloater() noexcept { return *floater; }
    // Where the icon is drawn in icon view: clear of the close button.
    juce::Rectangle<int> getIconArea() const;

    // Makes the panel a floating window at its floating bounds.
    void makeFloating();

    // Tears a docked panel off its column into a floating window whose top-left
    // corner is at the pointer.
    void undock();

    void saveToValueTree (juce::ValueTree& tree) const;
    void loadFromValueTree (const juce::ValueTree& tree);

    juce::DrawableButton& getRollUpButton() noexcept { return *rollUpButton; }
    juce::DrawableButton& getCloseButton() noexcept { return *closeButton; }
    juce::ResizableCornerComponent& getResizeCorner() noexcept { return *resizeCorner; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    void restoreFloatingBounds (const juce::ValueTree& tree);
    void setOwnVisibility (bool shouldBeVisible);
    // Puts a showing floater beside the icon, where the column now stands.
    void placeFloater();

    // The floater is a window of its own: it follows every move of the panel
    // within its window (the column laid out again) and of the window itself
    // on the screen (the main window dragged elsewhere), which the movement
    // watcher does not report.
    struct WindowFollower : public juce::ComponentListener
    {
        explicit WindowFollower (DockablePanelComponent& p) : panel (p) {}
        ~WindowFollower() override { follow (nullptr); }

        void follow (juce::Component* newWindow)
        {
            if (window != nullptr)
                window->removeComponentListener (this);

            window = newWindow;

            if (newWindow != nullptr)
                newWindow->addComponentListener (this);
        }

        void componentMovedOrResized (juce::Component&, bool, bool) override { panel.placeFloater(); }

        DockablePanelComponent& panel;
        juce::Component::SafePointer<juce::Component> window;
    };

    struct FloaterFollower : public juce::ComponentMovementWatcher
    {
        explicit FloaterFollower (DockablePanelComponent& p) : juce::ComponentMovementWatcher (&p), panel (p), windowFollower (p) {}
        void componentMovedOrResized (bool, bool) override { panel.placeFloater(); }
        void componentPeerChanged() override
        {
            windowFollower.follow (panel.getPeer() != nullptr ? panel.getTopLevelComponent() : nullptr);
        }
        void componentVisibilityChanged() override {}
        DockablePanelComponent& panel;
        WindowFollower windowFollower;
    };

    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::Drawable> icon;
    const int panelId;
    const juce::String title;
    juce::Rectangle<int> floatingBounds;
    int dockHeight = 0;
    bool docked = false;
    bool rolledUp = false;
    bool iconView = false;
    bool dragging = false;
    juce::ComponentDragger dragger;
    std::unique_ptr<juce::ComponentBoundsConstrainer> sizeConstraint;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    std::unique_ptr<iconViewFloater> floater;
    std::unique_ptr<juce::DrawableButton> rollUpButton;
    std::unique_ptr<juce::DrawableButton> closeButton;
    DockAreaComponent* dockArea = nullptr;
    DockManager* const manager;
    FloaterFollower floaterFollower { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DockablePanelComponent)
};
