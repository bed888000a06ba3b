#include "ui/routing/wire/GraphView.h"

#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "processors/KsProcessorBase.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "ui/routing/wire/HardwareNode.h"
#include "ui/routing/wire/ProcessorView.h"
#include "ui/routing/wire/WireColours.h"

#include <algorithm>
#include <limits>

GraphView::GraphView (DataModule& data, AudioEngine::Router& r) : dataModule (data), router (r)
{
    setOpaque (true);

    auto* core = dataModule.getAudioCore();
    dataModule.addProcessorAddRemoveListener (this);
    core->getChainManager()->addProcessorAddRemoveListener (this);
    router.addChangeListener (this);
    core->addChangeListener (this);
    core->getMidiHandler()->addChangeListener (this);

    if (auto* processors = getProcessorSelection())
        processors->addChangeListener (this);

    setSize (minimumWidth, minimumHeight);
    createHardwareNodes();

    lasso = std::make_unique<juce::LassoComponent<NodeBase*>>();
    addChildComponent (*lasso);
    selection.addChangeListener (this);

    // A view made over a rig that already holds chains, plug-ins, devices and
    // connections shows them too, not only what arrives after it.
    auto* chains = core->getChainManager();

    for (int i = 0; i < chains->getNumChains(); ++i)
        processorAdded (chains->getChainPointer (i));

    auto* plugins = dataModule.getPluginManager();

    for (int i = 0; i < plugins->getNumPlugins(); ++i)
        if (auto* plugin = plugins->getPlugin (i); plugin != nullptr && router.hasNode ((std::uint32_t) plugin->getProcessorId()))
            processorAdded (plugins->getSharedPlugin (plugin));

    addMidiDeviceNodes();
    rebuildConnectors();
}

GraphView::~GraphView()
{
    auto* core = dataModule.getAudioCore();
    selection.removeChangeListener (this);

    if (auto* processors = getProcessorSelection())
        processors->removeChangeListener (this);

    core->getMidiHandler()->removeChangeListener (this);
    core->removeChangeListener (this);
    router.removeChangeListener (this);
    core->getChainManager()->removeProcessorAddRemoveListener (this);
    dataModule.removeProcessorAddRemoveListener (this);

    lasso.reset();
    draggingConnector.reset();
    connectors.clear();
    nodes.clear();
}

pluginSelection* GraphView::getProcessorSelection() const
{
    return dataModule.getProcessorSelection();
}

void GraphView::markProjectChanged()
{
    if (auto* project = dataModule.getProject())
        project->setChanged();
}

//==============================================================================
void GraphView::createHardwareNodes()
{
    struct Fixed
    {
        int id;
        const char* subtitle;
    };

    const Fixed fixed[] = { { AudioEngine::hardwareInputNodeId, "Audio Hardware" },
                            { AudioEngine::hardwareOutputNodeId, "Audio Hardware" },
                            { AudioEngine::audioCueEngineNodeId, "From Audio Cues" },
                            { AudioEngine::listenBusNodeId, "From the Listen Bus" } };

    for (const auto& f : fixed)
    {
        auto* node = new HardwareNode (f.id, router, *this);
        node->setSubtitle (f.subtitle);
        addNode (node);
    }

    nodes[0]->setTopLeftPosition (5, 5);
    // Near the right of the view as it was made: adding the nodes may have
    // widened it already, when the first one's random place started a column.
    nodes[1]->setTopLeftPosition (minimumWidth - 100, 5);
    nodes[2]->setTopLeftPosition (5, nodes[0]->getBottom() + 5);
    nodes[3]->setTopLeftPosition (5, nodes[2]->getBottom() + 5);
}

juce::Point<int> GraphView::clearOfFixedNodes (const NodeBase& node, juce::Point<int> p) const
{
    // Every step passes a fixed node, down the column or to the next one;
    // there are only four of them.
    for (int step = 0; step < 4 * numFixedNodes; ++step)
    {
        const auto area = node.getBounds().withPosition (p).expanded (fixedNodeGap);
        const NodeBase* covered = nullptr;

        for (int i = 0; i < juce::jmin (numFixedNodes, nodes.size()) && covered == nullptr; ++i)
            if (nodes[i] != &node && nodes[i]->getBounds().intersects (area))
                covered = nodes[i];

        if (covered == nullptr)
            break;

        p.y = covered->getBottom() + 25;

        if (p.y > 900)
            p = { juce::jmax (p.x + node.getWidth(), covered->getRight()) + 35, 5 };
    }

    return p;
}

void GraphView::addNode (NodeBase* node)
{
    nodes.add (node);
    addAndMakeVisible (node);
    node->setTopLeftPosition (findPositionForNewNode (*node));
    updateSize();
}

juce::Point<int> GraphView::findPositionForNewNode (NodeBase& node)
{
    const auto index = nodes.indexOf (&node);

    if (index > 0)
    {
        const auto* previous = nodes[index - 1];
        juce::Point<int> p (previous->getX(), previous->getBottom() + 25);

        // A full column starts the next one.
        if (p.y > 900)
            p = { previous->getRight() + 35, 5 };

        return index >= numFixedNodes ? clearOfFixedNodes (node, p) : p;
    }

    auto& random = juce::Random::getSystemRandom();
    juce::Point<int> p;
    p.y = random.nextInt (500);
    p.x = random.nextInt (500);

    auto* under = getComponentAt (p);

    for (int tries = 0; tries < 50 && under != nullptr && under != this; ++tries)
    {
        under = getComponentAt (p);
        p.y += 100;
    }

    return p;
}

void GraphView::removeNode (NodeBase* node)
{
    selection.deselect (node);
    removeChildComponent (node);
    nodes.removeObject (node);
}

NodeBase* GraphView::getNodeForId (int id) const
{
    for (auto* node : nodes)
        if (node->getNodeId() == id)
            return node;

    return nullptr;
}

bool GraphView::isDisabledMidiDevice (int nodeId) const
{
    auto* device = dataModule.getAudioCore()->getMidiHandler()->getDeviceProcessor (nodeId);
    return device != nullptr && ! device->isEnabled();
}

void GraphView::addMidiDeviceNodes()
{
    auto* midi = dataModule.getAudioCore()->getMidiHandler();

    const auto addMissing = [this] (auto& list, const char* subtitle)
    {
        for (int i = 0; i < list.getNumDevices(); ++i)
        {
            auto device = list.getDevice (i);

            if (device == nullptr || ! device->isEnabled())
                continue;

            for (auto* node : nodes)
                node->updateProcessor();

            if (getNodeForId (device->getDeviceId()) != nullptr)
                continue;

            auto* node = new HardwareNode (device->getDeviceId(), router, *this);
            node->setSubtitle (subtitle);
            addNode (node);
        }
    };

    addMissing (*midi->getInputDeviceList(), "MIDI Input");
    addMissing (*midi->getOutputDeviceList(), "MIDI Output");
}

void GraphView::updateNodes()
{
    selection.deselectAll();

    for (int i = nodes.size(); --i >= 0;)
    {
        auto* node = nodes[i];

        if (router.hasNode ((std::uint32_t) node->getNodeId()) && ! isDisabledMidiDevice (node->getNodeId()))
            node->updateProcessor();
        else
            removeNode (node);
    }
}

//==============================================================================
void GraphView::processorAdded (std::shared_ptr<KsProcessorBase> processor)
{
    if (processor == nullptr || processor->isInsideChain() || getNodeForId (processor->getProcessorId()) != nullptr)
        return;

    auto* node = new ProcessorView (processor->getProcessorId(), router, *this);
    node->setSubtitle (processor->getDescriptionText());
    node->resized();
    addNode (node);
}

void GraphView::processorRemoved (KsProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    const auto id = processor->getProcessorId();
    selection.deselectAll();

    // A plug-in replaced under its id: its node, place and wires stay for
    // the replacement, which the graph holds already.
    if (const auto held = router.getProcessorForNodeId ((std::uint32_t) id); held != nullptr && held.get() != processor)
    {
        rebuildConnectors();
        return;
    }

    if (auto* node = getNodeForId (id))
        removeNode (node);

    rebuildConnectors();

    for (int i = connectors.size(); --i >= 0;)
        if (connectors[i]->getSourceNode() == id || connectors[i]->getDestinationNode() == id)
            connectors.remove (i);
}

void GraphView::processorReplaced (KsProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    for (auto* node : nodes)
    {
        if (node->getNodeId() == processor->getProcessorId())
        {
            node->updateProcessor();
            node->setSubtitle (processor->getDescriptionText());
            node->updatePins();
        }
    }

    rebuildConnectors();
}

void GraphView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* core = dataModule.getAudioCore();

    if (source == core->getMidiHandler())
    {
        addMidiDeviceNodes();
        updateNodes();
    }
    else if (source == &router)
    {
        // The hardware channels may have changed without a device message
        // (a device opened before the view existed, channels switched on).
        for (int i = 0; i < juce::jmin (2, nodes.size()); ++i)
            if (! nodes[i]->pinsMatchProcessor())
                nodes[i]->updatePins();

        rebuildConnectors();
    }
    else if (source == core)
    {
        for (int i = 0; i < juce::jmin (2, nodes.size()); ++i)
            nodes[i]->updatePins();

        updateNodes();
        updateConnectors();
    }
    else if (source == &selection)
    {
        for (auto* node : nodes)
            node->setSelected (selection.isSelected (node));
    }
    else if (source == getProcessorSelection())
    {
        for (auto* node : nodes)
            node->repaint();
    }
}

//==============================================================================
void GraphView::addConnector (const AudioEngine::Connection& c)
{
    auto* wire = connectors.add (new ConnectorComponent (router, *this));
    addAndMakeVisible (wire);
    wire->setSource ((int) c.sourceNodeId, c.sourceChannel);
    wire->setDestination ((int) c.destinationNodeId, c.destinationChannel);
}

void GraphView::rebuildConnectors()
{
    const auto& connections = router.getConnections();

    for (int i = connectors.size(); --i >= 0;)
    {
        auto* wire = connectors[i];

        if (connections.contains (wire->getConnection()))
            wire->update();
        else
            connectors.remove (i);
    }

    for (const auto& c : connections)
    {
        // The listen bus is fed by the listen function, not by the user.
        if (c.destinationNodeId == AudioEngine::listenBusNodeId)
            continue;

        const auto drawn = std::any_of (connectors.begin(), connectors.end(),
                                        [&c] (const ConnectorComponent* wire) { return wire->matches (c); });

        if (! drawn)
            addConnector (c);
    }
}

void GraphView::updateConnectors()
{
    for (auto* wire : connectors)
        wire->update();
}

//==============================================================================
IOpinComp* GraphView::findPinAt (juce::Point<int> p) const
{
    for (int i = nodes.size(); --i >= 0;)
    {
        auto* node = nodes[i];

        if (auto* pin = dynamic_cast<IOpinComp*> (node->getComponentAt (p - node->getPosition())))
            return pin;
    }

    return nullptr;
}

void GraphView::beginConnectorDrag (int sourceNode, int sourceChannel, int destinationNode, int destinationChannel,
                                    const juce::MouseEvent& e)
{
    auto* grabbed = dynamic_cast<ConnectorComponent*> (e.originalComponent);
    draggingConnector.reset();
    draggedWireWasConnected = false;

    if (grabbed != nullptr && connectors.contains (grabbed))
    {
        connectors.removeObject (grabbed, false);
        draggingConnector.reset (grabbed);
        draggedWireWasConnected = true;
    }
    else
    {
        draggingConnector = std::make_unique<ConnectorComponent> (router, *this);
    }

    draggingConnector->setSource (sourceNode, sourceChannel);
    draggingConnector->setDestination (destinationNode, destinationChannel);
    addAndMakeVisible (*draggingConnector);
    draggingConnector->toFront (false);
    dragConnector (e);
}

void GraphView::dragConnector (const juce::MouseEvent& e)
{
    if (draggingConnector == nullptr)
        return;

    auto p = e.getEventRelativeTo (this).getPosition();

    if (auto* pin = findPinAt (p))
    {
        auto c = draggingConnector->getConnection();

        if (c.sourceNodeId == 0 && ! pin->isInput())
            c = { (std::uint32_t) pin->getNodeId(), pin->getChannel(), c.destinationNodeId, c.destinationChannel };
        else if (c.destinationNodeId == 0 && pin->isInput())
            c = { c.sourceNodeId, c.sourceChannel, (std::uint32_t) pin->getNodeId(), pin->getChannel() };

        // The free end snaps only where the connection would be legal and new.
        if (router.canConnect (router.getNodeForId (c.sourceNodeId), c.sourceChannel, router.getNodeForId (c.destinationNodeId),
                               c.destinationChannel))
        {
            auto* node = pin->getParentComponent();
            p = node->getPosition() + pin->getPosition() + juce::Point<int> (pin->getWidth() / 2, pin->getHeight() / 2);
        }
    }

    if (draggingConnector->getSourceNode() == 0)
        draggingConnector->setFreeSourcePosition ((float) p.x, (float) p.y);
    else
        draggingConnector->setFreeDestinationPosition ((float) p.x, (float) p.y);
}

void GraphView::endDraggingConnector (const juce::MouseEvent& e)
{
    if (draggingConnector == nullptr)
        return;

    // Read before the wire goes: a grabbed wire is the event's own component.
    const auto dropPoint = e.getEventRelativeTo (this).getPosition();
    auto c = draggingConnector->getConnection();
    const auto wasConnected = draggedWireWasConnected;
    draggingConnector.reset();
    draggedWireWasConnected = false;

    bool connected = false;

    if (auto* pin = findPinAt (dropPoint))
    {
        auto complete = true;

        if (c.sourceNodeId == 0)
        {
            if (pin->isInput())
                complete = false;
            else
                c = { (std::uint32_t) pin->getNodeId(), pin->getChannel(), c.destinationNodeId, c.destinationChannel };
        }
        else
        {
            if (! pin->isInput())
                complete = false;
            else
                c = { c.sourceNodeId, c.sourceChannel, (std::uint32_t) pin->getNodeId(), pin->getChannel() };
        }

        // The router refuses an illegal or existing connection; its change
        // message brings the new wire.
        if (complete)
            connected = router.addConnection (c.sourceNodeId, c.destinationNodeId, c.sourceChannel, c.destinationChannel, true);
    }

    // A grabbed wire dropped where nothing connects took its connection
    // away without a word: every view of the routing must hear of it.
    if (wasConnected && ! connected)
        router.sendChangeMessage();
}

//==============================================================================
void GraphView::arrangeSelectedVertically()
{
    if (selection.getNumSelected() == 0)
        return;

    const auto x = selection.getSelectedItem (0)->getX();
    auto y = selection.getSelectedItem (0)->getY();

    for (auto* node : selection)
        y = juce::jmin (y, node->getY());

    for (auto* node : selection)
    {
        node->setTopLeftPosition (x, y);
        y += node->getHeight() + 5;
    }

    updateConnectors();
    markProjectChanged();
}

void GraphView::layoutSelectedOutputs()
{
    for (auto* node : selection)
    {
        layoutOutputs (*node);
        updateConnectors();
    }

    if (selection.getNumSelected() > 0)
        markProjectChanged();
}

void GraphView::layoutOutputs (NodeBase& node)
{
    const auto processor = node.getProcessor();

    if (processor == nullptr)
        return;

    const auto bounds = node.getBounds();

    // MIDI is not followed; the router admits no loops, so this ends.
    for (int channel = 0; channel < processor->getTotalNumOutputChannels(); ++channel)
    {
        for (const auto& c : router.getConnectionsFrom ((std::uint32_t) node.getNodeId(), channel))
        {
            if (auto* next = getNodeForId ((int) c.destinationNodeId))
            {
                next->setTopLeftPosition (bounds.getRight() + 50, bounds.getY());
                avoidOverlap (*next);
                layoutOutputs (*next);
            }
        }
    }
}

bool GraphView::avoidOverlap (NodeBase& node)
{
    bool moved = false;

    for (int i = 0; i < nodes.size();)
    {
        const auto overlap = nodes[i]->getBounds().getIntersection (node.getBounds());

        if (nodes[i] != &node && ! overlap.isEmpty())
        {
            node.setTopLeftPosition (overlap.getX(), overlap.getBottom() + 10);
            moved = true;
            i = 0;
        }
        else
        {
            ++i;
        }
    }

    return moved;
}

//==============================================================================
juce::PopupMenu GraphView::createViewMenu()
{
    juce::PopupMenu menu;
    menu.addItem (addNewPluginItem, "Add new plugin");
    return menu;
}

void GraphView::addPluginAt (juce::Point<int> p)
{
    std::shared_ptr<PluginContainer> added;
    dataModule.choosePluginAndAddAt (added, juce::Rectangle<int> (1, 1).withPosition (localPointToGlobal (p)), nullptr);

    if (added == nullptr)
        return;

    if (auto* node = getNodeForId (added->getProcessorId()))
    {
        node->setTopLeftPosition (p);
        updateConnectors();
    }
}

void GraphView::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPosition = e.getPosition();
    selection.deselectAll();
    lasso->toFront (false);
    lasso->beginLasso (e, this);
}

void GraphView::mouseDrag (const juce::MouseEvent& e)
{
    lasso->dragLasso (e);
}

void GraphView::mouseUp (const juce::MouseEvent& e)
{
    lasso->endLasso();

    if (! e.mods.isPopupMenu())
        return;

    juce::Component::SafePointer<GraphView> self (this);
    const auto result = createViewMenu().show();

    if (self != nullptr && result == addNewPluginItem)
        addPluginAt (mouseDownPosition);
}

void GraphView::findLassoItemsInArea (juce::Array<NodeBase*>& results, const juce::Rectangle<int>& area)
{
    // Only what the lasso holds whole.
    for (auto* node : nodes)
        if (area.contains (node->getBounds()))
            results.add (node);
}

void GraphView::zoomBy (float factor)
{
    setTransform (getTransform().scaled (factor));
    updateSize();
}

void GraphView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isAltDown())
    {
        zoomBy (wheel.deltaY > 0.0f ? 1.1f : 0.9f);
        return;
    }

    // Up to the viewport around the view, which scrolls.
    juce::Component::mouseWheelMove (e, wheel);
}

void GraphView::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    zoomBy (scaleFactor);
}

void GraphView::updateSize()
{
    auto h = minimumHeight;
    auto w = minimumWidth;

    for (auto* node : nodes)
        if (node->getBottom() > h)
            h = node->getBottom() + 100;

    for (auto* node : nodes)
        if (node->getRight() > w)
            w = node->getRight() + 100;

    if (w != getWidth() || h != getHeight())
        setSize (w, h);

    // The viewport's scroll range follows zoom and content.
    if (auto* parent = getParentComponent())
        parent->setSize (getBoundsInParent().getWidth(), getBoundsInParent().getHeight());
}

void GraphView::paint (juce::Graphics& g)
{
    g.fillAll (WireColours::background);
}

//==============================================================================
void GraphView::saveNodePositions (juce::ValueTree& tree) const
{
    juce::ValueTree list ("Nodes");

    for (auto* node : nodes)
    {
        juce::ValueTree entry ("WireViewNode");
        entry.setProperty ("NodeId", (juce::int64) node->getNodeId(), nullptr);
        entry.setProperty ("XPos", node->getX(), nullptr);
        entry.setProperty ("YPos", node->getY(), nullptr);
        list.appendChild (entry, nullptr);
    }

    tree.appendChild (list, nullptr);
}

void GraphView::loadNodePositions (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    for (const auto& entry : tree.getChildWithName ("Nodes"))
    {
        const auto id = (juce::int64) entry.getProperty ("NodeId", 0);

        // An id beyond any node's (a damaged file) finds none.
        if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
            continue;

        if (auto* node = getNodeForId ((int) id))
            node->setTopLeftPosition ((int) entry.getProperty ("XPos", 0), (int) entry.getProperty ("YPos", 0));
    }

    updateConnectors();
}
