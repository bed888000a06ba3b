/*
 * Paints one node of a label area and holds what the node types share: the copied bus layouts, the
 * hover offset and the label rules. paint() picks a row or a column form, and both walk the
 * channels as a flat list that getLabelOfRow() splits into bus and channel for the subclass to
 * name. When a processor's channels change, the layout copy is refreshed before the parent lays
 * out again, as a new count changes the node's length.
 */
#include "ui/routing/patchgrid/PatchGridNode.h"

#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

PatchGridNode::PatchGridNode (int id, int o, AudioCore* core)
    : nodeId (id), orientation (o), audioCore (core)
{
    setSize (PatchGrid::cellSize, PatchGrid::cellSize);
}

PatchGridNode::~PatchGridNode() = default;

int PatchGridNode::getExtent() const
{
    // A node without channels still takes one cell, so it stays in the grid as an empty slot.
    return PatchGrid::cellSize * juce::jmax (1, getNumChannels());
}

void PatchGridNode::setHoverIndex (int index)
{
    // Turns a cell of the whole area into pixels within this node: for index 3 and a node starting
    // 2 cells in, the offset is one cell. Outside the extent it becomes -1, which means no band.
    const auto offset = index * PatchGrid::cellSize - getPositionAlongAxis();
    hoverOffset = offset >= 0 && offset < getExtent() ? offset : -1;
}

juce::String PatchGridNode::makeChannelLabel (const juce::String& processorName, const juce::String& busName,
                                              int busIndex, int channelInBus, int busChannels)
{
    auto text = processorName;

    // The first bus goes by the processor's name alone.
    if (busIndex > 0)
        text << " " << busName;

    if (busChannels == 2)
    {
        if (channelInBus == 0 && ! text.endsWith ("L"))
            text << " L";
        else if (channelInBus == 1 && ! text.endsWith ("R") && ! text.endsWith ("L"))
            text << " R";
    }
    else if (busChannels >= 3)
    {
        // Counts from 1 with two digits: channel 2 of a six-channel bus ends in 03.
        text << " " << juce::String (channelInBus + 1).paddedLeft ('0', 2);
    }

    return text;
}

juce::String PatchGridNode::getLabelOfRow (int k) const
{
    const auto isInput = orientation == PatchGrid::horizontal;
    const auto& layout = isInput ? inputLayout : outputLayout;

    // Takes whole buses off k until it falls inside one: with buses of 2 and 4 channels, k = 3
    // becomes channel 1 of bus 1. Past the last bus the label is empty.
    for (int bus = 0; bus < layout.size(); ++bus)
    {
        const auto size = layout.getReference (bus).size();

        if (k < size)
            return getChannelLabel (k, bus, isInput);

        k -= size;
    }

    return {};
}

void PatchGridNode::copyBusLayout (const juce::AudioProcessor* processor)
{
    // Cleared first, so a null processor leaves no layout of an earlier one behind.
    inputLayout.clearQuick();
    outputLayout.clearQuick();

    if (processor == nullptr)
        return;

    const auto layout = processor->getBusesLayout();
    inputLayout = layout.inputBuses;
    outputLayout = layout.outputBuses;
}

void PatchGridNode::relayoutParent()
{
    if (auto* parent = getParentComponent())
        parent->resized();
}

void PatchGridNode::processorIOChanged (KsProcessorBase*)
{
    copyBusLayout (getProcessor());
    relayoutParent();
    repaint();
}

void PatchGridNode::processorNameChanged (KsProcessorBase*)
{
    repaint();
}

void PatchGridNode::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
    g.setColour (UiColours::black);
    g.drawRect (getLocalBounds(), 1);

    if (orientation == PatchGrid::vertical)
        paintRow (g);
    else
        paintColumn (g);
}

void PatchGridNode::paintRow (juce::Graphics& g)
{
    using namespace PatchGrid;
    const auto w = getWidth();
    const auto h = getHeight();

    if (hoverOffset >= 0)
    {
        g.setColour (UiColours::buttonOn);
        g.fillRect (0, hoverOffset, w, cellSize);
    }

    // Drawn after the hover band, so the strip keeps the node's colour while a channel is hovered.
    g.setColour (getNodeColour());
    g.fillRect (0, 0, stripSize, h - 1);

    const auto inset = juce::jlimit (0, 5, w - stripSize);
    g.setFont (juce::Font (14.0f));

    for (int k = 0; k < getNumChannels(); ++k)
    {
        const auto y = k * cellSize;
        g.setColour (UiColours::black);
        g.drawRect (stripSize, y, w - stripSize, cellSize, 1);

        // The hovered channel's band is light: dark ink keeps its name readable.
        const auto hovered = hoverOffset >= 0 && y == hoverOffset;
        g.setColour (hovered ? ReadableInk::on (UiColours::buttonOn) : UiColours::white);
        g.drawText (getLabelOfRow (k), stripSize + inset, y, w - stripSize - inset, cellSize,
                    juce::Justification::centredLeft, true);
    }

    g.setColour (PatchGrid::edgeLine);
    g.fillRect (0, 0, w - 1, 1);
}

void PatchGridNode::paintColumn (juce::Graphics& g)
{
    using namespace PatchGrid;
    const auto w = getWidth();
    const auto h = getHeight();

    if (hoverOffset >= 0)
    {
        g.setColour (UiColours::buttonOn);
        g.fillRect (hoverOffset, 0, cellSize, h);
    }

    g.setColour (getNodeColour());
    g.fillRect (1, h - stripSize, w - 2, stripSize);

    g.setColour (PatchGrid::edgeLine);
    g.fillRect (0, 0, 1, h);

    const auto labelLength = h - stripSize;
    const auto inset = juce::jlimit (0, 5, labelLength);
    g.setFont (juce::Font (14.0f));

    for (int k = 0; k < getNumChannels(); ++k)
    {
        const auto x = k * cellSize;
        g.setColour (UiColours::black);
        g.drawRect (x, 0, cellSize, labelLength, 1);

        const auto hovered = hoverOffset >= 0 && x == hoverOffset;
        g.setColour (hovered ? ReadableInk::on (UiColours::buttonOn) : UiColours::white);

        // A quarter turn clockwise: the text reads downwards, from the top
        // edge towards the strip.
        juce::Graphics::ScopedSaveState state (g);
        // The rotation maps (x, y) to (-y, x), which puts the text left of the origin; moving it
        // right by x + cellSize brings it back over this column. For k = 0, the text's start
        // (inset, 0) lands at (cellSize, inset).
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                            .translated ((float) (x + cellSize), 0.0f));
        g.drawText (getLabelOfRow (k), inset, 0, labelLength - inset, cellSize,
                    juce::Justification::centredLeft, true);
    }
}
