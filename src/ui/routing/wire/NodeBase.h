#pragma once

#include "ui/routing/wire/IOpinComp.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace AudioEngine
{
class Router;
}

class GraphView;
class KsProcessorBase;

// The box of one router node in the wire view: title and subtitle, a column
// of input pins on the left and of output pins on the right, each with its
// label, and a small menu. Nodes are dragged with the mouse, together with
// the other selected nodes. The box follows the router's processor for its
// id without keeping it alive; once the router has none the box stays empty
// until the graph view removes it. Message thread only.
class NodeBase : public juce::Component
{
public:
    NodeBase (int nodeId, AudioEngine::Router&, GraphView&);
    ~NodeBase() override;

    static constexpr int pinSize = IOpinComp::size;
    static constexpr int pinTop = 17;
    static constexpr int bottomMargin = 24;
    static constexpr int nodeWidth = 180;
    static constexpr float labelColumnFactor = 1.4f;
    static constexpr float pinSpacingFactor = 0.65f;

    // 36: the width of a label column.
    static int labelColumnWidth();
    // The y of pin row i: 17, 34, 51, 68, 85, 101, ...
    static int pinRowY (int row);
    // The box height for that many pin rows (at least three are kept).
    static int heightForRows (int rows);

    enum MenuItemIds
    {
        arrangeVerticalItem = 9001,
        layoutOutputsItem = 9002
    };

    // Reads the router's processor for the node id again.
    virtual void updateProcessor();
    virtual void addMenuItems (juce::PopupMenu&);
    virtual void handleMenuResult (int itemId);

    // Recreates the pins from the processor's channels and fits the height.
    void updatePins();
    // Whether the pins are still those of the processor's channels.
    bool pinsMatchProcessor() const;

    void setSubtitle (const juce::String&);
    const juce::String& getSubtitle() const noexcept { return subtitle; }
    void setSelected (bool);
    bool isSelected() const noexcept { return selected; }
    int getNodeId() const noexcept { return nodeId; }

    // The router's processor and, when it is one, the processor base; null
    // once the router has no node with this id.
    std::shared_ptr<juce::AudioProcessor> getProcessor() const { return processor.lock(); }
    KsProcessorBase* getProcessorBase() const;

    const juce::OwnedArray<IOpinComp>& getInputPins() const noexcept { return inputPins; }
    const juce::OwnedArray<IOpinComp>& getOutputPins() const noexcept { return outputPins; }
    IOpinComp* findPin (int channel, bool isInput) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void moved() override;
    void resized() override;
    void paint (juce::Graphics&) override;

protected:
    AudioEngine::Router& router;
    GraphView& graphView;
    const int nodeId;
    // Shared with the router, weakly: a node the router drops is gone here too.
    std::weak_ptr<juce::AudioProcessor> processor;
    KsProcessorBase* processorBase = nullptr; // valid only while processor is

private:
    void paintLabelColumn (juce::Graphics&, const juce::OwnedArray<IOpinComp>&, bool isInput, juce::Colour body);

    juce::OwnedArray<IOpinComp> inputPins, outputPins;
    juce::ComponentDragger dragger;
    juce::Point<int> dragOrigin;
    juce::String subtitle;
    bool hasInputs = true, hasOutputs = true;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE (NodeBase)
};
