/*
 * Checks where a grid puts its child cells and how a dropped cell changes their order. The drop
 * tests hand a made-up drop straight to itemDropped, then read back the child order and the moves
 * the grid reported. A cell's child index decides its place, so reordering the children is what
 * moves cells on screen. The last test sends real mouse input through a window instead, so that
 * starting the drag, finding the target and dropping run together.
 */
#include "support/UiTestHarness.h"
#include "ui/toolkit/GridLayout.h"

namespace
{
    // A grid of named cells that records what it reports as moved.
    struct RecordingGrid : public GridLayout
    {
        explicit RecordingGrid (int numCells)
        {
            setVisible (true);   // drops find their target by hit-testing, as on screen

            for (int i = 0; i < numCells; ++i)
            {
                auto* cell = cells.add (new juce::Component (juce::String (i)));
                addAndMakeVisible (cell);
            }
        }

        // `from` is the index before the drop, `to` the index the cell has after it.
        void itemMoved (int from, int to) override { moves.push_back ({ from, to }); }

        juce::String order() const
        {
            juce::StringArray names;

            for (auto* child : getChildren())
                names.add (child->getName());

            return names.joinIntoString (" ");
        }

        juce::OwnedArray<juce::Component> cells;
        std::vector<std::pair<int, int>> moves;
    };

    juce::DragAndDropTarget::SourceDetails drop (const juce::var& description, juce::Component* source, juce::Point<int> at)
    {
        return { description, source, at };
    }
}

TEST (GridLayout, LaysCellsOutInRowsOrColumns)
{
    struct Case
    {
        const char* what;
        int width, height, cellWidth, cellHeight, cells;
        bool columnsFirst;
        int probe;
        juce::Rectangle<int> probeBounds;
        int requiredHeight, requiredWidth;
    };

    // First row traced: 250 / 100 gives 2 columns, so 5 cells need 3 rows, 300 high; a height of
    // 100 fits 1 row, so 5 columns, 500 wide. Both needs are worked out whichever way the grid
    // fills. The extra pixel lies at x = 1, but at y when columns come first: there cell 3 is
    // column 1, row 1, at (100, 101).
    const Case table[] = {
        { "250 wide: 2 columns, 3 rows", 250, 100, 100, 100, 5, false, 2, { 1, 100, 100, 100 }, 300, 500 },
        { "narrower than a cell: 1 column", 50, 100, 100, 100, 3, false, 1, { 1, 100, 100, 100 }, 300, 300 },
        { "columns first, 250 high: 2 rows", 100, 250, 100, 100, 5, true, 3, { 100, 101, 100, 100 }, 500, 300 },
        { "no cells still needs one", 300, 300, 100, 48, 0, false, 0, {}, 48, 100 },
        { "plug-in manager rows", 200, 500, 200, 48, 4, false, 3, { 1, 144, 200, 48 }, 192, 200 },
    };

    for (const auto& c : table)
    {
        RecordingGrid grid (c.cells);
        grid.setSize (c.width, c.height);
        // Cell size and direction change after the grid has its size, and the bounds are read with
        // no resize in between, so these setters must lay the cells out again themselves.
        grid.setCellSize (c.cellWidth, c.cellHeight);

        if (c.columnsFirst)
            grid.setColumnsFirst();

        if (c.cells > 0)
        {
            EXPECT_EQ (grid.getChildComponent (c.probe)->getBounds(), c.probeBounds) << c.what;
        }

        EXPECT_EQ (grid.getRequiredHeight(), c.requiredHeight) << c.what;
        EXPECT_EQ (grid.getRequiredWidth(), c.requiredWidth) << c.what;
    }
}

TEST (GridLayout, CellSizeKeepsWhatIsNotAboveZero)
{
    RecordingGrid grid (2);
    grid.setSize (300, 300);

    // Each dimension is judged on its own: the zero width leaves 100 in place while the height of
    // 48 is taken.
    grid.setCellSize (0, 48);
    EXPECT_EQ (grid.getCellWidth(), 100);
    EXPECT_EQ (grid.getCellHeight(), 48);
    EXPECT_EQ (grid.getChildComponent (1)->getBounds(), juce::Rectangle<int> (101, 0, 100, 48));

    grid.setCellSize (-5, 0);
    EXPECT_EQ (grid.getCellWidth(), 100);
    EXPECT_EQ (grid.getCellHeight(), 48);

    // The direct setters take any value; a zero width must not break the layout.
    grid.setCellWidth (0);
    EXPECT_EQ (grid.getCellWidth(), 0);
    // The column count can't come from 300 / 0; the expected 48 is one row holding both cells.
    EXPECT_EQ (grid.getRequiredHeight(), 48);
}

TEST (GridLayout, AcceptsOnlyGridDrags)
{
    RecordingGrid grid (2);
    auto* cell = grid.getChildComponent (0);

    EXPECT_TRUE (grid.isInterestedInDragSource (drop ("GridDrag", cell, {})));

    for (const auto& other : { juce::var ("PluginNavigatorItem"), juce::var ("griddrag"), juce::var ("GridDrag "), juce::var (7) })
        EXPECT_FALSE (grid.isInterestedInDragSource (drop (other, cell, {}))) << other.toString();
}

TEST (GridLayout, DropReordersTheCellsAndReportsTheMove)
{
    struct Case
    {
        const char* what;
        int from, ontoCell;
        const char* order;
        std::pair<int, int> move;
    };

    // The dragged cell takes the index of the cell it lands on, and those between shift by one to
    // close the gap. Moving 1 onto 3 shifts 2 and 3 down, giving 0 2 3 1. A drop onto itself still
    // reports a move, from 1 to 1.
    const Case table[] = {
        { "onto the last cell: to the end", 1, 3, "0 2 3 1", { 1, 3 } },
        { "onto itself: stays", 1, 1, "0 1 2 3", { 1, 1 } },
        { "backwards: before the target", 3, 0, "3 0 1 2", { 3, 0 } },
        { "forwards into the middle: after the target", 0, 2, "1 2 0 3", { 0, 2 } },
    };

    for (const auto& c : table)
    {
        RecordingGrid grid (4);
        grid.setSize (250, 250);   // two columns
        auto* dragged = grid.getChildComponent (c.from);
        // Taken before the drop, which lays the cells out anew and may put this cell elsewhere.
        const auto target = grid.getChildComponent (c.ontoCell)->getBounds().getCentre();

        grid.itemDropped (drop ("GridDrag", dragged, target));

        EXPECT_EQ (grid.order(), juce::String (c.order)) << c.what;
        ASSERT_EQ (grid.moves.size(), 1u) << c.what;
        EXPECT_EQ (grid.moves[0], c.move) << c.what;
        EXPECT_EQ (grid.getIndexOfChildComponent (dragged), c.move.second) << c.what;
        // In two columns, index i sits i % 2 cells across and i / 2 down from cell 0: index 3 is
        // 100 right and 100 down.
        EXPECT_EQ (dragged->getBounds(), grid.getChildComponent (0)->getBounds().translated ((c.move.second % 2) * 100, (c.move.second / 2) * 100)) << c.what;
    }
}

TEST (GridLayout, DropsFromOutsideOrOntoNoCellChangeNothing)
{
    RecordingGrid grid (3);
    grid.setSize (250, 250);
    juce::Component stranger;

    // (50, 50) lies on cell 0, so this drop and the null one have a valid target and are refused
    // for their source alone.
    grid.itemDropped (drop ("GridDrag", &stranger, { 50, 50 }));
    grid.itemDropped (drop ("GridDrag", grid.getChildComponent (0), { 240, 240 }));   // empty corner
    grid.itemDropped (drop ("GridDrag", nullptr, { 50, 50 }));

    EXPECT_EQ (grid.order(), juce::String ("0 1 2"));
    EXPECT_TRUE (grid.moves.empty());
}

// A cell's caption covers most of it: a drop on the caption is a drop on the cell.
TEST (GridLayout, DropOnACellsCaptionCountsForTheCell)
{
    RecordingGrid grid (3);
    grid.setSize (250, 250);
    juce::Label caption ("caption", "Strings");
    grid.getChildComponent (2)->addAndMakeVisible (caption);
    caption.setBounds (0, 70, 100, 30);

    // Cell 2 starts at (1, 100), so this is (51, 180) in the grid and (50, 80) in the cell, on the
    // caption that begins at 70. The label is what lies there, so the grid has to get from it to
    // the cell that holds it.
    grid.itemDropped (drop ("GridDrag", grid.getChildComponent (0), grid.getChildComponent (2)->getPosition() + juce::Point<int> (50, 80)));

    EXPECT_EQ (grid.order(), juce::String ("1 2 0"));
    ASSERT_EQ (grid.moves.size(), 1u);
    EXPECT_EQ (grid.moves[0], std::make_pair (0, 2));
}

namespace
{
    // A cell that starts its drag through the grid, as the view-set buttons do.
    struct DraggableCell : public juce::Component
    {
        explicit DraggableCell (const juce::String& name) : juce::Component (name) {}

        void mouseDrag (const juce::MouseEvent&) override
        {
            // Drag events keep coming while the button is held, so the check for an active drag
            // prevents a second start.
            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
                if (! container->isDragAndDropActive())
                    container->startDragging (GridLayout::dragDescription, this);
        }
    };
}

TEST (GridLayout, ARealDragOntoTheLastCellMovesItThere)
{
    KS_REQUIRE_DISPLAY();

    RecordingGrid grid (0);
    juce::OwnedArray<DraggableCell> cells;

    for (int i = 0; i < 4; ++i)
        grid.addAndMakeVisible (cells.add (new DraggableCell (juce::String (i))));

    grid.setSize (250, 250);
    ui::TestWindow shown (grid);

    const auto from = ui::screenCentreOf (*cells[0]);
    const auto to = ui::screenCentreOf (*cells[3]);
    ui::runTool ({ "xdotool", "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" });
    ui::pumpMessages (100);

    // In steps, as a hand moves: the drag starts on the first ones.
    for (int step = 1; step <= 5; ++step)
    {
        // Multiplying before dividing keeps whole-number steps exact: a distance of 100 gives 20,
        // 40 and so on, and step 5 lands on the target itself.
        const auto p = from + (to - from) * step / 5;
        ui::runTool ({ "xdotool", "mousemove", "--sync", juce::String (p.x), juce::String (p.y) });
        ui::pumpMessages (50);
    }

    ui::runTool ({ "xdotool", "mouseup", "1" });

    // While the drag lasts, the framework keeps its drag image as the grid's
    // last child; it goes once the drop is done.
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! grid.moves.empty() && grid.getNumChildComponents() == 4; }));

    EXPECT_EQ (grid.moves[0], std::make_pair (0, 3));
    EXPECT_EQ (grid.order(), juce::String ("1 2 3 0"));
}
