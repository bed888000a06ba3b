#pragma once

#include <juce_events/juce_events.h>

namespace AudioEngine { class Router; }

// Keeps the MIDI input and output devices of the rig and their graph nodes.
class MidiHandler : public juce::ChangeBroadcaster
{
public:
    explicit MidiHandler (AudioEngine::Router&);
    ~MidiHandler() override;

private:
    AudioEngine::Router& router;
};
