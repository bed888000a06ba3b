#include "TestPluginProcessor.h"

// "Kestrum Test Latency": delays its audio by "Latency" samples (0…4096) and
// reports that delay as its latency. A change of the parameter reaches the
// reported latency on the message thread, as a real plug-in's would, so the
// host hears of it through the VST3 wrapper's restartComponent.
namespace
{
constexpr int maxLatency = 4096;

class LatencyPlugin final : public TestPluginProcessor,
                            private juce::AudioProcessorParameter::Listener,
                            private juce::AsyncUpdater
{
public:
    LatencyPlugin()
        : TestPluginProcessor (stereoInOut())
    {
        addParameter (latency = new juce::AudioParameterInt ({ "latency", 1 }, "Latency", 0, maxLatency, 0));
        latency->addListener (this);
        setLatencySamples (0);
    }

    ~LatencyPlugin() override
    {
        latency->removeListener (this);
        cancelPendingUpdate();
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return isStereoInOut (layouts);
    }

    void prepareToPlay (double, int) override
    {
        // One slot more than the longest delay: the sample written now can be
        // read back maxLatency samples later without being overwritten.
        delayLine.setSize (2, maxLatency + 1);
        delayLine.clear();
        writePosition = 0;
    }

    using TestPluginProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int size = delayLine.getNumSamples();

        if (size == 0)
            return;

        const int delay = latency->get();
        const int channels = juce::jmin (buffer.getNumChannels(), delayLine.getNumChannels());
        int position = writePosition;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            auto* line = delayLine.getWritePointer (ch);
            position = writePosition;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                line[position] = samples[i];
                samples[i] = line[(position - delay + size) % size];
                position = (position + 1) % size;
            }
        }

        writePosition = position;
    }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::ValueTree state ("KestrumTestLatency");
        state.setProperty ("latency", latency->get(), nullptr);
        juce::MemoryOutputStream stream (destData, false);
        state.writeToStream (stream);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        const auto state = juce::ValueTree::readFromData (data, (size_t) sizeInBytes);

        if (! state.hasType ("KestrumTestLatency"))
            return;

        const int samples = juce::jlimit (0, maxLatency, (int) state["latency"]);
        *latency = samples;
        cancelPendingUpdate();
        setLatencySamples (samples);
    }

private:
    // Called on whichever thread changed the parameter (the audio thread when
    // the host automates it): the latency is reported later, on the message thread.
    void parameterValueChanged (int, float) override { triggerAsyncUpdate(); }
    void parameterGestureChanged (int, bool) override {}

    void handleAsyncUpdate() override { setLatencySamples (latency->get()); }

    juce::AudioParameterInt* latency = nullptr;

    // Audio thread only; sized in prepareToPlay.
    juce::AudioBuffer<float> delayLine;
    int writePosition = 0;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LatencyPlugin();
}
