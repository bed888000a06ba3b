#pragma once

#include "ui/routing/patchgrid/PatchGridNode.h"

#include <memory>

namespace AudioEngine { class AudioHardwareProcessor; }

// The hardware inputs (node 1, in the row area) or outputs (node 2, in the
// column area). It follows the hardware processor's channel count, which
// changes with the audio device, and names each channel as the audio core
// currently does (the user's label, else the device's name), repainted
// whenever the audio core tells of a change (a label edited, a device lost or
// back).
//
// Message thread only.
class PatchGirdHWProcessorNode : public PatchGridNode,
                                 public juce::ChangeListener
{
public:
    PatchGirdHWProcessorNode (int nodeId, int orientation, AudioCore* audioCore);
    ~PatchGirdHWProcessorNode() override;

    juce::AudioProcessor* getProcessor() const override;
    juce::String getChannelLabel (int channelInBus, int busIndex, bool isInput) const override;
    juce::Colour getNodeColour() const override;
    int getNumChannels() const override;

    // Copies the hardware processor's bus layout again.
    void refreshLayout();

    // From the hardware processor: its channel count changed; from the audio
    // core: the channels' names may have.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    std::shared_ptr<AudioEngine::AudioHardwareProcessor> hardware;

    JUCE_DECLARE_NON_COPYABLE (PatchGirdHWProcessorNode)
};
