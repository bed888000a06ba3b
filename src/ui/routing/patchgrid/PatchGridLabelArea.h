#pragma once

#include "ui/routing/patchgrid/PatchGridNode.h"

class DataModule;
class KsProcessorBase;
class PatchGirdProcessorNode;

// One of the patch grid's two label areas: the sources as rows (vertical) or
// the destinations as columns (horizontal), one node per graph node, stacked
// in display order. The area is exactly as long as its visible nodes; the
// cross-point area follows its size. It listens to the cross-point area and
// highlights the channel under the pointer.
//
// Message thread only.
class PatchGridLabelArea : public juce::Component,
                           public juce::ChangeListener
{
public:
    PatchGridLabelArea (int orientation, DataModule& dataModule);
    ~PatchGridLabelArea() override;

    int getOrientation() const noexcept { return orientation; }

    // The hardware inputs (row area) or outputs (column area), shown as the
    // stored setting says.
    void addHardwareNode();
    PatchGridNode* getHardwareNode() const noexcept { return hardwareNode; }

    // A node for the processor, shown unless the setting of its class hides
    // it. A processor that already has a node gets no second one.
    void addProcessorNode (KsProcessorBase*);
    void removeProcessorNode (KsProcessorBase*);
    PatchGirdProcessorNode* findProcessorNode (int nodeId) const;

    // Hardware and special nodes first, then chains by their view order,
    // then the free plug-ins as they were added.
    void sortNodes();
    void relayout() { resized(); }

    void setChainNodesVisible (bool);
    void setHardwareNodesVisible (bool);
    void setAudioCueNodeVisible (bool);

    // The visible node under the cell at that index along the axis; null
    // beyond the last one.
    PatchGridNode* getNodeAt (int index) const;
    // The cell index of the channel of the first visible node with that id,
    // -1 when no visible node has it.
    int getIndexOf (int nodeId, int channel) const;

    int getNumNodes() const noexcept { return nodes.size(); }
    PatchGridNode* getNode (int index) const noexcept { return nodes[index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

    // From the cross-point area: the hover cell moved.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    const int orientation;
    DataModule& dataModule;
    juce::OwnedArray<PatchGridNode> nodes;
    PatchGridNode* hardwareNode = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PatchGridLabelArea)
};
