#pragma once

#include "processors/MeterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

class AudioCore;

namespace AudioEngine
{
// A processor standing for one side of the audio interface inside the graph.
class AudioGraphIOProcessor : public juce::AudioPluginInstance
{
public:
    enum IODeviceType
    {
        audioInputNode = 0,
        audioOutputNode = 1,
        midiInputNode = 2,
        midiOutputNode = 3
    };

    explicit AudioGraphIOProcessor (int type);

    int getType() const noexcept { return type; }

    // Audio thread, before the graph runs: the device block of this callback.
    void setDeviceBuffer (juce::AudioBuffer<float>* buffer) noexcept { deviceBuffer = buffer; }

    const juce::String getName() const override;
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return type == midiOutputNode; }
    bool producesMidi() const override { return type == midiInputNode; }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    void fillInPluginDescription (juce::PluginDescription&) const override {}

protected:
    // Copies the device inputs into the node's channels; true when it ran.
    bool copyDeviceInputs (juce::AudioBuffer<float>&) noexcept;

    juce::AudioBuffer<float>* deviceBuffer = nullptr; // written and read on the audio side only
    const int type;
};

// The hardware input (node 1) or output (node 2) of the rig. The input node
// copies the device's inputs into its outputs each block and meters them; the
// output node is never run (the graph's root stands for it).
class AudioHardwareProcessor : public AudioGraphIOProcessor,
                               public MeterSource
{
public:
    AudioHardwareProcessor (AudioCore*, int type);

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void numChannelsChanged() override;
    void fillInPluginDescription (juce::PluginDescription&) const override;

    juce::String getOutputChannelLabel (int index) const;
    juce::String getInputChannelLabel (int index) const;

private:
    AudioCore* audioCore;
};
} // namespace AudioEngine
