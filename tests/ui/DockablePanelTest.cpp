/*
 * Checks how a dock panel sizes, stacks, rolls up, closes and paints. Each test builds its own
 * DockHost, adds panels to it, acts on a panel or its dock, and reads back bounds, visibility or
 * painted pixels. Panels sharing a column are checked through the second panel's y, which shows
 * whether the stack was laid out again. JUCE delivers a triggered click as a message, so a test
 * that clicks must run the dispatch loop before it looks at the result.
 */
#include "DockTestHost.h"

TEST (DockablePanel, TakesItsSizeFromTheContentAndLaysOutTheTitleBar)
{
    DockHost host;
    // The -1 leaves the panel undocked; the content is 300 wide and 100 high.
    auto* panel = host.add (1, -1, 100, 300);

    // The height is the 22-pixel title bar plus the 100 of content.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 300, 122));
    EXPECT_EQ (panel->getFloatingBounds(), juce::Rectangle<int> (0, 0, 300, 122));
    EXPECT_EQ (panel->getDockHeight(), 122);
    EXPECT_FALSE (panel->isVisible());
    EXPECT_FALSE (panel->isDocked());

    EXPECT_EQ (panel->getContentComponent()->getBounds(), juce::Rectangle<int> (0, 22, 300, 100));
    // Right-aligned: 300 - 15 gives x 285.
    EXPECT_EQ (panel->getCloseButton().getBounds(), juce::Rectangle<int> (285, 4, 15, 15));
    EXPECT_EQ (panel->getRollUpButton().getBounds(), juce::Rectangle<int> (3, 1, 20, 20));
    // One pixel in from both edges: 300 - 10 - 1 is 289 and 122 - 10 - 1 is 111.
    EXPECT_EQ (panel->getResizeCorner().getBounds(), juce::Rectangle<int> (289, 111, 10, 10));

    // Without content the panel makes a plain one named after its title.
    auto* bare = host.manager.addPanel (nullptr, nullptr, 2, "Navigator");
    EXPECT_EQ (bare->getContentComponent()->getName(), "Navigator");
    // Content that was never given a size adds no height, so the title bar alone remains.
    EXPECT_EQ (bare->getHeight(), 22);
}

TEST (DockablePanel, RollingUpLeavesTheTitleBarAndRestacksTheColumn)
{
    DockHost host;
    auto* a = host.add (1, 0, 100);
    auto* b = host.add (2, 0, 100);

    a->getRollUpButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (a->isRolledUp());
    EXPECT_EQ (a->getHeight(), 22);
    EXPECT_FALSE (a->getContentComponent()->isVisible());
    EXPECT_FALSE (a->getResizeCorner().isVisible());
    EXPECT_TRUE (a->getRollUpButton().getToggleState());
    // The panel below starts after the 22-pixel bar and a gap of 2; unrolled, the same sum is 122
    // + 2 = 124.
    EXPECT_EQ (b->getY(), 24);

    a->setRolledUp (false);
    EXPECT_EQ (a->getHeight(), 122);
    EXPECT_TRUE (a->getContentComponent()->isVisible());
    EXPECT_FALSE (a->getRollUpButton().getToggleState());
    EXPECT_EQ (b->getY(), 124);

    // A rolled-up panel contracted to an icon comes back rolled up.
    a->setRolledUp (true);
    host.left().setExpanded (false);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 0, 55, 55));
    EXPECT_FALSE (a->getRollUpButton().isVisible());
    host.left().setExpanded (true);
    EXPECT_EQ (a->getHeight(), 22);
    // The neighbour returns to its full height, so the dock restores each panel's own state and
    // not one common height.
    EXPECT_EQ (b->getHeight(), 122);
    EXPECT_TRUE (a->getRollUpButton().isVisible());
    EXPECT_FALSE (a->getContentComponent()->isVisible());
}

TEST (DockablePanel, CloseHidesThePanelAndTheShellCanShowItAgain)
{
    DockHost host;
    auto* a = host.add (1, 1, 100);
    auto* b = host.add (2, 1, 100);

    a->getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (a->isVisible());
    // Closing only hides: the panel keeps its place in the dock while the one below moves up to 0.
    EXPECT_TRUE (a->isDocked());
    EXPECT_EQ (b->getY(), 0);

    a->toggleVisibility();
    EXPECT_TRUE (a->isVisible());
    EXPECT_EQ (b->getY(), 124);
}

TEST (DockablePanel, PaintsTitleBarOrIconBox)
{
    DockHost host;
    auto* panel = host.add (1, 0, 100);
    const juce::Colour titleBar (0xff323232), body (0xff3e3e3e);

    auto image = ui::paintComponent (*panel);
    // Just right of the roll-up button, which ends at x 23, so the bare bar shows.
    EXPECT_TRUE (ui::pixelIs (image, 26, 11, titleBar));
    EXPECT_TRUE (ui::pixelIs (image, 0, 11, juce::Colours::black));
    // Row 21 is the last of the 22-pixel title bar, its dark bottom line.
    EXPECT_TRUE (ui::pixelIs (image, 100, 21, juce::Colours::black));
    EXPECT_TRUE (ui::pixelIs (image, 100, 60, body));

    // In icon view, with the floater hidden and no icon: the box under a
    // white veil, and no title bar.
    host.left().setExpanded (false);
    image = ui::paintComponent (*panel);
    // An alpha of 0x33 is 51/255, a fifth of the way to white: each channel goes from 62 to about
    // 101.
    const auto veiled = body.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    EXPECT_TRUE (ui::pixelIs (image, 26, 11, veiled));
    EXPECT_TRUE (ui::pixelIs (image, 27, 40, veiled));
    // The corner pixel lies outside the veil and keeps the plain box colour.
    EXPECT_TRUE (ui::pixelIs (image, 0, 0, body));
}

// The close button of the icon box stands clear of the icon; the floater
// beside it shows whose content it holds in a title bar.
TEST (DockablePanel, IconViewKeepsTheCloseButtonOffTheIconAndTheFloaterHasATitle)
{
    DockHost host;
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 10, 10)));
    icon.setFill (juce::Colours::red);
    auto* content = new juce::Component();
    content->setSize (200, 100);
    auto* panel = host.manager.addPanel (content, &icon, 110, "MIDI");
    host.manager.dockPanel (panel, 0);
    host.left().setExpanded (false);
    ASSERT_TRUE (panel->isIconView());

    const auto image = ui::paintComponent (*panel);
    const auto close = panel->getCloseButton().getBounds();
    EXPECT_FALSE (close.intersects (panel->getIconArea()));
    // Red is also counted over the whole image, since a zero under the button would prove nothing
    // if the icon were never drawn.
    int redUnderClose = 0, red = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        red += ui::countInRow (image, y, 0, image.getWidth(), juce::Colours::red, 60);

    for (int y = close.getY(); y < close.getBottom(); ++y)
        redUnderClose += ui::countInRow (image, y, close.getX(), close.getRight(), juce::Colours::red, 60);

    EXPECT_GT (red, 100) << "the icon is drawn";
    EXPECT_EQ (redUnderClose, 0);

    auto& floater = panel->getFloater();
    floater.setSize (200, 122);
    const auto floaterImage = ui::paintComponent (floater);
    EXPECT_EQ (floater.getContent()->getBounds(), juce::Rectangle<int> (0, 22, 200, 100));
    // Rows 1 to 20 lie within the title bar, above the content at 22, so nothing the content
    // paints can supply the contrast.
    EXPECT_GE (ui::strongestContrast (floaterImage, { 0, 1, 200, 20 }, juce::Colour (0xff323232)), 4.5) << "the title";
    EXPECT_EQ (floater.getName(), "MIDI");
}
