/*
 * Checks how a dock arrangement is written to a ValueTree and read back. ArrangedHost sets up a
 * mix of rolled-up, hidden and contracted states, and its describe() turns the whole state into
 * one string, so a test can take it before and after and compare. The later tests feed in trees
 * that are empty, edited or built by hand, and check which parts are applied and which are
 * ignored.
 */
#include "DockTestHost.h"

namespace
{
    // Left: 1 (rolled up), 2; right, contracted: 3, 4 (hidden).
    struct ArrangedHost : public DockHost
    {
        // The right column is contracted last, when both its panels are docked, so that the change
        // to icons covers the hidden one as well.
        ArrangedHost()
        {
            add (1, 0, 100);
            add (2, 0, 50);
            add (3, 1, 80);
            add (4, 1, 60);
            manager.getPanelById (1)->setRolledUp (true);
            manager.getPanelById (4)->hidePanel();
            right().setExpanded (false);
        }

        // Holds order, column state and each panel's flags and dock height, but no pixel
        // positions; tests that care about those check bounds separately. It needs panels 1 to 4
        // to exist.
        juce::String describe()
        {
            juce::StringArray parts { order (left()), order (right()),
                                      left().isExpanded() ? "expanded" : "contracted",
                                      right().isExpanded() ? "expanded" : "contracted" };

            for (int id = 1; id <= 4; ++id)
            {
                auto* p = manager.getPanelById (id);
                parts.add (juce::String (id) + (p->isRolledUp() ? " rolled" : "") + (p->isVisible() ? "" : " hidden")
                           + (p->isIconView() ? " icon" : "") + " h" + juce::String (p->getDockHeight()));
            }

            return parts.joinIntoString (", ");
        }
    };
}

TEST (DockLayoutTree, SaveThenRestoreBringsTheArrangementBack)
{
    ArrangedHost host;
    const auto arranged = host.describe();
    juce::ValueTree layout ("DockablePanelLayout");
    host.manager.saveLayout (layout);

    // Panel entries in creation order, then the two columns.
    ASSERT_EQ (layout.getNumChildren(), 6);
    EXPECT_EQ (layout.getChild (0).getType().toString(), "dockablePanel");
    EXPECT_EQ ((int) layout.getChild (3).getProperty ("ID"), 4);
    EXPECT_EQ ((int) layout.getChild (3).getProperty ("dockPos"), 1);
    EXPECT_EQ (layout.getChild (4).getType().toString(), "LeftArea");
    const auto rightOrder = layout.getChild (5).getChildWithName ("PanelOrder");
    // Panel 4 is hidden but still has its place in the stored order.
    EXPECT_EQ ((int) rightOrder.getProperty ("Index0"), 3);
    EXPECT_EQ ((int) rightOrder.getProperty ("Index1"), 4);
    EXPECT_FALSE ((bool) layout.getChild (5).getProperty ("DockAreaExpanded"));

    // Everything moved about, then restored.
    host.right().setExpanded (true);
    // These steps change the order, the column, the visibility and the rolled-up state, so a
    // restore that misses one of them shows in the string.
    host.manager.dockPanel (host.manager.getPanelById (1), 1);
    host.left().itemDropped ({ "DOCKPANEL:x", host.manager.getPanelById (4), { 5, 5 } });
    host.manager.getPanelById (4)->showPanel();
    host.manager.getPanelById (2)->setRolledUp (true);
    host.manager.getPanelById (1)->setRolledUp (false);
    // Without this check, a restore that does nothing could pass.
    ASSERT_NE (host.describe(), arranged);

    host.manager.restoreLayout (layout);
    EXPECT_EQ (host.describe(), arranged);
    // Panel 1 is rolled up to its title bar of 22, so panel 2 starts at 22 + 2 = 24.
    EXPECT_EQ (host.manager.getPanelById (2)->getBounds(), juce::Rectangle<int> (0, 24, 224, 72));
    EXPECT_EQ (host.manager.getPanelById (3)->getBounds(), juce::Rectangle<int> (0, 0, 55, 55));
}

TEST (DockLayoutTree, SavingTwiceLeavesOneSetOfChildrenAndKeepsTheTreesOwnProperties)
{
    ArrangedHost host;
    juce::ValueTree layout ("panels");
    layout.setProperty ("kept", 7, nullptr);
    layout.appendChild (juce::ValueTree ("stale"), nullptr);

    host.manager.saveLayout (layout);
    // The second save has to replace the entries of the first: six children, not twelve. A child
    // that was there before any save goes too, while properties on the tree itself stay.
    host.manager.saveLayout (layout);

    EXPECT_EQ (layout.getNumChildren(), 6);
    EXPECT_FALSE (layout.getChildWithName ("stale").isValid());
    EXPECT_EQ ((int) layout.getProperty ("kept"), 7);
}

TEST (DockLayoutTree, TreesWithoutEntriesOrWithUnknownIdsChangeNothingElse)
{
    ArrangedHost host;
    const auto arranged = host.describe();

    // An invalid tree changes nothing at all, unlike the valid but empty one below, which resets
    // the columns to expanded.
    host.manager.restoreLayout (juce::ValueTree());
    EXPECT_EQ (host.describe(), arranged);

    // No panel entries: only the columns' defaults apply (expanded, order kept).
    host.manager.restoreLayout (juce::ValueTree ("DockablePanelLayout"));
    EXPECT_TRUE (host.right().isExpanded());
    // Undoes the one expected change by hand, so that comparing the strings shows nothing else
    // moved.
    host.right().setExpanded (false);
    EXPECT_EQ (host.describe(), arranged);

    // Unknown ids, other child types and a "dockPos" that names no column.
    juce::ValueTree layout ("DockablePanelLayout");
    host.manager.saveLayout (layout);
    layout.getChild (0).setProperty ("ID", 99, nullptr);
    layout.getChild (1).setProperty ("dockPos", 7, nullptr);
    layout.getChild (1).setProperty ("rolledUp", true, nullptr);
    // Inserted at the front, this shifts the other children by one, so it has to come after the
    // edits that go by index.
    layout.addChild (juce::ValueTree ("somethingElse"), 0, nullptr);
    host.manager.restoreLayout (layout);

    // Only the unusable "dockPos" is ignored: the panel stays in its column, while "rolledUp" from
    // the same entry is applied.
    EXPECT_TRUE (host.manager.getPanelById (2)->isRolledUp());
    EXPECT_EQ (host.manager.getPanelById (2)->getDockArea(), &host.left());
    host.manager.getPanelById (2)->setRolledUp (false);
    EXPECT_EQ (host.describe(), arranged);
}

TEST (DockLayoutTree, PanelOrderSkipsOtherColumnsIdsAndTheLastMoveWins)
{
    DockHost host;
    for (int id = 1; id <= 3; ++id)
        host.add (id, 0);
    host.add (9, 1);

    juce::ValueTree column ("LeftArea");
    juce::ValueTree order ("PanelOrder");
    order.setProperty ("Index0", 9, nullptr);   // in the other column
    order.setProperty ("Index1", 3, nullptr);
    order.setProperty ("Index2", 1, nullptr);
    order.setProperty ("Index3", 3, nullptr);   // beyond the end: to the last place
    column.appendChild (order, nullptr);
    column.setProperty ("DockAreaExpanded", false, nullptr);

    host.left().loadFromValueTree (column);
    // Starting from 1 2 3, id 9 is skipped. Moving 3 to place 1 gives 1 3 2, moving 1 to place 2
    // gives 3 2 1, and moving 3 to the end gives 2 1 3. The number in the key is the target place,
    // so a skipped id does not shift the later ones.
    EXPECT_EQ (DockHost::order (host.left()), "2 1 3");
    EXPECT_EQ (DockHost::order (host.right()), "9");
    EXPECT_FALSE (host.left().isExpanded());
    EXPECT_TRUE (host.manager.getPanelById (1)->isIconView());
}

TEST (DockLayoutTree, StoredSizesOfNothingLeaveThePanelShowable)
{
    DockHost host;
    auto* panel = host.add (1, 0, 100);

    // Both values run on the same panel, so the first restore must leave it intact for the second.
    for (const int stored : { 0, -40 })
    {
        juce::ValueTree layout ("DockablePanelLayout");
        // Starts from a real saved layout, so that the three sizes are the only thing wrong with
        // it.
        host.manager.saveLayout (layout);
        auto entry = layout.getChild (0);
        entry.setProperty ("dockHeight", stored, nullptr);
        entry.setProperty ("floatingWidth", stored, nullptr);
        entry.setProperty ("floatingHeight", stored, nullptr);
        host.manager.restoreLayout (layout);

        EXPECT_EQ (panel->getHeight(), 122) << stored;
        // Unrolling makes the panel take up its dock height again, which would bring out a stored
        // zero or negative height that the first check did not show.
        panel->setRolledUp (true);
        panel->setRolledUp (false);
        EXPECT_EQ (panel->getHeight(), 122) << stored;

        // Where it goes when torn off.
        EXPECT_GE (panel->getFloatingBounds().getWidth(), DockablePanelComponent::minimumWidth) << stored;
        EXPECT_GE (panel->getFloatingBounds().getHeight(), DockablePanelComponent::minimumHeight) << stored;
    }
}
