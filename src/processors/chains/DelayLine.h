#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The compensation delay of a chain: a ring of one second per channel. A
// delay of d returns the input of d samples earlier; channels beyond the
// line's channel count pass undelayed.
//
// Threads. setup and setNumChannels re-create the storage on the message
// thread while the owning chain's configLock keeps the processing step away;
// the delay itself is an atomic that the message thread writes and the
// processing step reads.
class DelayLine
{
public:
    DelayLine();

    void setup (int sampleRate, int delaySamples, float maximumSeconds);
    void setup (double sampleRate, int delaySamples, float maximumSeconds);
    void setNumChannels (int numChannels);
    int getNumChannels() const noexcept { return numChannels; }

    // Negative delays become 0, longer ones than the line holds its length.
    void setDelay (int samples) noexcept;
    int getDelay() const noexcept { return delay.load (std::memory_order_relaxed); }
    int getLength() const noexcept { return length; }

    // Processing step: delays the buffer in place.
    void process (juce::AudioBuffer<float>&) noexcept;

private:
    juce::AudioBuffer<float> buffer;
    int sampleRate = 44100;
    float maxDelaySeconds = 1.0f;
    int numChannels = 1;
    int writeIndex = 0;
    int readIndex = 0;
    int length = 44100;
    std::atomic<int> delay { 0 };
};
