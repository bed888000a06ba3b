#pragma once

#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

// A hosted plug-in of the test suite's own, for container and chain tests where
// a plug-in format adds nothing: it applies a gain, can report a latency (and
// really delay by it), can produce a note per block, and records what reached
// it. Its state is its gain.
class TestPluginInstance : public juce::AudioPluginInstance
{
public:
    explicit TestPluginInstance (int numInputs = 2, int numOutputs = 2, juce::String manufacturer = "Kestrum Tests")
        : juce::AudioPluginInstance (BusesProperties()
                                         .withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (numInputs), true)
                                         .withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (numOutputs), true)),
          manufacturerName (std::move (manufacturer))
    {
    }

    std::atomic<float> gain { 1.0f };
    std::atomic<int> emitNote { -1 };        // a note-on of this key in every block
    std::atomic<int> blocksProcessed { 0 };
    std::atomic<int> bypassedBlocks { 0 };
    std::atomic<int> lastBlockSize { 0 };
    std::atomic<float> lastInputPeak { 0.0f };
    std::atomic<float> lastInputTailPeak { 0.0f }; // the last quarter of the block
    std::atomic<int> midiEventsSeen { 0 };
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    std::function<void()> onPrepare;          // runs inside prepareToPlay
    std::function<void()> onProcess;          // runs first in processBlock

    // Message thread. With variableBuses, stereo buses can be added to and
    // removed from either side (the first stays), as some plug-in formats
    // allow; VST3 and LV2 plug-ins have fixed buses. With
    // refuseAfterChannelChange the plug-in takes no new layout once its host
    // has told it that the channel counts changed, as a plug-in does that
    // sets itself up on that call and then changes its mind about layouts.
    bool variableBuses = false;
    bool refuseAfterChannelChange = false;
    bool refusing = false;

    void numChannelsChanged() override
    {
        if (refuseAfterChannelChange)
            refusing = true;
    }

    void setLatency (int samples)
    {
        delaySamples = samples;
        setLatencySamples (samples);
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Test Instance";
        d.descriptiveName = "Test Instance";
        d.pluginFormatName = "Internal";
        d.manufacturerName = manufacturerName;
        d.fileOrIdentifier = "test-instance";
        d.uniqueId = 1234;
        d.numInputChannels = getTotalNumInputChannels();
        d.numOutputChannels = getTotalNumOutputChannels();
    }

    const juce::String getName() const override { return "Test Instance"; }

    void prepareToPlay (double rate, int blockSize) override
    {
        preparedRate = rate;
        preparedBlockSize = blockSize;
        ring.setSize (juce::jmax (1, getTotalNumOutputChannels()), 8192);
        ring.clear();
        ringPosition = 0;

        if (onPrepare)
            onPrepare();
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (onProcess)
            onProcess();

        const auto n = buffer.getNumSamples();
        lastBlockSize = n;
        lastInputPeak = buffer.getMagnitude (0, 0, n);
        lastInputTailPeak = buffer.getMagnitude (0, n - n / 4, n / 4);
        midiEventsSeen += midi.getNumEvents();
        buffer.applyGain (gain.load());

        if (delaySamples > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto readPosition = (ringPosition + ring.getNumSamples() - delaySamples) % ring.getNumSamples();

                for (int c = 0; c < juce::jmin (buffer.getNumChannels(), ring.getNumChannels()); ++c)
                {
                    ring.setSample (c, ringPosition, buffer.getSample (c, i));
                    buffer.setSample (c, i, ring.getSample (c, readPosition));
                }

                ringPosition = (ringPosition + 1) % ring.getNumSamples();
            }
        }

        midi.clear();

        if (emitNote.load() >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, emitNote.load(), (juce::uint8) 100), 0);

        ++blocksProcessed;
    }

    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        lastInputPeak = buffer.getMagnitude (0, 0, buffer.getNumSamples());
        ++bypassedBlocks;
    }

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        if (refusing && layout != getBusesLayout())
            return false;

        return layout.getMainInputChannels() <= 8 && layout.getMainOutputChannels() <= 8;
    }
    bool canAddBus (bool) const override { return variableBuses; }
    bool canRemoveBus (bool isInput) const override { return variableBuses && getBusCount (isInput) > 1; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& data) override
    {
        juce::MemoryOutputStream out (data, false);
        out.writeFloat (gain.load());
    }

    void setStateInformation (const void* data, int size) override
    {
        juce::MemoryInputStream in (data, (size_t) size, false);
        gain = in.readFloat();
    }

protected:
    bool canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& properties) override
    {
        if (! variableBuses)
            return false;

        if (isAdding)
        {
            properties.busName = "Aux " + juce::String (getBusCount (isInput));
            properties.defaultLayout = juce::AudioChannelSet::stereo();
            properties.isActivatedByDefault = true;
        }

        return true;
    }

private:
    juce::String manufacturerName;
    int delaySamples = 0;
    juce::AudioBuffer<float> ring;
    int ringPosition = 0;
};

// Runs one block (`runBlock`) on a thread of its own and holds it inside the
// plug-in, calls `suspend` from another thread meanwhile, and tells whether
// suspend returned only after the plug-in had finished that block. A suspend
// that does not wait returns while the block is still held (the block is held
// for a while after suspend starts).
inline bool suspendWaitsForTheBlockInProgress (TestPluginInstance& plugin, std::function<void()> runBlock,
                                               std::function<void()> suspend)
{
    std::atomic<bool> inside { false }, release { false }, pluginDone { false };

    plugin.onProcess = [&]
    {
        inside = true;

        while (! release)
            juce::Thread::sleep (1);

        pluginDone = true;
    };

    std::thread audio (runBlock);

    if (! waitForThread ([&] { return inside.load(); }))
    {
        ADD_FAILURE() << "the block did not reach the plug-in within 20 s";
        release = true;
        audio.join();
        plugin.onProcess = nullptr;
        return false;
    }

    bool doneWhenSuspendReturned = false;
    std::thread suspender ([&]
    {
        suspend();
        doneWhenSuspendReturned = pluginDone.load();
    });

    juce::Thread::sleep (50);
    release = true;
    suspender.join();
    audio.join();
    plugin.onProcess = nullptr;
    return doneWhenSuspendReturned;
}
