/*
 * A processor whose block multiplies its input by a gain, adds an optional constant, can take up
 * time and can emit a note, while recording what it was given. A test shapes the block through the
 * plain fields and can read the atomic ones from another thread while blocks run. The plain fields
 * have no synchronisation, so change them only while no block is running.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>

// Small processors of the test suite's own, for routing and graph tests where a
// plug-in format would add nothing.
class TestProcessor : public juce::AudioProcessor
{
public:
    explicit TestProcessor (int numChannels = 2, float gainToApply = 1.0f)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::discreteChannels (numChannels), true)
                                    .withOutput ("Out", juce::AudioChannelSet::discreteChannels (numChannels), true)),
          gain (gainToApply)
    {
    }

    // Counted and shaped on whichever thread runs the block.
    std::atomic<int> blocksProcessed { 0 };
    // Stays at -1 until the first event arrives, then keeps the last event's position through
    // blocks without MIDI.
    std::atomic<int> lastMidiSamplePosition { -1 };
    std::atomic<int> midiEventsSeen { 0 };
    // True for the whole of processBlock, the busy work and the sleep included.
    std::atomic<bool> insideBlock { false };

    // Channel 0 only, measured before the gain.
    std::atomic<float> lastInputPeak { 0.0f };

    // Message thread: how often the processor was prepared, and for what.
    int timesPrepared = 0;
    int preparedBlockSize = 0;

    float gain;
    // Added after the gain: an input of 0.5 with gain 2 and constant 0.25 gives 1.25.
    float constantToAdd = 0.0f;        // a steady signal on every channel
    // Spins on the clock and so keeps the core occupied, which a sleep does not.
    int burnMicroseconds = 0;          // busy work per block
    int sleepMilliseconds = 0;         // a slow block, for suspend tests
    // Any negative value turns this off. The position is not checked against the block, so keep it
    // below the block's length.
    int emitNoteAtSample = -1;         // produce one note-on per block there

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        insideBlock = true;

        for (const auto metadata : midi)
        {
            lastMidiSamplePosition = metadata.samplePosition;
            ++midiEventsSeen;
        }

        // A buffer without channels has no channel 0 to measure, so its peak counts as 0.
        lastInputPeak = buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, 0, buffer.getNumSamples()) : 0.0f;
        buffer.applyGain (gain);

        if (constantToAdd != 0.0f)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::add (buffer.getWritePointer (ch), constantToAdd, buffer.getNumSamples());

        if (burnMicroseconds > 0)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds (burnMicroseconds);

            while (std::chrono::steady_clock::now() < end) {}
        }

        if (sleepMilliseconds > 0)
            juce::Thread::sleep (sleepMilliseconds);

        // The same buffer carries events in and out. Clearing it after the loop above has read it
        // stops incoming events from passing through, and leaves the emitted note as the only
        // output.
        midi.clear();

        if (emitNoteAtSample >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), emitNoteAtSample);

        // Raised after the other records are written, so a thread that sees the new count also
        // finds this block's values; insideBlock may still be true for a moment.
        ++blocksProcessed;
        insideBlock = false;
    }

    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int blockSize) override
    {
        ++timesPrepared;
        preparedBlockSize = blockSize;
    }
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
