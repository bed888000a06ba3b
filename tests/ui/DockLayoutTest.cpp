/*
 * Drives a DockManager with two columns through DockHost and compares exact pixel bounds, mostly
 * without a display or a real pointer. Drags are imitated by calling the columns' drag and drop
 * methods directly with a hand-made SourceDetails. The numbers come from a few sizes: a column is
 * 5 wide when empty, 55 contracted and 224 expanded, its header takes 20, a panel's title bar 22
 * and the gap after a panel 2.
 */
#include "DockTestHost.h"

namespace
{
    // The position is relative to the column the details are handed to, header included. It can
    // stay at the origin where a test only looks at hovering.
    juce::DragAndDropTarget::SourceDetails dragOf (juce::Component* source, juce::Point<int> at = {})
    {
        return { "DOCKPANEL:x", source, at };
    }
}

TEST (DockColumns, WidthFollowsContentHoverAndExpandedState)
{
    DockHost host;

    // Empty columns are thin strips; the main view fills the rest.
    EXPECT_EQ (host.left().getBounds(), juce::Rectangle<int> (0, 0, 5, 600));
    EXPECT_EQ (host.right().getBounds(), juce::Rectangle<int> (995, 0, 5, 600));
    EXPECT_EQ (host.centre.getBounds(), juce::Rectangle<int> (5, 0, 990, 600));

    // Something dragged over an empty column widens it; leaving narrows it.
    juce::Component notAPanel;
    host.right().itemDragEnter (dragOf (&notAPanel));
    host.right().itemDragMove (dragOf (&notAPanel));
    // The right column grows inwards from the window's edge: 1000 - 224 = 776.
    EXPECT_EQ (host.right().getBounds(), juce::Rectangle<int> (776, 0, 224, 600));
    host.right().itemDragExit (dragOf (&notAPanel));
    EXPECT_EQ (host.right().getWidth(), 5);

    // Dropping something that is not a panel only ends the hover: the width
    // stays until the manager lays out again.
    host.right().itemDragEnter (dragOf (&notAPanel));
    host.right().itemDragMove (dragOf (&notAPanel));
    host.right().itemDropped (dragOf (&notAPanel));
    EXPECT_FALSE (host.right().isHovering());
    EXPECT_EQ (host.right().getWidth(), 224);
    host.manager.resized();
    EXPECT_EQ (host.right().getWidth(), 5);

    // Docking, contracting, expanding.
    host.add (1, 0);
    EXPECT_EQ (host.left().getWidth(), 224);
    // The main view gets what both columns leave over: 1000 - 224 - 5 = 771, as the right column
    // is still empty.
    EXPECT_EQ (host.centre.getBounds(), juce::Rectangle<int> (224, 0, 771, 600));
    host.left().setExpanded (false);
    EXPECT_EQ (host.left().getWidth(), 55);
    EXPECT_EQ (host.centre.getX(), 55);
    host.left().getExpandButton().triggerClick();
    // The click is delivered as a message, so the loop has to run before the column can expand.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (host.left().isExpanded());
    EXPECT_EQ (host.left().getWidth(), 224);

    // A column of hidden panels keeps its width.
    host.manager.getPanelById (1)->hidePanel();
    // Laying out again matters here: a hidden panel still belongs to the column, which must not
    // fall back to the 5-pixel strip of an empty one.
    host.manager.resized();
    EXPECT_EQ (host.left().getWidth(), 224);
}

TEST (DockColumns, TopComponentSitsAboveTheMainViewBetweenTheColumns)
{
    DockHost host;
    host.add (1, 0);
    juce::Component bar;
    bar.setSize (10, 30);
    host.manager.setTopComponent (&bar);
    host.manager.resized();

    // The bar keeps its own height of 30, while its width of 10 is replaced by the space between
    // the columns. The main view loses those 30 pixels: 600 - 30 = 570.
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (224, 0, 771, 30));
    EXPECT_EQ (host.centre.getBounds(), juce::Rectangle<int> (224, 30, 771, 570));
}

TEST (DockColumns, PanelsStackWithGapsAndShrinkToIconsWhenContracted)
{
    DockHost host;
    auto* a = host.add (1, 0, 100);   // 122 high
    auto* b = host.add (2, 0, 50);    // 72 high
    auto* c = host.add (3, 0, 80);    // 102 high

    // Each top is the previous bottom plus the gap: 122 + 2 = 124, then 124 + 72 + 2 = 198. The
    // holder is 302 high, not 300, because the last panel has a gap below it too.
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 0, 224, 122));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 124, 224, 72));
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (0, 198, 224, 102));
    EXPECT_EQ (host.left().getHolder().getBounds(), juce::Rectangle<int> (0, 0, 224, 302));
    EXPECT_EQ (host.left().getViewport().getBounds(), juce::Rectangle<int> (0, 20, 224, 580));
    EXPECT_EQ (host.left().getExpandButton().getBounds(), juce::Rectangle<int> (204, 2, 19, 19));
    EXPECT_EQ (host.right().getExpandButton().getBounds(), juce::Rectangle<int> (5, 2, 19, 19));

    // A hidden panel takes no room.
    b->hidePanel();
    // The third panel moves up into the place of the hidden one, gap included, and back again when
    // it is shown.
    EXPECT_EQ (c->getY(), 124);
    b->showPanel();
    EXPECT_EQ (c->getY(), 198);

    // Contracted: 55 × 55 boxes whatever the dock height, which is kept.
    host.left().setExpanded (false);
    for (auto* p : { a, b, c })
        EXPECT_TRUE (p->isIconView());
    // Icons are spaced by 55 + 2 = 57, so the three tops are 0, 57 and 114.
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 0, 55, 55));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 57, 55, 55));
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (0, 114, 55, 55));
    EXPECT_EQ (c->getCloseButton().getBounds(), juce::Rectangle<int> (42, 1, 13, 13));

    host.left().setExpanded (true);
    EXPECT_FALSE (a->isIconView());
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 0, 224, 122));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 124, 224, 72));
}

TEST (DockColumns, ATallStackShowsTheScrollBarAndNarrowsThePanels)
{
    // At a window height of 300 the header leaves 280 for the stack, so one panel of 122 fits and
    // the second, 222 high, does not.
    DockHost host (1000, 300);
    auto* a = host.add (1, 1, 100);
    EXPECT_EQ (a->getWidth(), 224);

    auto* b = host.add (2, 1, 200);   // 122 + 2 + 222 + 2 > 280
    EXPECT_TRUE (host.right().getViewport().getVerticalScrollBar().isVisible());
    // The scroll bar takes 15 of the 224 pixels from each panel. Hiding the second panel brings
    // the stack below 280 again, and the full width returns.
    EXPECT_EQ (a->getWidth(), 209);
    EXPECT_EQ (b->getWidth(), 209);
    EXPECT_EQ (host.right().getHolder().getHeight(), 348);

    b->hidePanel();
    EXPECT_FALSE (host.right().getViewport().getVerticalScrollBar().isVisible());
    EXPECT_EQ (a->getWidth(), 224);
}

TEST (DockColumns, DropOntoTheSameColumnFollowsMiddlesUpwardsAndTopsDownwards)
{
    // Three panels 122 high: tops at 20, 144, 268 in the column (under the
    // 20-px header), middles at 81, 205, 329.
    struct Case
    {
        int dragged, y;
        const char* order;
    };

    // Going up, the panel passes each neighbour whose middle lies below the drop point; going
    // down, each one whose top lies above it. An exact hit does not count. Panel 3 at 204 is above
    // 205 but not above 81, so it passes only panel 2. Panel 1 at 269 is past both 144 and 268 and
    // ends up last.
    const Case table[] = {
        { 3, 206, "1 2 3" },   // above its own top, below 2's middle
        { 3, 205, "1 2 3" },   // at 2's middle: stays
        { 3, 204, "1 3 2" },
        { 3, 81, "1 3 2" },
        { 3, 80, "3 1 2" },
        { 3, 268, "1 2 3" },   // its own top: nothing moves
        { 1, 144, "1 2 3" },   // at 2's top: stays
        { 1, 145, "2 1 3" },
        { 1, 268, "2 1 3" },
        { 1, 269, "2 3 1" },
        { 2, 500, "1 3 2" },
        { 2, 0, "2 1 3" },
    };

    for (const auto& c : table)
    {
        // A drop changes the order, so each case starts from a new host with the order 1 2 3.
        DockHost host;
        for (int id = 1; id <= 3; ++id)
            host.add (id, 0, 100);

        auto* panel = host.manager.getPanelById (c.dragged);
        host.left().itemDropped (dragOf (panel, { 10, c.y }));
        EXPECT_EQ (DockHost::order (host.left()), juce::String (c.order)) << "panel " << c.dragged << " dropped at y " << c.y;
        // Panel positions are relative to the holder below the header, so the first one is at 0
        // and not at 20. This shows that the column was laid out again after the drop.
        EXPECT_EQ (host.left().getPanel (0)->getY(), 0);
    }
}

TEST (DockColumns, DropFromTheOtherColumnLandsAtTheBottom)
{
    DockHost host;
    host.add (1, 0);
    host.add (2, 0);
    auto* moving = host.add (3, 1);

    // The drop point lies on the topmost panel, yet the newcomer goes last: between columns the
    // height of the drop does not count.
    host.left().itemDropped (dragOf (moving, { 10, 25 }));
    EXPECT_EQ (DockHost::order (host.left()), "1 2 3");
    EXPECT_EQ (DockHost::order (host.right()), "");
    EXPECT_EQ (moving->getDockArea(), &host.left());
    // Below two panels of 122 with their gaps: 2 * 124 = 248.
    EXPECT_EQ (moving->getY(), 248);
    EXPECT_EQ (host.right().getWidth(), 5);

    // Into a contracted column it arrives as an icon.
    host.right().setExpanded (false);
    host.right().itemDropped (dragOf (moving, { 10, 25 }));
    EXPECT_TRUE (moving->isIconView());
    EXPECT_EQ (moving->getBounds(), juce::Rectangle<int> (0, 0, 55, 55));
    EXPECT_EQ (host.right().getWidth(), 55);
}

TEST (DockColumns, LookupsAndSidesOutOfRangeDoNothing)
{
    DockHost host;
    // Side -1 makes DockHost::add() skip docking, so the manager knows the panel but neither
    // column does.
    auto* panel = host.add (7, -1);

    EXPECT_EQ (host.manager.getPanelById (7), panel);
    EXPECT_EQ (host.manager.getPanelById (8), nullptr);
    EXPECT_EQ (host.left().getPanelById (7), nullptr);

    // Only 0 and 1 name a column. With 2 the panel must stay undocked and still be dockable
    // afterwards.
    host.manager.dockPanel (panel, 2);
    EXPECT_FALSE (panel->isDocked());
    EXPECT_EQ (host.left().getNumPanels() + host.right().getNumPanels(), 0);

    host.manager.dockPanel (panel, 1);
    EXPECT_EQ (host.right().getPanelById (7), panel);
}
