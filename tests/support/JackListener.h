#pragma once

#include "support/JackServer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// A JACK client of the test's own on its server that listens to what the
// program plays, as a recorder on the same server would: two input ports,
// each fed from one of the given ports (the program's "out_1" and "out_2" by
// default). Its process callback only reads the samples and stores atomics.
// It outlives its server: a server stopped under the test is noticed.
class JackListener
{
public:
    // With recordCapacity, it can also record up to that many frames of
    // each input (the storage is made here, before its callback runs).
    explicit JackListener (const JackServer&, juce::StringArray sources = {}, int recordCapacity = 0);
    ~JackListener();

    bool isListening() const noexcept { return client != nullptr; }
    const juce::String& getProblem() const noexcept { return problem; }

    // Whether a sample louder than the level reached the input since the
    // last `forget`.
    bool heard (int input, float level = 0.01f) const noexcept;

    // Whether the last `blocks` blocks were quiet on every input (no sample
    // above `quietLevel`), as they are once the program stops playing.
    bool isQuietFor (int blocks) const noexcept { return quietBlocks.load() >= blocks; }

    // The pitch of what the input heard since the last `forget`, in Hz: its
    // rising zero crossings over the time listened. A tone cut and joined at
    // every block's end crosses less often than it should.
    double heardFrequency (int input) const noexcept;
    // How long it listened since the last `forget`.
    double secondsHeard() const noexcept { return sampleRate > 0.0 ? (double) framesHeard.load() / sampleRate : 0.0; }

    // Starts listening afresh: nothing heard so far.
    void forget() noexcept;

    // Records the inputs, sample for sample, from the next block on, over
    // what was recorded before, until the storage is full.
    void startRecording() noexcept { recordRequested.store (true); }
    void stopRecording() noexcept { recording.store (false); }
    int framesRecorded() const noexcept { return recordRequested.load() ? 0 : recorded.load(); }
    // Valid up to framesRecorded(); read it once the recording has stopped
    // or while it runs, up to what framesRecorded() said.
    const float* getRecording (int input) const noexcept { return recordPointers[(size_t) input]; }

    // The cycles the server reported missed (a client that did not finish
    // in time, as on a machine too loaded to keep up) since it listens: what
    // it heard in such a cycle need not be what the program played.
    int xruns() const noexcept { return xrunCount.load(); }

    // Whether its server went away (stopped under the test): a listener of a
    // server gone hears nothing again; make a new one once it is back.
    bool isServerGone() const noexcept { return serverGone.load(); }

    static constexpr int numInputs = 2;
    static constexpr float quietLevel = 0.001f;

private:
    static int process (unsigned int numFrames, void* self);
    static int countXrun (void* self);

    void* client = nullptr; // jack_client_t
    std::array<void*, numInputs> ports {};
    juce::String problem;

    // Written by JACK's process thread, read by the test.
    std::array<std::atomic<float>, numInputs> loudest {};
    std::atomic<int> quietBlocks { 0 };
    std::array<std::atomic<int>, numInputs> risingCrossings {};
    std::atomic<std::int64_t> framesHeard { 0 };
    std::array<float, numInputs> lastSample {}; // the process thread's only
    double sampleRate = 0.0;
    std::atomic<bool> serverGone { false }; // set on the client library's thread
    std::atomic<int> xrunCount { 0 }; // likewise

    // Samples written by the process thread only, each frame before
    // `recorded` counts it, through pointers taken once (the buffer's own
    // clear flag would otherwise be written by both threads).
    juce::AudioBuffer<float> recordings;
    std::array<float*, numInputs> recordPointers {};
    const int recordCapacity;
    std::atomic<bool> recordRequested { false }, recording { false };
    std::atomic<int> recorded { 0 };

    JUCE_DECLARE_NON_COPYABLE (JackListener)
};
