#include "ui/dock/DockManager.h"
#include "ui/dock/DockAreaComponent.h"
#include "ui/dock/DockablePanelComponent.h"

DockManager::DockManager()
    : leftArea (std::make_unique<DockAreaComponent> (0, 0)),
      rightArea (std::make_unique<DockAreaComponent> (1, 0))
{
    addAndMakeVisible (*leftArea);
    addAndMakeVisible (*rightArea);
}

DockManager::~DockManager()
{
    // Panels go first, newest first, while the columns they are docked in
    // still exist to let go of them.
    panels.clear (true);
    rightArea.reset();
    leftArea.reset();
}

DockablePanelComponent* DockManager::addPanel (juce::Component* content, const juce::Drawable* icon, int panelId,
                                               const juce::String& title)
{
    return panels.add (new DockablePanelComponent (content, icon, panelId, title, this));
}

void DockManager::setMainComponent (juce::Component* newCentre)
{
    if (centre != nullptr)
        removeChildComponent (centre);

    centre = newCentre;

    if (centre != nullptr)
        addAndMakeVisible (centre);

    resized();
}

void DockManager::setTopComponent (juce::Component* top)
{
    topComponent = top;

    if (topComponent != nullptr)
        addAndMakeVisible (topComponent);
}

void DockManager::dockPanel (DockablePanelComponent* panel, int side)
{
    if (side == 0)
        leftArea->addPanel (panel);
    else if (side == 1)
        rightArea->addPanel (panel);
}

DockablePanelComponent* DockManager::getPanelById (int panelId) const
{
    for (auto* panel : panels)
        if (panel->getPanelId() == panelId)
            return panel;

    return nullptr;
}

void DockManager::dockFloatingPanels()
{
    for (auto* panel : panels)
    {
        if (panel->isIconView())
            panel->hidePanel();
        else if (! panel->isDocked())
            leftArea->addPanel (panel);
    }
}

bool DockManager::isMouseOverDockArea() const
{
    // By the columns' rectangles alone: while a drag ends, the framework's drag
    // image is still a window above the column, and asking the window system
    // what lies under the pointer would find that image instead.
    for (auto* area : { leftArea.get(), rightArea.get() })
        if (area->getLocalBounds().contains (area->getMouseXYRelative()))
            return true;

    return false;
}

void DockManager::dropFloatingPanel (DockablePanelComponent* panel)
{
    // Only the bare header strip takes a floating panel in: over the stack or
    // the expand button the release is just the end of a move.
    auto* hit = getComponentAt (getMouseXYRelative());
    auto* area = dynamic_cast<DockAreaComponent*> (hit);

    if (area == nullptr || (area != leftArea.get() && area != rightArea.get()))
        return;

    area->dropPanelAtMousePosition (panel);
}

void DockManager::resized()
{
    const auto left = leftArea->getPreferredWidth();
    const auto right = rightArea->getPreferredWidth();

    leftArea->setBounds (0, 0, left, getHeight());
    rightArea->setBounds (getWidth() - right, 0, right, getHeight());

    auto topHeight = 0;

    if (topComponent != nullptr)
    {
        topHeight = topComponent->getHeight();
        topComponent->setBounds (leftArea->getRight(), 0, getWidth() - leftArea->getWidth() - rightArea->getWidth(), topHeight);
    }

    if (centre != nullptr)
        centre->setBounds (left, topHeight, getWidth() - right - left, getHeight() - topHeight);
}
