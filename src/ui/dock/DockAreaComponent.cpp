/*
 * Keeps an ordered list of panels and stacks them from top to bottom in a holder inside a
 * viewport. Panels arrive through addPanel(), movePanelToPosition() changes only their order in
 * the list, and updateLayout() turns that order into bounds, so a move needs a layout after it.
 * The column listens to its panels, restacking when one changes size and dropping one that is
 * deleted. Where its width may have to change, it has the dock manager lay itself out again.
 */
#include "ui/dock/DockAreaComponent.h"
#include "ui/dock/DockManager.h"
#include "ui/dock/DockablePanelComponent.h"
#include "resources/Icons.h"

DockAreaComponent::DockAreaComponent (int s, int second) : side (s), secondNumber (second)
{
    setSize (emptyWidth, emptyWidth);
    setOpaque (true);

    // The holder is a member, so the viewport is told not to delete it.
    viewport.setViewedComponent (&holder, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (viewport);

    auto expandImage = Icons::create ("DockAreaExpand");
    auto contractImage = Icons::create ("DockAreaContract");
    // The last image is the one for the toggled-on state, which updateExpandButton() sets. The
    // button keeps copies, so both originals may go at the end of this constructor.
    expandButton.setImages (expandImage.get(), nullptr, nullptr, nullptr, contractImage.get());
    expandButton.setEdgeIndent (3);
    expandButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    expandButton.addListener (this);
    addAndMakeVisible (expandButton);
    updateExpandButton();
}

DockAreaComponent::~DockAreaComponent()
{
    for (auto* panel : panels)
        panel->removeComponentListener (this);
}

void DockAreaComponent::addPanel (DockablePanelComponent* panel)
{
    if (panel == nullptr)
        return;

    // Widened here already, so that the stacking below has a usable width even when there is no
    // dock manager above.
    if (getWidth() == emptyWidth)
        setSize (expandedWidth, getHeight());

    if (! panel->isDocked())
    {
        // A rolled-up panel's height is its title bar: its floating height
        // stays what it was, so that tearing it off again shows its content.
        auto bounds = panel->getBounds();

        if (panel->isRolledUp())
            bounds.setHeight (panel->getFloatingBounds().getHeight());

        panel->setFloatingBounds (bounds);
    }
    else if (auto* other = panel->getDockArea(); other != nullptr && other != this)
    {
        // List entry and listener both have to go, or two columns would go on setting the bounds
        // of one panel.
        other->panels.removeAllInstancesOf (panel);
        panel->removeComponentListener (other);
        other->updateLayout();
    }

    panel->setDockedIn (this);
    panel->setIconView (! expanded);

    if (! expanded)
    {
        panel->getFloater().setVisible (false);
        panel->repaint();
    }

    panels.addIfNotAlreadyThere (panel);

    holder.addAndMakeVisible (panel);
    layOutManager();

    panel->addComponentListener (this);
    updateLayout();
}

void DockAreaComponent::removePanel (DockablePanelComponent* panel)
{
    panels.removeAllInstancesOf (panel);
    updateLayout();
}

void DockAreaComponent::undockPanel (DockablePanelComponent* panel)
{
    if (panel != nullptr && panels.contains (panel))
        panel->undock();
}

void DockAreaComponent::movePanelToPosition (DockablePanelComponent* panel, juce::Point<int> position)
{
    const auto k = panels.indexOf (panel);

    if (k < 0)
        return;

    const auto y = position.y;
    // A panel's top in the column's own coordinates, with header and scroll position counted in,
    // so it compares directly with the drop point.
    const auto topOf = [this] (DockablePanelComponent* p) { return getLocalPoint (p, juce::Point<int>()).y; };
    const auto top = topOf (panel);

    if (y < top)
    {
        // Upwards past each panel whose middle is below the point.
        auto target = k;

        // With tops at 20, 122 and 224 and heights of 100, the third panel dropped at 60 passes
        // the middles at 172 and 70 and becomes first; dropped at 80, it stops below the first.
        for (int j = k - 1; j >= 0; --j)
        {
            if (topOf (panels[j]) + panels[j]->getHeight() / 2 <= y)
                break;

            target = j;
        }

        panels.move (k, target);
    }
    else if (y > top)
    {
        // Downwards past each panel whose top is above the point.
        auto target = k;

        // With the same tops, the first panel dropped at 130 passes the top at 122, stops at 224
        // and ends up second.
        for (int j = k + 1; j < panels.size(); ++j)
        {
            if (y <= topOf (panels[j]))
                break;

            target = j;
        }

        panels.move (k, target);
    }
}

void DockAreaComponent::dropPanelAtMousePosition (DockablePanelComponent* panel)
{
    if (panel == nullptr)
        return;

    // Read before addPanel(), which may have the manager lay out the columns and shift this one
    // under the mouse.
    const auto position = getMouseXYRelative();

    if (! panels.contains (panel))
        addPanel (panel);

    movePanelToPosition (panel, position);
    resized();
    repaint();
}

void DockAreaComponent::setExpanded (bool shouldBeExpanded)
{
    if (shouldBeExpanded != expanded)
    {
        // Set before the resize below, since the layout it sets off reads this flag.
        expanded = shouldBeExpanded;

        for (auto* panel : panels)
            panel->setIconView (! expanded);

        setSize (expanded ? expandedWidth : contractedWidth, getHeight());
        layOutManager();
    }

    updateExpandButton();
}

int DockAreaComponent::getPreferredWidth() const
{
    // While something hovers over it, an empty column asks for its full or icon width, to give the
    // drop a target.
    if (! hovering && panels.isEmpty())
        return emptyWidth;

    return expanded ? expandedWidth : contractedWidth;
}

void DockAreaComponent::updateLayout()
{
    auto stackHeight = 0;

    // Each visible panel adds its height and a gap, the last one too: expanded panels of 100 and
    // 60 give 164, two icons give 114.
    for (auto* panel : panels)
        if (panel->isVisible())
            stackHeight += (expanded ? panel->getHeight() : contractedWidth) + panelGap;

    const auto holderWidth = [this] { return getWidth() - (viewport.getVerticalScrollBar().isVisible() ? scrollBarThickness : 0); };
    const auto scrollBarWasVisible = viewport.getVerticalScrollBar().isVisible();
    holder.setBounds (0, 0, holderWidth(), stackHeight);

    // The new height can bring in the scroll bar or take it away, so the width is worked out
    // again: a 224 px column leaves 209 beside the bar.
    if (viewport.getVerticalScrollBar().isVisible() != scrollBarWasVisible)
        holder.setBounds (0, 0, holderWidth(), stackHeight);

    auto y = 0;

    for (auto* panel : panels)
    {
        // A hidden panel takes no room but keeps its place in the order.
        if (! panel->isVisible())
            continue;

        if (expanded)
        {
            const auto height = panel->getHeight();
            // Moving a panel calls componentMovedOrResized() and with it this method again; the
            // nesting ends because a panel already at its bounds reports no change.
            panel->setBounds (0, y, holder.getWidth(), height);
            y += height + panelGap;
        }
        else
        {
            panel->setBounds (0, y, contractedWidth, contractedWidth);
            y += contractedWidth + panelGap;
        }
    }

    repaint();
}

DockablePanelComponent* DockAreaComponent::getPanelById (int panelId) const
{
    for (auto* panel : panels)
        if (panel->getPanelId() == panelId)
            return panel;

    return nullptr;
}

void DockAreaComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (0xff323232));
    g.fillRect (0, 0, getWidth(), headerHeight);
}

void DockAreaComponent::resized()
{
    // The button sits at the right end of the left column's header and at the left end of the
    // other's.
    if (side == 0)
        expandButton.setBounds (getWidth() - 20, 2, 19, 19);
    else
        expandButton.setBounds (5, 2, 19, 19);

    viewport.setBounds (0, headerHeight, getWidth(), getHeight() - headerHeight);
    updateLayout();
}

void DockAreaComponent::buttonClicked (juce::Button* button)
{
    if (button == &expandButton)
        setExpanded (! expanded);
}

void DockAreaComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    updateLayout();
}

void DockAreaComponent::componentBeingDeleted (juce::Component& component)
{
    // By now only the juce::Component part is left: compare addresses.
    panels.removeIf ([&component] (DockablePanelComponent* panel) { return static_cast<juce::Component*> (panel) == &component; });
}

void DockAreaComponent::itemDragEnter (const SourceDetails&)
{
    hovering = true;
    repaint();
}

void DockAreaComponent::itemDragMove (const SourceDetails&)
{
    // itemDragEnter() only sets the flag; it is this call that lets the manager take the hovering
    // width into account.
    layOutManager();
    repaint();
}

void DockAreaComponent::itemDragExit (const SourceDetails&)
{
    hovering = false;
    layOutManager();
    repaint();
}

void DockAreaComponent::itemDropped (const SourceDetails& details)
{
    // Cleared before the type check, so that dropping something other than a panel also ends the
    // hover state.
    hovering = false;

    auto* panel = dynamic_cast<DockablePanelComponent*> (details.sourceComponent.get());

    if (panel == nullptr)
        return;

    // Only a panel already in this column goes to the drop point; one from elsewhere is added at
    // the bottom.
    if (panels.contains (panel))
        movePanelToPosition (panel, details.localPosition);
    else
        addPanel (panel);

    resized();
    repaint();
}

void DockAreaComponent::layOutManager()
{
    // A column outside a dock manager finds none and keeps the size it has.
    if (auto* manager = findParentComponentOfClass<DockManager>())
        manager->resized();
}

// The toggled-on state shows the contract image, so the left column has it on while expanded and
// the right one while contracted.
void DockAreaComponent::updateExpandButton()
{
    // The arrows point where the column will move.
    expandButton.setToggleState (side == 0 ? expanded : ! expanded, juce::dontSendNotification);
}
