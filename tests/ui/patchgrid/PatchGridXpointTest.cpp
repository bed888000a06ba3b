/*
 * Drives the matrix of crosspoints with the real mouse pointer and checks the router's
 * connections, the cell under the pointer and the painted pixels. The fixture patches nothing and
 * shows the grid in a window; its helpers turn a column and row into a screen point, send clicks
 * and stepped drags there, and paint the matrix afresh to read a cell's colour. Pointer events
 * come from outside the process, so the tests pump messages until their effect arrives. The last
 * test paints a grid without a window.
 */
#include "PatchGridRig.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
using namespace AudioEngine;

// Chains A and B of the gain plug-in on a 2-in, 2-out device: the columns are
// the hardware outputs (0, 1), A's inputs (2, 3) and B's inputs (4, 5); the
// rows start with the hardware inputs (0, 1).
struct ShownGrid : public ::testing::Test
{
    void SetUp() override
    {
        KS_REQUIRE_DISPLAY();
        ASSERT_NE (rig.device, nullptr);
        a = rig.addChain ("A");
        b = rig.addChain ("B");
        rig.makeView (800, 600);
        shown = std::make_unique<ui::TestWindow> (*rig.view, nullptr, juce::Point<int> (100, 100));
    }

    PatchGridXpointArea& xpoints() { return rig.view->getXpointArea(); }

    juce::Point<int> cellOnScreen (int column, int row)
    {
        return xpoints().getScreenPosition() + juce::Point<int> (column * 25 + 12, row * 25 + 12);
    }

    // The hardware input channel of the row to A's input channel of the column.
    bool hardwareToA (int inputChannel, int chainChannel)
    {
        return rig.router().isConnected (hardwareInputNodeId, inputChannel, (std::uint32_t) a->getProcessorId(), chainChannel);
    }

    void clickCell (int column, int row)
    {
        const auto p = cellOnScreen (column, row);
        ui::clickAt (p.x, p.y);
    }

    // Presses on the cell's centre, moves by `by` in steps, and releases;
    // `beforeRelease` runs while the button is still down.
    void dragFromCell (int column, int row, juce::Point<int> by, std::function<void()> beforeRelease = {})
    {
        const auto from = cellOnScreen (column, row);
        // Move and press go out in one call; the pause lets the grid take the press before the
        // pointer moves on.
        ui::runTool ({ "xdotool", "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" });
        ui::pumpMessages (60);

        for (int step = 1; step <= 4; ++step)
        {
            // Multiplying before the integer division matters: 60 px go as 15, 30, 45 and 60, -43
            // px as -10, -21, -32 and -43, so the last step lands exactly on the target. step / 4
            // on its own would be 0 until the end.
            const auto p = from + by * step / 4;
            ui::runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
            ui::pumpMessages (40);
        }

        // Calling an empty std::function throws, hence the test. The last move has been pumped by
        // now, so the callback sees its effect.
        if (beforeRelease)
            beforeRelease();

        ui::runTool ({ "xdotool", "mouseup", "1" });
    }

    bool cellIs (int column, int row, juce::Colour colour)
    {
        return ui::coloursMatch (ui::paintComponent (xpoints()).getPixelAt (column * 25 + 12, row * 25 + 12), colour);
    }

    // Members are destroyed in reverse order: the window goes first, then the chain pointers, and
    // the rig with its view and engine last.
    PatchGridRig rig;
    std::shared_ptr<ProcessorChain> a, b;
    std::unique_ptr<ui::TestWindow> shown;
};
} // namespace

TEST_F (ShownGrid, AClickConnectsAnEmptyCellAndASecondClickDisconnectsIt)
{
    clickCell (2, 0);
    ASSERT_TRUE (ui::pumpUntil ([&] { return hardwareToA (0, 0); }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return cellIs (2, 0, UiColours::accent); }));
    EXPECT_EQ (rig.router().getNumConnections(), 1);

    clickCell (2, 0);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! hardwareToA (0, 0); }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! cellIs (2, 0, UiColours::accent); }));
}

TEST_F (ShownGrid, ACellTheRouterRefusesStaysEmpty)
{
    // A's own output into its own input would feed it back into itself.
    const auto row = rig.view->getRowArea().getIndexOf (a->getProcessorId(), 0);
    clickCell (2, row);
    // Nothing signals a refusal, so a fixed time passes before the count is read; a late
    // connection would show up in it.
    ui::pumpMessages (300);

    EXPECT_EQ (rig.router().getNumConnections(), 0);
    EXPECT_TRUE (cellIs (2, row, UiColours::panelBackground));
}

TEST_F (ShownGrid, ADragTogglesTheDiagonalWhicheverWayItGoesAndAShortOneIsAClick)
{
    struct Case
    {
        const char* name;
        juce::Point<int> by;
        bool secondCellToggled;
    };

    // Whichever way the drag goes, the second cell is (3, 1), down and to the right of the start.
    // (-43, -43) is about 61 px long, close to the straight 60. At 20 px the pointer has gone from
    // x 62 to 82 and is over column 3 already, yet it counts as a click: the length decides, not
    // the cell underneath.
    const Case cases[] = {
        { "right", { 60, 0 }, true },
        { "down", { 0, 60 }, true },
        { "left", { -60, 0 }, true },
        { "up and left", { -43, -43 }, true },
        { "short, 20 px", { 20, 0 }, false },
    };

    for (const auto& c : cases)
    {
        // (3, 1) is connected, (2, 0) empty: each cell is inverted on its own.
        const auto existing = rig.router().getConnections();

        // Each case starts from the same patch. The loop walks a copy of the list, so the removals
        // don't disturb it.
        for (auto connection : existing)
            rig.router().removeConnection ({ connection.sourceNodeId, connection.sourceChannel },
                                           { connection.destinationNodeId, connection.destinationChannel }, false);

        ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, (std::uint32_t) a->getProcessorId(), 1, 1, true));
        PatchGridRig::settle();

        bool previewed = false;
        dragFromCell (2, 0, c.by, [&]
        {
            previewed = cellIs (2, 0, PatchGridXpointArea::previewColour()) && cellIs (3, 1, PatchGridXpointArea::previewColour());
        });

        // The start cell gets connected in all five cases, by drag or by click. Cell (3, 1) starts
        // connected, so it must be empty after a long drag and unchanged after the short one.
        ASSERT_TRUE (ui::pumpUntil ([&] { return hardwareToA (0, 0); })) << c.name;
        ui::pumpMessages (100);
        EXPECT_EQ (hardwareToA (1, 1), ! c.secondCellToggled) << c.name;
        EXPECT_EQ (previewed, c.secondCellToggled) << c.name << ": the cells to toggle show while dragging";
    }

    EXPECT_EQ (PatchGridXpointArea::previewColour(), juce::Colour (0xffccf59f));
}

TEST_F (ShownGrid, HoverBandsTheRowAndColumnAndBothLabelsUntilThePointerLeaves)
{
    auto& rows = rig.view->getRowArea();
    auto& columns = rig.view->getColumnArea();
    const auto tint = UiColours::buttonOn.withAlpha ((juce::uint8) 0x40);
    // One band is the tint laid over the panel once. Where row and column meet, both bands lie on
    // top of each other, so the crossing is tinted twice.
    const auto band = UiColours::panelBackground.overlaidWith (tint);

    const auto p = cellOnScreen (3, 1);
    ui::runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
    ASSERT_TRUE (ui::pumpUntil ([&] { return xpoints().getHoverCell() == juce::Point<int> (3, 1); }));
    ui::pumpMessages (100);

    auto matrix = ui::paintComponent (xpoints());
    EXPECT_TRUE (ui::pixelIs (matrix, 5 * 25 + 12, 1 * 25 + 12, band));  // along the row
    EXPECT_TRUE (ui::pixelIs (matrix, 3 * 25 + 12, 4 * 25 + 12, band));  // along the column
    EXPECT_TRUE (ui::pixelIs (matrix, 3 * 25 + 12, 1 * 25 + 12, band.overlaidWith (tint))); // where they cross
    EXPECT_TRUE (ui::pixelIs (matrix, 5 * 25 + 12, 4 * 25 + 12, UiColours::panelBackground));

    auto rowLabels = ui::paintComponent (rows);
    auto columnLabels = ui::paintComponent (columns);
    const auto bottom = columnLabels.getHeight() - 18 - 4;
    // Labels take the solid colour instead of the tint; the neighbours in row 0 and column 2 show
    // that it doesn't spill over.
    EXPECT_TRUE (ui::pixelIs (rowLabels, 146, 1 * 25 + 12, UiColours::buttonOn));
    EXPECT_TRUE (ui::pixelIs (rowLabels, 146, 0 * 25 + 12, UiColours::panelBackground));
    EXPECT_TRUE (ui::pixelIs (columnLabels, 3 * 25 + 12, bottom, UiColours::buttonOn));
    EXPECT_TRUE (ui::pixelIs (columnLabels, 2 * 25 + 12, bottom, UiColours::panelBackground));

    // The hovered names stay readable on the band.
    EXPECT_GE (ui::strongestContrast (rowLabels, { 23, 26, 100, 23 }, UiColours::buttonOn), 4.5);

    // Away from the grid, out of the window.
    ui::runTool ({ "xdotool", "mousemove", "1200", "1000" });
    // (-1, -1) stands for no cell. The window was placed at (100, 100) around a view of 800 x 600,
    // so (1200, 1000) is well outside.
    ASSERT_TRUE (ui::pumpUntil ([&] { return xpoints().getHoverCell() == juce::Point<int> (-1, -1); }));
    ui::pumpMessages (100);

    matrix = ui::paintComponent (xpoints());
    rowLabels = ui::paintComponent (rows);
    columnLabels = ui::paintComponent (columns);
    EXPECT_TRUE (ui::pixelIs (matrix, 5 * 25 + 12, 1 * 25 + 12, UiColours::panelBackground));
    EXPECT_TRUE (ui::pixelIs (rowLabels, 146, 1 * 25 + 12, UiColours::panelBackground));
    EXPECT_TRUE (ui::pixelIs (columnLabels, 3 * 25 + 12, bottom, UiColours::panelBackground));
}

TEST (PatchGridXpoints, AGridMadeOverAPatchedRigShowsItsConnectionsAtOnce)
{
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto a = rig.addChain ("A");
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, (std::uint32_t) a->getProcessorId(), 1, 0, true));
    ASSERT_TRUE (rig.router().addConnection ((std::uint32_t) a->getProcessorId(), hardwareOutputNodeId, 0, 1, true));
    PatchGridRig::settle(); // the router's messages have gone before the grid exists

    // No change message is left to tell the grid about the patch, so it must read the router's
    // connections when it is made.
    auto& view = rig.makeView();
    const auto image = ui::paintComponent (view.getXpointArea());
    const auto chainRow = view.getRowArea().getIndexOf (a->getProcessorId(), 0);

    // Hardware input 1 into A's input 0 is column 2, row 1, as the two hardware outputs come
    // first. A's output 0 into hardware output 1 is column 1 in A's own row.
    EXPECT_TRUE (ui::pixelIs (image, 2 * 25 + 12, 1 * 25 + 12, UiColours::accent));
    EXPECT_TRUE (ui::pixelIs (image, 1 * 25 + 12, chainRow * 25 + 12, UiColours::accent));
    EXPECT_TRUE (ui::pixelIs (image, 2 * 25 + 12, 0 * 25 + 12, UiColours::panelBackground));
    EXPECT_TRUE (ui::pixelIs (image, 2 * 25, 1 * 25 + 12, UiColours::black)); // the cell's outline
}
