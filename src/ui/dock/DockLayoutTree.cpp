// The stored form of the panels' arrangement, kept in each workspace: the
// manager's tree, each panel's entry and each column's entry.

#include "ui/dock/DockManager.h"
#include "ui/dock/DockAreaComponent.h"
#include "ui/dock/DockablePanelComponent.h"

namespace
{
    // These names are the stored format: a load that misses a key falls back to the default in its
    // getProperty call without any error, so changing a string here drops that value from layouts
    // already saved.
    const juce::Identifier panelType ("dockablePanel");
    const juce::Identifier leftAreaType ("LeftArea");
    const juce::Identifier rightAreaType ("RightArea");
    const juce::Identifier panelOrderType ("PanelOrder");

    const juce::Identifier dockIdKey ("ID");
    const juce::Identifier dockedKey ("docked");
    const juce::Identifier rolledUpKey ("rolledUp");
    const juce::Identifier iconViewKey ("iconView");
    const juce::Identifier widthKey ("Width");
    const juce::Identifier heightKey ("Height");
    const juce::Identifier xKey ("xPos");
    const juce::Identifier yKey ("yPos");
    const juce::Identifier dockHeightKey ("dockHeight");
    const juce::Identifier floatingXKey ("floatingX");
    const juce::Identifier floatingYKey ("floatingY");
    const juce::Identifier floatingHeightKey ("floatingHeight");
    const juce::Identifier floatingWidthKey ("floatingWidth");
    const juce::Identifier visibleKey ("Visible");
    const juce::Identifier dockPosKey ("dockPos");
    const juce::Identifier expandedKey ("DockAreaExpanded");

    // Gives Index0, Index1 and so on, without gaps from 0, because the column's load counts the
    // properties and asks for exactly those numbers.
    juce::Identifier indexKey (int i) { return juce::Identifier ("Index" + juce::String (i)); }

    // A window stored where no display is now (another screen set-up, a
    // damaged file) or with no size could not be reached to move it back: it
    // gets the smallest size a user can give it and is pulled onto a display.
    juce::Rectangle<int> reachableFloatingBounds (juce::Rectangle<int> stored)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        // One rectangle around all the work areas. Displays of unequal size leave empty corners
        // inside it, so fitting within it does not yet prove that a window can be seen; the loop
        // below asks each display.
        const auto workArea = displays.getTotalBounds (true);

        if (stored.getWidth() <= 0)
            stored.setWidth (DockablePanelComponent::minimumWidth);

        if (stored.getHeight() <= 0)
            stored.setHeight (DockablePanelComponent::minimumHeight);

        // Keeps the size and shifts the window left: with the work area ending at 1920, a stored x
        // of 1800 and a width of 300 become x 1620.
        if (stored.getRight() > workArea.getRight())
            stored.setX (workArea.getRight() - stored.getWidth());

        if (stored.getY() < 0)
            stored.setY (0);

        if (stored.getBottom() > workArea.getBottom())
            stored.setY (workArea.getBottom() - stored.getHeight());

        for (const auto& display : displays.displays)
            if (display.userArea.intersects (stored))
                return stored;

        // Reached when no work area is touched, such as by a window far off to the left.
        // constrainedWithin moves the rectangle inside the display and shrinks it if it is larger
        // than the area.
        if (auto* nearest = displays.getDisplayForRect (stored, true))
            return stored.constrainedWithin (nearest->userArea);

        return stored;
    }
}

//==============================================================================
void DockManager::saveLayout (juce::ValueTree& tree) const
{
    // Saving again into a tree already in use would otherwise leave the old entries in front, and
    // restoreLayout takes the first child of each column's type, so it would read the stale
    // column.
    tree.removeAllChildren (nullptr);

    for (auto* panel : panels)
    {
        juce::ValueTree entry (panelType);
        panel->saveToValueTree (entry);
        tree.appendChild (entry, nullptr);
    }

    juce::ValueTree left (leftAreaType);
    leftArea->saveToValueTree (left);
    tree.appendChild (left, nullptr);

    juce::ValueTree right (rightAreaType);
    rightArea->saveToValueTree (right);
    tree.appendChild (right, nullptr);
}

void DockManager::restoreLayout (const juce::ValueTree& tree)
{
    // Without this return the column loads below would still run, and their defaults would expand
    // both columns.
    if (! tree.isValid())
        return;

    for (const auto& entry : tree)
    {
        if (! entry.hasType (panelType))
            continue;

        if (auto* panel = getPanelById ((int) entry.getProperty (dockIdKey, 0)))
            panel->loadFromValueTree (entry);
    }

    // Columns come after the panels, since a column can only put in order the panels already
    // docked in it. If a column's child is missing, the invalid tree leaves its order alone but
    // expands it.
    leftArea->loadFromValueTree (tree.getChildWithName (leftAreaType));
    rightArea->loadFromValueTree (tree.getChildWithName (rightAreaType));
}

//==============================================================================
void DockablePanelComponent::saveToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (dockIdKey, panelId, nullptr);
    tree.setProperty (dockedKey, docked, nullptr);
    tree.setProperty (rolledUpKey, rolledUp, nullptr);
    tree.setProperty (iconViewKey, iconView, nullptr);
    tree.setProperty (widthKey, getWidth(), nullptr);
    tree.setProperty (heightKey, getHeight(), nullptr);
    tree.setProperty (xKey, getX(), nullptr);
    tree.setProperty (yKey, getY(), nullptr);
    tree.setProperty (dockHeightKey, dockHeight, nullptr);
    tree.setProperty (floatingXKey, floatingBounds.getX(), nullptr);
    tree.setProperty (floatingYKey, floatingBounds.getY(), nullptr);
    tree.setProperty (floatingHeightKey, floatingBounds.getHeight(), nullptr);
    tree.setProperty (floatingWidthKey, floatingBounds.getWidth(), nullptr);
    tree.setProperty (visibleKey, isVisible(), nullptr);
    // A floating panel writes 0, the same as the left column, so the side means something only
    // together with the docked flag.
    tree.setProperty (dockPosKey, dockArea != nullptr && docked ? dockArea->getSide() : 0, nullptr);
}

void DockablePanelComponent::loadFromValueTree (const juce::ValueTree& tree)
{
    if ((int) tree.getProperty (dockIdKey, 0) != panelId)
        return;

    const bool shouldBeDocked = tree.getProperty (dockedKey, false);
    const bool shouldBeRolledUp = tree.getProperty (rolledUpKey, false);

    // Tearing the panel off later, or unrolling it while it floats, shows it
    // at these bounds: a stored empty size would make an invisible window.
    floatingBounds = reachableFloatingBounds ({ (int) tree.getProperty (floatingXKey, 0), (int) tree.getProperty (floatingYKey, 0),
                                                (int) tree.getProperty (floatingWidthKey, 0), (int) tree.getProperty (floatingHeightKey, 0) });

    // A docked panel of no height could not be seen nor grabbed to resize it:
    // such a stored height leaves the panel as tall as it is.
    if (const int storedDockHeight = tree.getProperty (dockHeightKey, dockHeight); storedDockHeight > 0)
        dockHeight = storedDockHeight;

    if (shouldBeDocked)
    {
        const int side = tree.getProperty (dockPosKey, 0);

        if (manager != nullptr)
            manager->dockPanel (this, side);

        // A panel still rolled up from before keeps its bar height here; setRolledUp below unrolls
        // it to dockHeight if the entry asks for that.
        if (! rolledUp)
            setSize (getWidth(), dockHeight);
    }
    else
    {
        if (docked)
            undock();

        // A panel that was never placed is not on the desktop yet.
        if (! isOnDesktop())
            makeFloating();

        setBounds (reachableFloatingBounds ({ (int) tree.getProperty (xKey, 0), (int) tree.getProperty (yKey, 0),
                                              (int) tree.getProperty (widthKey, 0), (int) tree.getProperty (heightKey, 0) }));
    }

    // After the sizing above, because rolling up records the current height as dockHeight. When
    // the state already matches, the call does nothing.
    setRolledUp (shouldBeRolledUp);
    setVisible (tree.getProperty (visibleKey, true));

    if (auto* area = getDockArea())
        area->updateLayout();
}

//==============================================================================
void DockAreaComponent::saveToValueTree (juce::ValueTree& tree) const
{
    juce::ValueTree order (panelOrderType);

    for (int i = 0; i < panels.size(); ++i)
        order.setProperty (indexKey (i), panels[i]->getPanelId(), nullptr);

    tree.appendChild (order, nullptr);
    tree.setProperty (expandedKey, expanded, nullptr);
}

void DockAreaComponent::loadFromValueTree (const juce::ValueTree& tree)
{
    const auto order = tree.getChildWithName (panelOrderType);

    // Settles positions from the top: with panels 1, 2, 3 in the column and 3, 1, 2 stored, the
    // first step moves 3 to the front and the other two already stand right. A panel that is not
    // in this column gives -1 and is skipped.
    for (int i = 0; i < order.getNumProperties(); ++i)
    {
        auto* panel = getPanelById ((int) order.getProperty (indexKey (i), 0));
        const auto k = panels.indexOf (panel);

        if (k >= 0 && k != i)
            panels.move (k, i);
    }

    // A tree without this property expands the column. The layout comes last, so that it sees both
    // the new order and the new state.
    setExpanded (tree.getProperty (expandedKey, true));
    updateLayout();
}
