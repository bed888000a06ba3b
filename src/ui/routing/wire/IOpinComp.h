#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GraphView;

// One pin of a node in the wire view, 26 x 26: an audio channel of the node's
// processor, or its MIDI (channel 4096). Pressing on it starts a wire whose
// free end follows the mouse; the graph view makes the connection where the
// wire is dropped. Message thread only.
class IOpinComp : public juce::Component
{
public:
    IOpinComp (GraphView&, int nodeId, int channel, bool isInput);

    static constexpr int size = 26;

    int getNodeId() const noexcept { return nodeId; }
    int getChannel() const noexcept { return channel; }
    bool isInput() const noexcept { return input; }
    bool isMidi() const noexcept;

    // "M" for the MIDI pin, otherwise the channel counted from 1.
    juce::String getLabel() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    GraphView& graphView;
    const int channel;
    const int nodeId;
    const bool input;

    JUCE_DECLARE_NON_COPYABLE (IOpinComp)
};
