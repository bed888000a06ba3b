/*
 * Draws one wire of the graph view and lets the user pull an end off its pin. The end positions
 * are kept in the parent's coordinates; a change to them refits the bounds, and resized() then
 * rebuilds the drawn path and the wider path used for hit testing. Once a press turns into a drag,
 * the connection is taken out of the router and the view handles the rest of the gesture.
 */
#include "ui/routing/wire/ConnectorComponent.h"

#include "ui/routing/wire/GraphView.h"
#include "ui/routing/wire/IOpinComp.h"
#include "ui/routing/wire/NodeBase.h"
#include "ui/routing/wire/WireColours.h"

#include <cmath>

ConnectorComponent::ConnectorComponent (AudioEngine::Router& r, GraphView& view) : router (r), graphView (view)
{
    // Being above the node boxes, the wire is asked about a press before the pins are, which is
    // why hitTest() has to give pins way.
    setAlwaysOnTop (true);
}

bool ConnectorComponent::isMidi() const noexcept
{
    // One end is enough, so a wire with a loose end still has its kind and colour.
    return sourceChannel == AudioEngine::midiChannelIndex || destinationChannel == AudioEngine::midiChannelIndex;
}

bool ConnectorComponent::matches (const AudioEngine::Connection& c) const noexcept
{
    return (int) c.sourceNodeId == sourceNode && c.sourceChannel == sourceChannel
        && (int) c.destinationNodeId == destinationNode && c.destinationChannel == destinationChannel;
}

AudioEngine::Connection ConnectorComponent::getConnection() const noexcept
{
    return { (std::uint32_t) sourceNode, sourceChannel, (std::uint32_t) destinationNode, destinationChannel };
}

void ConnectorComponent::setSource (int node, int channel)
{
    // The same pin again is no change. When a box merely moves, the ids stay equal and it is
    // update() that has to be called.
    if (sourceNode == node && sourceChannel == channel)
        return;

    sourceNode = node;
    sourceChannel = channel;
    update();
}

void ConnectorComponent::setDestination (int node, int channel)
{
    if (destinationNode == node && destinationChannel == channel)
        return;

    destinationNode = node;
    destinationChannel = channel;
    update();
}

void ConnectorComponent::setFreeSourcePosition (float x, float y)
{
    // The free position holds only while no pin is found for this end; otherwise getPoints() puts
    // the pin's centre in its place.
    lastX1 = x;
    lastY1 = y;
    resizeToFit();
}

void ConnectorComponent::setFreeDestinationPosition (float x, float y)
{
    lastX2 = x;
    lastY2 = y;
    resizeToFit();
}

void ConnectorComponent::update()
{
    float x1, y1, x2, y2;
    getPoints (x1, y1, x2, y2);

    // The path is rebuilt only when an end has really moved.
    if (lastX1 != x1 || lastY1 != y1 || lastX2 != x2 || lastY2 != y2)
    {
        lastX1 = x1;
        lastY1 = y1;
        lastX2 = x2;
        lastY2 = y2;
        resizeToFit();
    }
}

void ConnectorComponent::getPoints (float& x1, float& y1, float& x2, float& y2) const
{
    // The last positions are the fallback: an end whose node or pin is not found stays where it
    // was, which is what keeps a loose end in place.
    x1 = lastX1;
    y1 = lastY1;
    x2 = lastX2;
    y2 = lastY2;

    const auto pinCentre = [this] (int node, int channel, bool isInput, float& x, float& y)
    {
        if (auto* box = graphView.getNodeForId (node))
        {
            if (auto* pin = box->findPin (channel, isInput))
            {
                // The pin's position is relative to its box, so the sum is in the parent's
                // coordinates: box at 100, pin at 20 and 10 wide give 125.
                x = (float) (box->getX() + pin->getX()) + (float) pin->getWidth() / 2.0f;
                y = (float) (box->getY() + pin->getY()) + (float) pin->getHeight() / 2.0f;
            }
        }
    };

    pinCentre (sourceNode, sourceChannel, false, x1, y1);
    pinCentre (destinationNode, destinationChannel, true, x2, y2);
}

void ConnectorComponent::resizeToFit()
{
    // Four pixels are added on every side, so a straight wire still has an area to draw in. Ends
    // (10, 20) and (50, 100) give x 6, y 16, width 48, height 88.
    const juce::Rectangle<int> wanted ((int) juce::jmin (lastX1, lastX2) - 4, (int) juce::jmin (lastY1, lastY2) - 4,
                                       (int) std::abs (lastX1 - lastX2) + 8, (int) std::abs (lastY1 - lastY2) + 8);

    // Unchanged bounds would not trigger resized(), yet the ends may have swapped sides within the
    // same rectangle, so the path is rebuilt by hand.
    if (wanted == getBounds())
        resized();
    else
        setBounds (wanted);

    repaint();
}

void ConnectorComponent::getDistanceFromEnds (float x, float y, float& fromSource, float& fromDestination) const
{
    // The point comes in relative to this component and is moved into the parent's coordinates,
    // where the ends are kept.
    const juce::Point<float> p (x + (float) getX(), y + (float) getY());
    fromSource = p.getDistanceFrom ({ lastX1, lastY1 });
    fromDestination = p.getDistanceFrom ({ lastX2, lastY2 });
}

//==============================================================================
void ConnectorComponent::resized()
{
    float x1, y1, x2, y2;
    getPoints (x1, y1, x2, y2);
    lastX1 = x1;
    lastY1 = y1;
    lastX2 = x2;
    lastY2 = y2;

    // The paths are drawn relative to this component, hence the subtraction of its position.
    const juce::Point<float> p1 (x1 - (float) getX(), y1 - (float) getY());
    const juce::Point<float> p2 (x2 - (float) getX(), y2 - (float) getY());

    // Leaves the source and enters the destination vertically.
    linePath.clear();
    linePath.startNewSubPath (p1);
    // The control points lie straight below or above their own ends: from (4, 4) to (44, 84) they
    // are (4, 30.4) and (44, 56.8).
    linePath.cubicTo (p1.x, p1.y + (p2.y - p1.y) * 0.33f, p2.x, p1.y + (p2.y - p1.y) * 0.66f, p2.x, p2.y);

    // The hit path must be made first, because the next line replaces the centre line in linePath
    // with its own outline.
    juce::PathStrokeType (8.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (hitPath, linePath);
    juce::PathStrokeType (2.5f).createStrokedPath (linePath, linePath);

    // The arrow head sits on the curve's midpoint and points downstream.
    juce::Path arrow;
    arrow.addTriangle (-4.0f, 5.0f, -4.0f, -5.0f, 4.0f, 0.0f);
    // The triangle points right before it is turned. For a wire running straight down atan2 gives
    // 0, so it turns a quarter clockwise and points down.
    arrow.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi - std::atan2 (p2.x - p1.x, p2.y - p1.y))
                              .translated ((p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f));
    linePath.addPath (arrow);
    // The arrow overlaps the wire's outline; with even-odd filling the overlap would show as a
    // hole.
    linePath.setUsingNonZeroWinding (true);
}

void ConnectorComponent::paint (juce::Graphics& g)
{
    g.setColour (isMidi() ? WireColours::midi : WireColours::audio);
    g.fillPath (linePath);
}

bool ConnectorComponent::hitTest (int x, int y)
{
    if (! hitPath.contains ((float) x, (float) y, 1.0f))
        return false;

    float fromSource, fromDestination;
    getDistanceFromEnds ((float) x, (float) y, fromSource, fromDestination);

    // Presses close to either end are refused, which leaves them to whatever lies beneath, such as
    // the end's own pin.
    if (fromSource <= endMargin || fromDestination <= endMargin)
        return false;

    // A wire that passes over another pin (leaving its own pin it runs over
    // the pins beside it) lets the press through to that pin: a press on a
    // pin always starts at the pin, and never takes a playing connection away.
    return graphView.findPinAt (getPosition() + juce::Point<int> (x, y)) == nullptr;
}

void ConnectorComponent::mouseDown (const juce::MouseEvent&)
{
    // A press alone leaves the connection in place; it is removed when the pointer has really been
    // dragged.
    dragging = false;
}

void ConnectorComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
    {
        graphView.dragConnector (e);
        return;
    }

    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    // Set before the view takes over, so later drag events and the release are passed on to it.
    dragging = true;

    // Quietly: the drop makes the new connection and its change message. A
    // drop where nothing connects leaves the router changed without one, so
    // the view asks the router to send it then.
    router.removeConnection ({ (std::uint32_t) sourceNode, sourceChannel },
                             { (std::uint32_t) destinationNode, destinationChannel }, false);

    float fromSource, fromDestination;
    getDistanceFromEnds ((float) e.x, (float) e.y, fromSource, fromDestination);

    // The end nearer the press comes loose and is passed as node 0, while the other keeps its
    // node. At 30 from the source and 70 from the destination the source is freed; at equal
    // distances the destination is.
    if (fromDestination > fromSource)
        graphView.beginConnectorDrag (0, sourceChannel, destinationNode, destinationChannel, e);
    else
        graphView.beginConnectorDrag (sourceNode, sourceChannel, 0, destinationChannel, e);
}

void ConnectorComponent::mouseUp (const juce::MouseEvent& e)
{
    // Deletes this wire: nothing of it is touched afterwards.
    if (dragging)
        graphView.endDraggingConnector (e);
}
