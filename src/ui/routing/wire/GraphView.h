#pragma once

#include "processors/ProcessorAddRemoveListener.h"
#include "ui/routing/wire/ConnectorComponent.h"
#include "ui/routing/wire/NodeBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class pluginSelection;

// The canvas of the wire view: every router node the user can patch as a box
// with pins (hardware input and output, audio cues, listen bus, enabled MIDI
// devices, chains, plug-ins outside chains) and every connection as a wire.
// Wires are drawn from pin to pin; nodes are selected with a lasso, moved
// together, arranged from their menu; plug-ins are added from a right-click
// menu; Alt+wheel zooms (the component's transform, without limits). The
// view follows the model through its listeners and change messages only,
// and its node positions go into the project. Message thread only.
class GraphView : public juce::Component,
                  public juce::ChangeListener,
                  public ProcessorAddRemoveListener,
                  public juce::LassoSource<NodeBase*>
{
public:
    GraphView (DataModule&, AudioEngine::Router&);
    ~GraphView() override;

    static constexpr int minimumWidth = 800;
    static constexpr int minimumHeight = 600;

    enum MenuItemIds
    {
        addNewPluginItem = 100
    };

    // Fits the view to its nodes (never below 800 x 600) and its parent to
    // the view under its zoom.
    void updateSize();
    void zoomIn() { zoomBy (1.1f); }
    void zoomOut() { zoomBy (0.9f); }
    void zoomBy (float factor);

    // The project's "WireView" section: a "Nodes" child with one
    // "WireViewNode" {"NodeId", "XPos", "YPos"} per node. Ids without a node
    // are skipped when loading.
    void saveNodePositions (juce::ValueTree& wireViewTree) const;
    void loadNodePositions (const juce::ValueTree& wireViewTree);

    NodeBase* getNodeForId (int id) const;
    int getNumNodes() const noexcept { return nodes.size(); }
    NodeBase* getNode (int index) const noexcept { return nodes[index]; }
    int getNumConnectors() const noexcept { return connectors.size(); }
    ConnectorComponent* getConnector (int index) const noexcept { return connectors[index]; }
    ConnectorComponent* getDraggingConnector() const noexcept { return draggingConnector.get(); }

    // The wire-drag protocol of pins and wires; node id 0 marks the free end.
    void beginConnectorDrag (int sourceNode, int sourceChannel, int destinationNode, int destinationChannel,
                             const juce::MouseEvent&);
    void dragConnector (const juce::MouseEvent&);
    void endDraggingConnector (const juce::MouseEvent&);

    // The pin under a point of the view, or null.
    IOpinComp* findPinAt (juce::Point<int> viewPosition) const;

    void updateConnectors();
    void rebuildConnectors();
    void updateNodes();

    void arrangeSelectedVertically();
    void layoutSelectedOutputs();

    juce::SelectedItemSet<NodeBase*>& getSelection() noexcept { return selection; }
    pluginSelection* getProcessorSelection() const;

    // A move the user made: the project has something new to save.
    void markProjectChanged();

    // The background's right-click menu, and its "Add new plugin": the chosen
    // plug-in's node goes with its top-left corner to the point of the view.
    static juce::PopupMenu createViewMenu();
    void addPluginAt (juce::Point<int> viewPosition);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // LassoSource
    void findLassoItemsInArea (juce::Array<NodeBase*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<NodeBase*>& getLassoSelection() override { return selection; }

    // ProcessorAddRemoveListener
    void processorAdded (std::shared_ptr<KsProcessorBase>) override;
    void processorRemoved (KsProcessorBase*) override;
    void processorInserted (KsProcessorBase*) override {}
    void processorReplaced (KsProcessorBase*) override;

private:
    void createHardwareNodes();
    void addNode (NodeBase*);
    juce::Point<int> findPositionForNewNode (NodeBase&);
    // The place, or the first one further down its column or in the next
    // column, where the node keeps clear of the fixed nodes.
    juce::Point<int> clearOfFixedNodes (const NodeBase&, juce::Point<int>) const;
    void removeNode (NodeBase*);
    void addMidiDeviceNodes();
    bool isDisabledMidiDevice (int nodeId) const;
    void layoutOutputs (NodeBase&);
    bool avoidOverlap (NodeBase&);
    void addConnector (const AudioEngine::Connection&);

    // The first nodes: hardware input and output, audio cues, listen bus.
    static constexpr int numFixedNodes = 4;
    // What a new node keeps between itself and a fixed node, so that the
    // fixed node's pins and wire ends stay in sight.
    static constexpr int fixedNodeGap = 10;

    juce::OwnedArray<NodeBase> nodes;
    juce::OwnedArray<ConnectorComponent> connectors;
    std::unique_ptr<ConnectorComponent> draggingConnector;
    // Set while the dragged wire was a connection the user grabbed: the
    // router lost it quietly, so a drop that connects nothing must tell.
    bool draggedWireWasConnected = false;
    DataModule& dataModule;
    AudioEngine::Router& router;
    std::unique_ptr<juce::LassoComponent<NodeBase*>> lasso;
    juce::SelectedItemSet<NodeBase*> selection;
    juce::Point<int> mouseDownPosition;

    JUCE_DECLARE_NON_COPYABLE (GraphView)
};
