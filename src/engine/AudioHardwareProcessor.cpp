/*
 * Feeds the device's input block into the graph and describes both hardware ends of the rig. The
 * block is handed over through setDeviceBuffer before the nodes run; the input node then copies it
 * into its own channels and meters the result. Channel counts and names come from the AudioCore,
 * each only for the matching node type.
 */
#include "engine/AudioHardwareProcessor.h"
#include "engine/AudioCore.h"

namespace AudioEngine
{
AudioGraphIOProcessor::AudioGraphIOProcessor (int t) : type (t) {}

const juce::String AudioGraphIOProcessor::getName() const
{
    switch (type)
    {
        case audioInputNode:  return "Audio Inputs";
        case audioOutputNode: return "Audio Outputs";
        case midiInputNode:   return "Midi Inputs";
        case midiOutputNode:  return "Midi Outputs";
        default:              return {};
    }
}

bool AudioGraphIOProcessor::copyDeviceInputs (juce::AudioBuffer<float>& buffer) noexcept
{
    // Types other than the audio input leave the buffer as it came, and so does an input node that
    // has no device block yet.
    if (type != audioInputNode || deviceBuffer == nullptr)
        return false;

    // The smaller length and channel count bound the copy, so neither buffer is passed its end: 2
    // device inputs and 8 node channels copy channels 1 and 0.
    const auto numSamples = juce::jmin (buffer.getNumSamples(), deviceBuffer->getNumSamples());

    for (int ch = juce::jmin (buffer.getNumChannels(), deviceBuffer->getNumChannels()); --ch >= 0;)
    {
        if (deviceBuffer->hasBeenCleared())
            buffer.clear (ch, 0, buffer.getNumSamples());
        else
            buffer.copyFrom (ch, 0, *deviceBuffer, ch, 0, numSamples);
    }

    return true;
}

void AudioGraphIOProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    copyDeviceInputs (buffer);
}

AudioHardwareProcessor::AudioHardwareProcessor (AudioCore* core, int t)
    : AudioGraphIOProcessor (t), audioCore (core)
{
}

void AudioHardwareProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Metering depends on the copy having run, so the other node types never move the levels here.
    if (copyDeviceInputs (buffer))
        updateOutputLevels (buffer);
}

void AudioHardwareProcessor::numChannelsChanged()
{
    // Keeps the meter lists as long as the channel lists; this also sends the
    // meter's change message.
    setNumChannels (getTotalNumInputChannels(), getTotalNumOutputChannels());
}

void AudioHardwareProcessor::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = getName();
    // Both ids are the hash of the name, so they are the same on each run and differ between types
    // only through the name.
    d.uniqueId = d.deprecatedUid = d.name.hashCode();
    d.category = "I/O devices";
    d.pluginFormatName = "Internal";
    d.manufacturerName = "Halvorn";
    d.version = "1.0";
    d.isInstrument = false;

    if (audioCore != nullptr)
    {
        // Seen from the graph, the hardware output takes signal in and the hardware input gives it
        // out, hence the crossed counts.
        if (type == audioOutputNode)
            d.numInputChannels = audioCore->getNumActiveOutputChannels (true);

        if (type == audioInputNode)
            d.numOutputChannels = audioCore->getNumActiveInputChannels (true);
    }
}

juce::String AudioHardwareProcessor::getOutputChannelLabel (int index) const
{
    if (type == audioOutputNode && audioCore != nullptr)
        return audioCore->getActiveOutputNames()[index];

    // Without device names channels are counted from 1: index 0 gives "1".
    return juce::String (index + 1);
}

juce::String AudioHardwareProcessor::getInputChannelLabel (int index) const
{
    if (type == audioInputNode && audioCore != nullptr)
        return audioCore->getActiveInputNames()[index];

    return juce::String (index + 1);
}
} // namespace AudioEngine
