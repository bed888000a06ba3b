#include "ui/routing/wire/IOpinComp.h"

#include "engine/graph/Router.h"
#include "ui/routing/wire/GraphView.h"
#include "ui/routing/wire/WireColours.h"
#include "ui/toolkit/looks/UiColours.h"

IOpinComp::IOpinComp (GraphView& view, int node, int pinChannel, bool isInputPin)
    : graphView (view), channel (pinChannel), nodeId (node), input (isInputPin)
{
    setSize (size, size);
}

bool IOpinComp::isMidi() const noexcept
{
    return channel == AudioEngine::midiChannelIndex;
}

juce::String IOpinComp::getLabel() const
{
    return isMidi() ? juce::String ("M") : juce::String (channel + 1);
}

void IOpinComp::mouseDown (const juce::MouseEvent& e)
{
    // The free end starts at the mouse, on the side the pin does not stand for.
    if (input)
        graphView.beginConnectorDrag (0, channel, nodeId, channel, e);
    else
        graphView.beginConnectorDrag (nodeId, channel, 0, channel, e);
}

void IOpinComp::mouseDrag (const juce::MouseEvent& e)
{
    graphView.dragConnector (e);
}

void IOpinComp::mouseUp (const juce::MouseEvent& e)
{
    graphView.endDraggingConnector (e);
}

void IOpinComp::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> dot (w / 4.0f, h / 4.0f, w / 2.0f, h / 2.0f);

    g.setColour (isMidi() ? WireColours::midi : (input ? UiColours::input : UiColours::output));
    g.fillEllipse (dot);
    g.setColour (juce::Colours::black);
    g.drawEllipse (dot, 1.0f);
}
