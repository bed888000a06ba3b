#include "ui/routing/wire/NodeBase.h"

#include "engine/graph/Router.h"
#include "processors/KsProcessorBase.h"
#include "ui/routing/wire/GraphView.h"
#include "ui/routing/wire/WireColours.h"

#include <cmath>

NodeBase::NodeBase (int id, AudioEngine::Router& r, GraphView& view)
    : router (r), graphView (view), nodeId (id)
{
    NodeBase::updateProcessor();
    setSize (nodeWidth, nodeWidth);
    updatePins();
}

NodeBase::~NodeBase() = default;

int NodeBase::labelColumnWidth()
{
    return juce::roundToInt ((float) pinSize * labelColumnFactor);
}

int NodeBase::pinRowY (int row)
{
    // Single precision, halves to even: the rows fall on 17, 34, 51, 68, 85, 101.
    return pinTop + (int) std::nearbyint ((float) row * (float) pinSize * pinSpacingFactor);
}

int NodeBase::heightForRows (int rows)
{
    const auto height = (float) juce::jmax (rows, 3) * (float) pinSize * pinSpacingFactor + (float) pinTop + (float) bottomMargin;
    return (int) std::nearbyint (height);
}

KsProcessorBase* NodeBase::getProcessorBase() const
{
    return processor.expired() ? nullptr : processorBase;
}

void NodeBase::updateProcessor()
{
    auto* node = router.getNodeForId ((std::uint32_t) nodeId);
    processor = node != nullptr ? node->processor : nullptr;
    processorBase = node != nullptr ? dynamic_cast<KsProcessorBase*> (node->processor.get()) : nullptr;
}

IOpinComp* NodeBase::findPin (int channel, bool isInput) const
{
    for (auto* pin : isInput ? inputPins : outputPins)
        if (pin->getChannel() == channel)
            return pin;

    return nullptr;
}

void NodeBase::updatePins()
{
    const auto p = getProcessor();

    if (p == nullptr)
        return;

    inputPins.clear();
    outputPins.clear();

    auto* base = getProcessorBase();

    if (base == nullptr || base->hasAudioInputPins())
        for (int channel = 0; channel < p->getTotalNumInputChannels(); ++channel)
            inputPins.add (new IOpinComp (graphView, nodeId, channel, true));

    for (int channel = 0; channel < p->getTotalNumOutputChannels(); ++channel)
        outputPins.add (new IOpinComp (graphView, nodeId, channel, false));

    if (p->acceptsMidi())
        inputPins.add (new IOpinComp (graphView, nodeId, AudioEngine::midiChannelIndex, true));

    if (p->producesMidi())
        outputPins.add (new IOpinComp (graphView, nodeId, AudioEngine::midiChannelIndex, false));

    for (auto* pin : inputPins)
        addAndMakeVisible (pin);

    for (auto* pin : outputPins)
        addAndMakeVisible (pin);

    hasInputs = ! inputPins.isEmpty();
    hasOutputs = ! outputPins.isEmpty();

    setSize (nodeWidth, heightForRows (juce::jmax (inputPins.size(), outputPins.size())));
    resized();
    repaint();
}

bool NodeBase::pinsMatchProcessor() const
{
    const auto p = getProcessor();

    if (p == nullptr)
        return true;

    auto* base = getProcessorBase();
    const auto inputs = (base == nullptr || base->hasAudioInputPins() ? p->getTotalNumInputChannels() : 0)
                      + (p->acceptsMidi() ? 1 : 0);
    const auto outputs = p->getTotalNumOutputChannels() + (p->producesMidi() ? 1 : 0);
    return inputPins.size() == inputs && outputPins.size() == outputs;
}

void NodeBase::setSubtitle (const juce::String& text)
{
    subtitle = text;
    repaint();
}

void NodeBase::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

//==============================================================================
void NodeBase::addMenuItems (juce::PopupMenu& menu)
{
    menu.addItem (arrangeVerticalItem, "Arrange Vertical");
    menu.addItem (layoutOutputsItem, "Layout outputs");
}

void NodeBase::handleMenuResult (int itemId)
{
    if (itemId == arrangeVerticalItem)
        graphView.arrangeSelectedVertically();
    else if (itemId == layoutOutputsItem)
        graphView.layoutSelectedOutputs();
}

void NodeBase::mouseDown (const juce::MouseEvent& e)
{
    auto& selection = graphView.getSelection();

    if (! selected)
        selection.selectOnly (this);

    if (e.mods.isPopupMenu())
    {
        juce::Component::SafePointer<NodeBase> self (this);
        juce::PopupMenu menu;
        addMenuItems (menu);
        const auto result = menu.show();

        // The model may have taken the node away while the menu was open.
        if (self == nullptr)
            return;

        handleMenuResult (result);
    }
    else
    {
        dragOrigin = getPosition();
        dragger.startDraggingComponent (this, e);
    }

    toFront (true);
}

void NodeBase::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    dragger.dragComponent (this, e, nullptr);
    const auto offset = getPosition() - dragOrigin;

    for (auto* other : graphView.getSelection())
        if (other != this)
            other->setTopLeftPosition (other->getPosition() + offset);

    if (offset.isOrigin())
        return;

    dragOrigin = getPosition();
    graphView.updateConnectors();
    graphView.markProjectChanged();
}

void NodeBase::moved()
{
    graphView.updateSize();
}

void NodeBase::resized()
{
    for (int i = 0; i < inputPins.size(); ++i)
        inputPins[i]->setBounds (0, pinRowY (i), pinSize, pinSize);

    for (int i = 0; i < outputPins.size(); ++i)
        outputPins[i]->setBounds (getWidth() - pinSize, pinRowY (i), pinSize, pinSize);
}

void NodeBase::paint (juce::Graphics& g)
{
    const auto body = selected ? WireColours::selectedBody : WireColours::body;
    const juce::Rectangle<int> box (1, 1, getWidth() - 2, getHeight() - 2);
    g.setColour (body);
    g.fillRect (box);
    g.setColour (juce::Colours::black);
    g.drawRect (box, 1);

    const auto p = getProcessor();

    if (p == nullptr)
        return;

    const auto column = labelColumnWidth();
    const auto left = hasInputs ? column : 0;
    const auto right = hasOutputs ? column : 0;
    const auto textWidth = getWidth() - 2 - right - left - 6;

    g.setFont (juce::Font (15.0f));
    g.drawFittedText (p->getName(), left + 5, 3, textWidth, 15, juce::Justification::centredLeft, 2);
    g.setFont (juce::Font (10.0f));
    g.drawFittedText (subtitle, left + 5, 16, textWidth, 15, juce::Justification::centredLeft, 1);

    if (hasOutputs)
        paintLabelColumn (g, outputPins, false, body);

    if (hasInputs)
        paintLabelColumn (g, inputPins, true, body);
}

void NodeBase::paintLabelColumn (juce::Graphics& g, const juce::OwnedArray<IOpinComp>& pins, bool isInput,
                                 juce::Colour body)
{
    const auto column = labelColumnWidth();
    const juce::Rectangle<int> area (isInput ? 1 : getWidth() - column - 1, 1, column, getHeight() - 2);
    g.setColour (body.darker (0.4f));
    g.fillRect (area);
    g.setColour (juce::Colours::black);
    g.drawRect (area, 1);
    g.setFont (juce::Font (12.0f));

    for (auto* pin : pins)
    {
        if (isInput)
            g.drawText (pin->getLabel(), 5, pin->getY(), 28, pinSize, juce::Justification::centredRight, false);
        else
            g.drawText (pin->getLabel(), getWidth() - 33, pin->getY(), 28, pinSize, juce::Justification::centredLeft, false);
    }
}
