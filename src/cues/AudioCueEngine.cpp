/*
 * Stands in the graph as an output-only processor that clears every block it is given, leaving
 * incoming MIDI untouched.
 */
#include "AudioCueEngine.h"

AudioCueEngine::AudioCueEngine (DataModule& data)
    : KsProcessorBase (data)
{
    setPlayConfigDetails (0, numOutputs, 48000.0, 512);
    setName ("Audio Cues", false);
    setProcessorId (processorIdValue);
}

void AudioCueEngine::prepareToPlay (double, int)
{
    setNumChannels (0, numOutputs);
}

void AudioCueEngine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}
