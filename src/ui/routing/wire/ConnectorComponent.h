#pragma once

#include "engine/graph/Router.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GraphView;

// One wire of the wire view: a connection of the router drawn as a curve with
// an arrow head from an output pin down into an input pin. Grabbing the curve
// takes the connection out of the router and drags the end nearer the mouse
// to where the user drops it. A wire being dragged from a pin has one free end
// (node id 0) that follows the mouse. End points are in the graph view's
// coordinates. Message thread only.
class ConnectorComponent : public juce::Component
{
public:
    ConnectorComponent (AudioEngine::Router&, GraphView&);

    // Near its ends, and wherever it crosses a pin, a wire lets presses
    // through to the pins below.
    static constexpr float endMargin = 7.0f;

    void setSource (int node, int channel);
    void setDestination (int node, int channel);
    void setFreeSourcePosition (float x, float y);
    void setFreeDestinationPosition (float x, float y);

    int getSourceNode() const noexcept { return sourceNode; }
    int getDestinationNode() const noexcept { return destinationNode; }
    int getSourceChannel() const noexcept { return sourceChannel; }
    int getDestinationChannel() const noexcept { return destinationChannel; }
    bool isMidi() const noexcept;

    // Whether the wire stands for that connection of the router.
    bool matches (const AudioEngine::Connection&) const noexcept;
    AudioEngine::Connection getConnection() const noexcept;

    // Recomputes the end points from the pins and refits when they moved.
    void update();
    void getPoints (float& x1, float& y1, float& x2, float& y2) const;
    void resizeToFit();

    // The distances of a point of the wire (its own coordinates) from the
    // source and the destination end.
    void getDistanceFromEnds (float x, float y, float& fromSource, float& fromDestination) const;

    juce::Point<float> getSourceEnd() const noexcept { return { lastX1, lastY1 }; }
    juce::Point<float> getDestinationEnd() const noexcept { return { lastX2, lastY2 }; }

    void resized() override;
    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int sourceNode = 0, destinationNode = 0;
    int sourceChannel = 0, destinationChannel = 0;
    AudioEngine::Router& router;
    float lastX1 = 0.0f, lastY1 = 0.0f, lastX2 = 0.0f, lastY2 = 0.0f;
    juce::Path linePath, hitPath;
    bool dragging = false;
    GraphView& graphView;

    JUCE_DECLARE_NON_COPYABLE (ConnectorComponent)
};
