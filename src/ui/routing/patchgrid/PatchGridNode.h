#pragma once

#include "processors/ksProcessorListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class AudioCore;

namespace PatchGrid
{
// The edge of a cell: the height of a row, the width of a column.
constexpr int cellSize = 25;

// Shared by a label area and its nodes: the row area shows sources stacked
// top to bottom, the column area destinations side by side.
enum Orientation
{
    horizontal = 0, // columns: a node shows its processor's input channels
    vertical = 1    // rows: a node shows its processor's output channels
};

inline const juce::Colour viewBackground { 0xff1c1c20 };
inline const juce::Colour labelAreaBackground { 0xff212125 };
inline const juce::Colour edgeLine { 0xffd3d3d3 };

// The width of a node's colour strip (rows) or its height (columns).
constexpr int stripSize = 18;
} // namespace PatchGrid

// One graph node in a patch grid label area: one cell-sized row or column per
// channel (output channels in the row area, input channels in the column
// area), a strip in the node's colour and each channel's name.
//
// Message thread only.
class PatchGridNode : public juce::Component,
                      public ksProcessorListener
{
public:
    PatchGridNode (int nodeId, int orientation, AudioCore* audioCore);
    ~PatchGridNode() override;

    int getNodeId() const noexcept { return nodeId; }
    int getOrientation() const noexcept { return orientation; }

    virtual juce::AudioProcessor* getProcessor() const = 0;
    virtual juce::String getChannelLabel (int channelInBus, int busIndex, bool isInput) const = 0;
    virtual juce::Colour getNodeColour() const = 0;
    // The channels shown: total outputs in the row area, total inputs in the
    // column area.
    virtual int getNumChannels() const = 0;

    // Its length along the area's axis: a cell per channel, one cell when it
    // has none.
    int getExtent() const;
    // Its position along the area's axis.
    int getPositionAlongAxis() const noexcept { return orientation == PatchGrid::vertical ? getY() : getX(); }

    // The pointer is over the area's cell at that index; the node shows the
    // band when the cell is one of its own, and none otherwise.
    void setHoverIndex (int index);
    void clearHover() noexcept { hoverOffset = -1; }
    int getHoverOffset() const noexcept { return hoverOffset; }

    // The label of the k-th channel shown, visiting the buses in order.
    juce::String getLabelOfRow (int k) const;

    // The text of one channel of a processor's bus: the processor's name, the
    // bus name for a bus after the first, then " L"/" R" for a stereo bus
    // (left out where the text already ends in that letter) or the two-digit
    // channel number on a bus of three or more.
    static juce::String makeChannelLabel (const juce::String& processorName, const juce::String& busName,
                                          int busIndex, int channelInBus, int busChannels);

    void paint (juce::Graphics&) override;

    // ksProcessorListener
    void processorChanged (KsProcessorBase*) override {}
    void processorIOChanged (KsProcessorBase*) override;
    void processorNameChanged (KsProcessorBase*) override;

protected:
    void copyBusLayout (const juce::AudioProcessor*);
    // The parent label area lays its nodes out again.
    void relayoutParent();

    const int nodeId;
    const int orientation;
    AudioCore* const audioCore;
    juce::Array<juce::AudioChannelSet> inputLayout, outputLayout;

private:
    void paintRow (juce::Graphics&);
    void paintColumn (juce::Graphics&);

    int hoverOffset = -1; // pixels along the node, -1 for none

    JUCE_DECLARE_NON_COPYABLE (PatchGridNode)
};
