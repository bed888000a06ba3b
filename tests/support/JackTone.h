#pragma once

#include "support/JackServer.h"

#include <juce_core/juce_core.h>

#include <atomic>

// A JACK client of the test's own that plays a steady sine into one port of
// the program, as another program feeding it would: no attack, no pause, no
// end, so that every step in what comes back out is the program's. Its
// process callback only computes the sine.
class JackTone
{
public:
    JackTone (const JackServer&, const juce::String& destination, double frequency, float peak);
    ~JackTone();

    bool isPlaying() const noexcept { return client != nullptr; }
    const juce::String& getProblem() const noexcept { return problem; }

    // The steepest step between two of its samples, at the peak it was made
    // with or at another.
    float steepestStep() const noexcept { return steepest; }
    float steepestStepAt (float level) const noexcept;

    // Glides to a new peak, at a full scale per 100 ms: a change of level
    // adds almost nothing to the tone's own steepest step.
    void glideTo (float newPeak) noexcept { targetPeak.store (newPeak); }

private:
    static int process (unsigned int numFrames, void* self);

    void* client = nullptr; // jack_client_t
    void* port = nullptr; // jack_port_t
    juce::String problem;
    double phase = 0.0, phasePerFrame = 0.0; // the process thread's once running
    float peak = 0.0f, steepest = 0.0f, glidePerFrame = 0.0f;
    std::atomic<float> targetPeak { 0.0f };
    std::atomic<bool> serverGone { false }; // set on the client library's thread

    JUCE_DECLARE_NON_COPYABLE (JackTone)
};
