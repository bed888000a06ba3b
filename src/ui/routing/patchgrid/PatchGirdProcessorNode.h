#pragma once

#include "ui/routing/patchgrid/PatchGridNode.h"

#include "processors/KsProcessorBase.h"

// A processor with a graph node of its own: a chain, a plug-in outside
// chains, the listen bus or the audio cues. It listens to the processor for
// renames and channel changes, and holds it weakly: a node whose processor
// went (or was never found) is an empty slot in a transparent strip.
//
// Message thread only.
class PatchGirdProcessorNode : public PatchGridNode
{
public:
    PatchGirdProcessorNode (int nodeId, int orientation, AudioCore* audioCore);
    ~PatchGirdProcessorNode() override;

    juce::AudioProcessor* getProcessor() const override;
    KsProcessorBase* getKsProcessor() const { return processor.get(); }
    juce::String getChannelLabel (int channelInBus, int busIndex, bool isInput) const override;
    juce::Colour getNodeColour() const override;
    int getNumChannels() const override;

    // Follows another processor under the same id (a replaced plug-in).
    void attachProcessor (KsProcessorBase*);

    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    juce::WeakReference<KsProcessorBase> processor;

    JUCE_DECLARE_NON_COPYABLE (PatchGirdProcessorNode)
};
