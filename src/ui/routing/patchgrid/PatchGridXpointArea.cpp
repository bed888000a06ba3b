/*
 * Draws the connection matrix and turns clicks and diagonal drags into routing changes. Mouse
 * positions become cells, the label areas translate a cell into a node and channel, and the router
 * makes or removes the connection. The picture is not altered directly: the router's change
 * message leads to a fresh capture and a repaint. The label areas also decide the matrix's size,
 * so they and the router must outlive it.
 */
#include "ui/routing/patchgrid/PatchGridXpointArea.h"

#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "project/DataModule.h"
#include "ui/routing/patchgrid/PatchGridLabelArea.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
constexpr int cell = PatchGrid::cellSize;

juce::Point<int> cellAt (juce::Point<int> position)
{
    // Pixel (62, 30) gives column 2, row 1.
    return { position.x / cell, position.y / cell };
}
} // namespace

PatchGridXpointArea::PatchGridXpointArea (DataModule& data, PatchGridLabelArea& rows, PatchGridLabelArea& columns)
    : dataModule (data), rowArea (rows), columnArea (columns)
{
    // A provisional size, replaced as soon as a label area reports that it moved or was resized.
    setSize (300, 800);
    dataModule.getAudioCore()->getRouter()->addChangeListener (this);
    rowArea.addComponentListener (this);
    columnArea.addComponentListener (this);

    // A grid opened over a rig that is already patched shows its connections
    // at once, not only after the next routing change.
    captureRouting();
}

PatchGridXpointArea::~PatchGridXpointArea()
{
    dataModule.getAudioCore()->getRouter()->removeChangeListener (this);
    rowArea.removeComponentListener (this);
    columnArea.removeComponentListener (this);
}

juce::Colour PatchGridXpointArea::previewColour()
{
    const auto c = UiColours::accent;
    // Halves the distance to 255: a component of 100 becomes 255 - 77 = 178, and 255 stays 255.
    // Alpha is kept as it is.
    auto halfway = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.5)); };
    return juce::Colour (halfway (c.getRed()), halfway (c.getGreen()), halfway (c.getBlue()), c.getAlpha());
}

void PatchGridXpointArea::captureRouting()
{
    captured.clear();
    dataModule.getAudioCore()->getRouter()->captureAudioPatch (captured);
    repaint();
}

void PatchGridXpointArea::changeListenerCallback (juce::ChangeBroadcaster*)
{
    captureRouting();
}

void PatchGridXpointArea::componentMovedOrResized (juce::Component&, bool, bool)
{
    // The position is kept because the viewport scrolls the matrix by moving it.
    setBounds (getX(), getY(), columnArea.getWidth(), rowArea.getHeight());
}

void PatchGridXpointArea::setHoverCell (juce::Point<int> newCell)
{
    hoverCell = newCell;
    repaint();
    // Change messages are delivered later and may be merged, so a listener reads the cell with
    // getHoverCell() and gets the latest one.
    sendChangeMessage();
}

void PatchGridXpointArea::mouseMove (const juce::MouseEvent& e)
{
    setHoverCell (cellAt (e.getPosition()));
}

void PatchGridXpointArea::mouseExit (const juce::MouseEvent&)
{
    // Both coordinates negative means no hover band is painted.
    setHoverCell ({ -1, -1 });
}

void PatchGridXpointArea::mouseDown (const juce::MouseEvent& e)
{
    // Nothing is toggled yet; the change waits for the release, when the length of the run is
    // known.
    dragStart = cellAt (e.getPosition());
}

void PatchGridXpointArea::mouseDrag (const juce::MouseEvent& e)
{
    // Whichever way the pointer goes, the run grows down and to the right:
    // only the distance counts.
    const auto d = e.getDistanceFromDragStart() / cell;
    // The end cell is exclusive. A drag of 60 pixels from (3, 4) gives d = 2 and the end (5, 6),
    // so the release toggles (3, 4) and (4, 5).
    dragEnd = { dragStart.x + d, dragStart.y + d };
    dragging = true;
    setHoverCell (dragEnd);
}

void PatchGridXpointArea::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // A plain click, or a drag shorter than one cell, toggles just the pressed cell.
    const auto n = dragEnd.x > dragStart.x ? dragEnd.x - dragStart.x : 1;

    // Cells are toggled one by one, so a run over mixed cells connects the empty ones and
    // disconnects the filled ones.
    for (int i = 0; i < n; ++i)
        toggleCell (dragStart.x + i, dragStart.y + i);

    // Without this reset the next click could take its length from the old run.
    dragEnd = { -1, -1 };
    repaint();
}

void PatchGridXpointArea::toggleCell (int column, int row)
{
    auto* source = rowArea.getNodeAt (row);
    auto* destination = columnArea.getNodeAt (column);

    // A run may reach past the last row or column, where there is no node to patch.
    if (source == nullptr || destination == nullptr)
        return;

    const auto sourceId = (std::uint32_t) source->getNodeId();
    // The channel is the cell's offset within its node: for a node at y = 50, row 4 gives (100 -
    // 50) / 25 = 2, its third channel.
    const auto sourceChannel = (row * cell - source->getY()) / cell;
    const auto destinationId = (std::uint32_t) destination->getNodeId();
    const auto destinationChannel = (column * cell - destination->getX()) / cell;
    auto& router = *dataModule.getAudioCore()->getRouter();

    if (router.isConnected (sourceId, sourceChannel, destinationId, destinationChannel))
    {
        router.removeConnection ({ sourceId, sourceChannel }, { destinationId, destinationChannel }, false);
        // The removal above is made without a message, so it is sent here; without it the cell
        // would stay filled.
        router.sendChangeMessage();
    }
    else
    {
        // The router refuses what it finds illegal (a channel the node lacks,
        // a feedback path); the cell then stays empty.
        router.addConnection (sourceId, destinationId, sourceChannel, destinationChannel, true);
    }
}

void PatchGridXpointArea::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (UiColours::panelBackground);

    // The painting order matters: hover band first, then grid lines, connections and the drag
    // preview, each over the last.
    if (hoverCell.x >= 0 || hoverCell.y >= 0)
    {
        g.setColour (UiColours::buttonOn.withAlpha ((juce::uint8) 0x40));
        g.fillRect (0, hoverCell.y * cell, w, cell);
        g.fillRect (hoverCell.x * cell, 0, cell, h);
    }

    // Lines outside the clip cost nothing but the test, so the whole grid is
    // walked; the viewport clips it to what shows.
    const auto clip = g.getClipBounds();
    g.setColour (UiColours::black);

    for (int x = 0; x <= w; x += cell)
        if (x >= clip.getX() - 1 && x <= clip.getRight())
            g.fillRect (x, clip.getY(), 1, clip.getHeight());

    for (int y = 0; y <= h; y += cell)
        if (y >= clip.getY() - 1 && y <= clip.getBottom())
            g.fillRect (clip.getX(), y, clip.getWidth(), 1);

    for (int s = 0; s < captured.getNumSources(); ++s)
    {
        auto* source = captured.getSource (s);

        if (source->connections.isEmpty())
            continue;

        const auto r = rowArea.getIndexOf ((int) source->nodeId, source->channel);

        // A negative index means the area shows no row for this channel; the connection stays in
        // the captured routing but is not drawn.
        if (r < 0)
            continue;

        for (auto* point : source->connections)
        {
            const auto c = columnArea.getIndexOf ((int) point->connection.destinationNodeId,
                                                  point->connection.destinationChannel);

            if (c < 0)
                continue;

            g.setColour (UiColours::accent);
            g.fillRect (c * cell, r * cell, cell, cell);
            g.setColour (UiColours::black);
            // One pixel larger than the cell, so the frame also covers the grid lines at its right
            // and bottom edges.
            g.drawRect (c * cell, r * cell, cell + 1, cell + 1, 1);
        }
    }

    if (dragging && dragEnd.x > dragStart.x)
    {
        g.setColour (previewColour());

        for (int i = 0; i < dragEnd.x - dragStart.x; ++i)
            g.fillRect ((dragStart.x + i) * cell, (dragStart.y + i) * cell, cell, cell);
    }
}
