#pragma once

#include "ui/routing/wire/NodeBase.h"

// The box of a node that is no processor of the rig's own kind: the hardware
// input and output, the audio-cue player, the listen bus and the MIDI
// devices. Its pins follow the device: the graph view rebuilds the hardware
// nodes' pins on every change of the audio device. Message thread only.
class HardwareNode : public NodeBase
{
public:
    HardwareNode (int nodeId, AudioEngine::Router&, GraphView&);

    JUCE_DECLARE_NON_COPYABLE (HardwareNode)
};
