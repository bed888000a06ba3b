#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// The compensation delay of a chain: a ring of one second per channel. A
// delay of d returns the input of d samples earlier; channels beyond the
// line's channel count pass undelayed.
//
// A change of delay is never heard as a jump: a group re-aligns whenever one
// of its chains bypasses a plug-in with latency, and its other chains must
// play on without a click. The line cross-fades from the old delay to the
// new one over `crossFadeSeconds` (equal gain, raised cosine: the two taps
// are the same signal at two times) and then plays the new delay exactly. A
// change asked for while a cross-fade runs waits for it to end. Before the
// line has run its first block a delay is taken at once: nothing was heard
// that could jump.
//
// Threads. setup and setNumChannels re-create the storage on the message
// thread while the owning chain's configLock keeps the processing step away;
// the delay asked for is an atomic that the message thread writes and the
// processing step reads once per block; the delay heard and the cross-fade
// belong to the processing step.
class DelayLine
{
public:
    static constexpr double crossFadeSeconds = 0.02;

    DelayLine();

    void setup (int sampleRate, int delaySamples, float maximumSeconds);
    void setup (double sampleRate, int delaySamples, float maximumSeconds);
    void setNumChannels (int numChannels);
    int getNumChannels() const noexcept { return numChannels; }

    // Negative delays become 0, longer ones than the line holds its length.
    void setDelay (int samples) noexcept;
    // The delay asked for; the line plays it once a cross-fade has ended.
    int getDelay() const noexcept { return delay.load (std::memory_order_relaxed); }
    int getLength() const noexcept { return length; }
    int getCrossFadeLength() const noexcept { return fadeLength; }

    // Processing step: delays the buffer in place.
    void process (juce::AudioBuffer<float>&) noexcept;

private:
    // Processing step: `count` samples from `start` at the delay heard, or
    // cross-fading to it from the previous one.
    void processRun (juce::AudioBuffer<float>&, int channels, int start, int count, bool crossFading) noexcept;

    juce::AudioBuffer<float> buffer;
    std::vector<float> fadeCurve; // the new tap's gain at each sample of a cross-fade; sized by setup
    int sampleRate = 44100;
    float maxDelaySeconds = 1.0f;
    int numChannels = 1;
    int writeIndex = 0;
    int length = 44100;
    std::atomic<int> delay { 0 }; // asked for: the message thread writes, the processing step reads

    // Processing step (and setup, while the processing step is kept out).
    int heardDelay = 0;
    int previousDelay = 0;
    int fadeLength = 0;
    int fadePosition = 0; // equals fadeLength while no cross-fade runs
    bool hasRun = false;
};
