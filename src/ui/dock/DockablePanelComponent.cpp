/*
 * Runs one tool panel through its states: docked in a column, floating in its own window, rolled
 * up to its title bar, or shown as an icon with its content lent to a floater. The flags docked,
 * rolledUp and iconView decide what resized() and paint() do, while dockHeight and floatingBounds
 * remember the size to return to. Because resized() writes dockHeight, the state changes set their
 * flag before they resize. The mouse handlers turn a drag into a window move, a drop on a column
 * or a tear-off through undock() and makeFloating().
 */
#include "ui/dock/DockablePanelComponent.h"
#include "ui/dock/DockAreaComponent.h"
#include "ui/dock/DockManager.h"
#include "ui/dock/FloatingDockWindow.h"
#include "app/main/AppServices.h"
#include "resources/Icons.h"

const juce::String DockablePanelComponent::dragDescriptionPrefix ("DOCKPANEL:");

namespace
{
    std::unique_ptr<juce::DrawableButton> makeTitleButton (const juce::String& name)
    {
        auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
        button->setEdgeIndent (3);
        return button;
    }
}

DockablePanelComponent::DockablePanelComponent (juce::Component* contentToOwn, const juce::Drawable* iconToCopy, int id,
                                                const juce::String& panelTitle, DockManager* owner)
    : content (contentToOwn != nullptr ? contentToOwn : new juce::Component (panelTitle)),
      icon (iconToCopy != nullptr ? iconToCopy->createCopy() : nullptr),
      panelId (id),
      title (panelTitle),
      manager (owner)
{
    setOpaque (true);
    addAndMakeVisible (*content);

    sizeConstraint = std::make_unique<juce::ComponentBoundsConstrainer>();
    sizeConstraint->setMinimumSize (minimumWidth, minimumHeight);
    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, sizeConstraint.get());
    addAndMakeVisible (*resizeCorner);

    floater = std::make_unique<iconViewFloater> (title);

    rollUpButton = makeTitleButton ("rollUpButton");
    auto down = Icons::create ("DockPanelDown");
    auto rolled = Icons::create ("DockPanelRolledUp");
    // The fifth image is the one shown while the toggle state is on, so setRolledUp() switches
    // pictures just by setting that state. The button copies the drawables.
    rollUpButton->setImages (down.get(), nullptr, nullptr, nullptr, rolled.get());
    rollUpButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    rollUpButton->addListener (this);
    addAndMakeVisible (*rollUpButton);
    rollUpButton->setTopLeftPosition (3, 3);

    closeButton = makeTitleButton ("CloseButton");
    auto cross = Icons::create ("XWhite");
    closeButton->setImages (cross.get(), cross.get());
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    resizeCorner->toFront (false);

    // Command shortcuts keep working while the panel, docked or floating, has
    // the keyboard focus. The key listener list dies with the component.
    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());

    // Comes late because setSize() calls resized(), which needs the corner and both buttons.
    // Content of 300 × 200 gives a panel of 300 × 222. resized() records no dockHeight while
    // undocked, so it is set by hand below.
    setSize (content->getWidth(), content->getHeight() + titleBarHeight);
    floatingBounds = { 0, 0, getWidth(), getHeight() };
    dockHeight = getHeight();
}

DockablePanelComponent::~DockablePanelComponent()
{
    // The floater first: it may still hold the content it was lent.
    floater.reset();
    content.reset();
    closeButton.reset();
    rollUpButton.reset();
    resizeCorner.reset();
    sizeConstraint.reset();
    icon.reset();
}

void DockablePanelComponent::setDockedIn (DockAreaComponent* area) noexcept
{
    docked = area != nullptr;
    dockArea = area;
}

void DockablePanelComponent::setOwnVisibility (bool shouldBeVisible)
{
    setVisible (shouldBeVisible);

    // A closed panel takes its floater with it.
    if (! shouldBeVisible)
        floater->setVisible (false);

    if (auto* area = getDockArea())
        area->updateLayout();
}

void DockablePanelComponent::showPanel() { setOwnVisibility (true); }
void DockablePanelComponent::hidePanel() { setOwnVisibility (false); }
void DockablePanelComponent::toggleVisibility() { setOwnVisibility (! isVisible()); }

void DockablePanelComponent::setRolledUp (bool shouldBeRolledUp)
{
    // A second roll-up must stop here, or it would store the 22 px bar height as dockHeight.
    if (shouldBeRolledUp == rolledUp)
        return;

    if (shouldBeRolledUp)
    {
        content->setVisible (false);
        dockHeight = getHeight();
        resizeCorner->setVisible (false);
        // Set before the shrink: resized() runs inside setSize() and would otherwise overwrite a
        // docked panel's dockHeight of, say, 222 with 22.
        rolledUp = true;
        setSize (getWidth(), titleBarHeight);
    }
    else
    {
        rolledUp = false;
        content->setVisible (true);
        resizeCorner->setVisible (true);
        setSize (getWidth(), docked ? dockHeight : floatingBounds.getHeight());
    }

    rollUpButton->setToggleState (rolledUp, juce::dontSendNotification);
}

void DockablePanelComponent::setIconView (bool shouldBeIconView)
{
    if (shouldBeIconView == iconView)
        return;

    if (shouldBeIconView)
    {
        if (! rolledUp)
            dockHeight = getHeight();

        iconView = true;
        // Roll-up may have hidden the content, but the floater has to show it. The panel still
        // owns it while it is lent.
        content->setVisible (true);
        floater->setContent (content.get());
        floater->setSize (floatingBounds.getWidth(), floatingBounds.getHeight());
        FloatingDockWindow::addToDesktop (*floater, manager != nullptr ? manager->getWindowAnchor() : nullptr);
        floater->setVisible (false);
        rollUpButton->setVisible (false);
        resizeCorner->setVisible (false);
    }
    else
    {
        iconView = false;
        floater->setContent (nullptr);
        floater->removeFromDesktop();
        floater->setVisible (false);
        // Makes the content a child of the panel again, in front of the others; hence the corner
        // is brought forward at the end.
        addAndMakeVisible (*content);
        content->setVisible (! rolledUp);
        resizeCorner->setVisible (! rolledUp);
        setSize (getWidth(), rolledUp ? titleBarHeight : dockHeight);
        rollUpButton->setVisible (true);
        resizeCorner->toFront (false);
    }

    // Called directly because setSize() does not call it when the size is unchanged, and the close
    // button's place depends on iconView.
    resized();
    repaint();
}

void DockablePanelComponent::showIconViewFloater (bool shouldShow)
{
    if (! docked || ! iconView)
        return;

    if (shouldShow)
    {
        // Visible first, since placeFloater() ignores a hidden floater.
        floater->setVisible (true);
        placeFloater();
        floater->toFront (true);
        floater->resized();

        if (dockArea != nullptr)
            for (int i = 0; i < dockArea->getNumPanels(); ++i)
                if (auto* other = dockArea->getPanel (i); other != this)
                    other->getFloater().setVisible (false);
    }
    else
    {
        floater->setVisible (false);
    }

    repaint();
}

void DockablePanelComponent::placeFloater()
{
    // The followers exist throughout the constructor and destructor bodies, where floater can be
    // null, and they report moves in other states too, so anything but a showing floater ends
    // here.
    if (floater == nullptr || ! docked || ! iconView || ! floater->isVisible() || ! isShowing())
        return;

    // Beside the icon, in screen coordinates: the floater is a window of its
    // own, wherever the main window stands.
    const auto screen = getScreenBounds();
    const auto onLeft = dockArea == nullptr || dockArea->getSide() == 0;
    // The floater touches the icon on the side facing the main view: in the right column, an icon
    // at x 1865 and a floater 300 wide give x 1565.
    floater->setTopLeftPosition (onLeft ? screen.getTopRight() : screen.getPosition().translated (-floater->getWidth(), 0));
}

juce::Rectangle<int> DockablePanelComponent::getIconArea() const
{
    // At 55 × 55 the inset leaves 43 × 43 from (6, 6). The close button ends at y 14, so 14 + 1 -
    // 6 = 9 more rows go, leaving 43 × 34 from y 15.
    return getLocalBounds().reduced (6).withTrimmedTop (closeButton->getBottom() + 1 - 6);
}

void DockablePanelComponent::makeFloating()
{
    // Cleared first, so that resized() does not record the heights set below as a docked height.
    docked = false;
    setIconView (false);

    if (rolledUp)
    {
        rolledUp = false;
        content->setVisible (true);
        resizeCorner->setVisible (true);
        setSize (getWidth(), floatingBounds.getHeight());
        rollUpButton->setToggleState (false, juce::dontSendNotification);
    }

    FloatingDockWindow::addToDesktop (*this, manager != nullptr ? manager->getWindowAnchor() : nullptr);
    // Once the panel is on the desktop its bounds are screen coordinates, so they are set after
    // addToDesktop().
    setBounds (floatingBounds);
    dockArea = nullptr;
}

void DockablePanelComponent::undock()
{
    // Kept in a local because makeFloating() clears dockArea while the column is still needed
    // afterwards.
    auto* area = getDockArea();

    if (area == nullptr)
        return;

    area->removePanel (this);
    makeFloating();
    removeComponentListener (area);

    const auto mouse = juce::Desktop::getMousePosition();
    setBounds (mouse.x, mouse.y, getWidth(), getHeight());

    area->setHovering (false);

    // The manager's resized() reads the columns' preferred widths anew; the column is laid out
    // after that, within its new bounds.
    if (manager != nullptr)
        manager->resized();

    area->updateLayout();
}

void DockablePanelComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! docked)
        dragger.startDraggingComponent (this, e);
    else if (iconView && ! dragging)
        showIconViewFloater (! floater->isVisible());
}

void DockablePanelComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! docked)
    {
        dragger.dragComponent (this, e, nullptr);
        return;
    }

    // Up to 10 px still counts as a click, and the flag lets one gesture start only one drag.
    if (dragging || e.getDistanceFromDragStart() <= dragThreshold)
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        dragging = true;
        container->startDragging (dragDescriptionPrefix + title, this, juce::ScaledImage(), true);
    }
}

void DockablePanelComponent::mouseUp (const juce::MouseEvent&)
{
    if (! docked)
    {
        if (manager != nullptr)
            manager->dropFloatingPanel (this);

        return;
    }

    if (! dragging)
        return;

    // Cleared before the return below, so that the next gesture can start a drag.
    dragging = false;

    if (manager == nullptr || manager->isMouseOverDockArea())
        return;

    // The framework's drag image hears this same release after us and works
    // out its drop point from where this panel is: moving the panel now would
    // send that drop somewhere the user never pointed (into the other
    // column). Tear off once the release has been handled.
    juce::Component::SafePointer<DockablePanelComponent> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (self != nullptr)
            self->undock();
    });
}

void DockablePanelComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3e3e3e));

    if (iconView)
    {
        const auto floaterShows = floater->isVisible();

        if (icon != nullptr)
            icon->drawWithin (g, getIconArea().toFloat(), juce::RectanglePlacement::centred,
                              floaterShows ? 1.0f : 0.9f);

        // While the floater is closed, a white veil of alpha 0x33, 51 of 255 or 20 %, lies over
        // the icon; showIconViewFloater() repaints to switch it.
        if (! floaterShows)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
            g.fillRect (1, 1, getWidth() - 1, getHeight() - 1);
        }

        return;
    }

    g.setColour (juce::Colour (0xff323232));
    g.fillRect (0, 0, getWidth(), titleBarHeight);
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, getWidth(), titleBarHeight, 1);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colours::white);
    g.setFont (16.0f);
    g.drawText (title, 30, 0, getWidth() - 30, titleBarHeight, juce::Justification::centredLeft, true);
}

void DockablePanelComponent::resized()
{
    // In icon view the floater has the content and lays it out.
    if (content->getParentComponent() == this)
        content->setBounds (0, titleBarHeight, getWidth(), getHeight() - titleBarHeight);

    // On a 55 px icon, 41.8 rounds to 42, so the 13 px button ends flush with the right edge.
    if (iconView)
        closeButton->setBounds (juce::roundToInt (getWidth() - 13.2), 1, 13, 13);
    else
        closeButton->setBounds (getWidth() - 15, 4, 15, 15);

    resizeCorner->setBounds (getWidth() - 11, getHeight() - 11, 10, 10);

    // Takes in heights the user drags with the corner, but not the bar, icon or floating height.
    if (docked && ! rolledUp && ! iconView)
        dockHeight = getHeight();

    rollUpButton->setBounds (3, 1, 20, 20);
}

void DockablePanelComponent::buttonClicked (juce::Button* button)
{
    // The toggle works from rolledUp, not from the button's own state, which setRolledUp() then
    // brings into line.
    if (button == rollUpButton.get())
        setRolledUp (! rolledUp);
    else if (button == closeButton.get())
        hidePanel();
}
