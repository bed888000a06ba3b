#pragma once

#include "cues/audio/DecodedFileSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>

// An open audio file read ahead, and rate-converted to the device rate, on a
// background thread into a lock-free FIFO, so that the audio thread only
// copies samples: no disk access, no decoding, no lock and no allocation on
// the audio thread. A file that cannot keep up is heard as silence, never as
// a wait.
//
// Seeks carry a generation number. The background thread writes each run of
// samples together with the generation it belongs to, and the audio thread
// drops runs of an older generation, so a seek never has to empty the FIFO
// from the writing side.
//
// Threads. `seek`, `prepare` and the queries run on the message thread; `read`
// and `discardStale` on the audio thread; `useTimeSlice` on the read-ahead
// thread. The destructor removes the stream from the read-ahead thread, which
// waits for a read in progress.
class AudioFileStream : private juce::TimeSliceClient
{
public:
    static constexpr int maxChannels = 8; // further file channels are silent
    static constexpr int fifoFrames = 32768;

    AudioFileStream (std::unique_ptr<juce::AudioFormatReader>, juce::TimeSliceThread&);
    ~AudioFileStream() override;

    // Message thread, once: cues the stream at a position and reads its first
    // samples here, before the read-ahead thread takes over, so that a cue
    // fired right after loading has sound in its first block.
    void begin (double deviceSampleRate, double seconds);

    // Message thread.
    void prepare (double deviceSampleRate);
    // Wakes the read-ahead thread unless asked not to: the audio thread,
    // which seeks when it loops, must not signal (that takes a lock).
    void seek (double seconds, bool wakeReader = true);
    double getSeekTarget() const noexcept { return seekTarget.load(); }
    bool isCuedAt (double seconds) const noexcept;
    double getPositionSeconds() const noexcept;
    double getLengthInSeconds() const noexcept;
    int getNumChannels() const noexcept { return (int) reader->numChannels; }
    double getDeviceSampleRate() const noexcept { return deviceRate.load(); }

    // Message thread: the loop the read-ahead follows. While it is on, the
    // read-ahead goes on at the in point when it reaches the out point, so a
    // loop costs no refill, and it does so before the rate converter, which
    // sees the loop as one unbroken signal. It takes effect for what the
    // read-ahead reads from then on: a read-ahead already past the out point
    // goes on to the file's end.
    void setLoop (bool shouldLoop, double inSeconds, double outSeconds) noexcept;

    enum class ReadResult
    {
        ok,
        starved,
        endOfStream,
        looped // a new pass of the loop began inside the block, which is whole
    };

    // Audio thread: the next numSamples frames into the first channels of
    // destination, which has maxChannels channels. A block that reaches the
    // loop's out point goes on with the in point's frames in the same block.
    ReadResult read (juce::AudioBuffer<float>& destination, int numSamples) noexcept;
    // Audio thread, after discardStale: how many frames the next read gives
    // before it reaches that time of the file's, counting as the read-ahead
    // counts (0 or less when the position is already there). A read after a
    // seek newer than that discardStale gives nothing (starved), so that the
    // count holds for what the read gives.
    juce::int64 framesBefore (double seconds) const noexcept;
    // Audio thread: drops runs of samples a seek made stale, so that an idle
    // stream is full of the right samples when it starts.
    void discardStale() noexcept;
    // Audio thread: up to numSamples frames that follow the last read of the
    // seek being played, also when a newer seek has been asked for since, so
    // that a stop can fade out the sound that was playing. It ends early at
    // the end of those samples, at a loop's restart or at the file's end, and
    // returns how many frames it wrote.
    int readTail (juce::AudioBuffer<float>& destination, int numSamples) noexcept;
    // The position after the last read, as the audio thread sees it.
    double getReaderPositionSeconds() const noexcept;

private:
    struct Run
    {
        juce::uint32 generation;
        int numFrames;
        bool endOfStream;
        double restartAt; // the first run after a loop: its position; else < 0
    };

    int useTimeSlice() override;
    void beginGeneration (juce::uint32);
    // The file's frame at a time: the frame whose time it is, or when it lies
    // between two, the later (an out point) or the earlier (an in point).
    juce::int64 fileFrameAt (double seconds, bool later) const noexcept;
    // How many frames at the device rate the first fileFrames frames of a
    // read from a frame give: the first frame converted from a later one is
    // the first that stands at or after it.
    juce::int64 deviceFramesFor (juce::int64 fileFrames, double rate) const noexcept;
    bool takeRun() noexcept;
    bool nextRunContinuesHead() const noexcept;
    int takeHeadFrames (juce::AudioBuffer<float>& destination, int destStart, int count) noexcept;
    void dropHeadFrames (int count) noexcept;

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::TimeSliceThread& thread;
    const int numStreamChannels;

    // The samples and the runs that say which seek they belong to.
    juce::AudioBuffer<float> fifoBuffer;
    std::array<float*, maxChannels> fifoChannels {};
    juce::AbstractFifo sampleFifo { fifoFrames };
    std::array<Run, 256> runs {};
    juce::AbstractFifo runFifo { 256 };

    // Written by the message thread (and by the audio thread when it loops).
    std::atomic<double> seekTarget { 0.0 };
    std::atomic<juce::uint32> requestedGeneration { 1 };
    std::atomic<double> deviceRate { 0.0 };

    // Audio thread.
    Run head { 0, 0, false, -1.0 };
    double baseSeconds = 0.0;
    juce::uint32 readerGeneration = 0;
    juce::int64 framesConsumed = 0;
    bool reachedEnd = false;
    std::atomic<juce::uint32> publishedGeneration { 0 };
    std::atomic<double> readerPosition { 0.0 };

    // Read-ahead thread.
    std::unique_ptr<DecodedFileSource> source;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    juce::AudioBuffer<float> chunk;
    juce::uint32 writerGeneration = 0;
    double writerRate = 0.0;
    juce::int64 framesWritten = 0; // since the generation began, at the device rate
    bool endWritten = false;

    // Written by the message thread, read by the read-ahead.
    std::atomic<bool> loopEnabled { false };
    std::atomic<double> loopIn { 0.0 }, loopOut { 0.0 };

    std::atomic<juce::uint32> endQueued { 0 }; // the generation whose last run is in the FIFO

    JUCE_DECLARE_NON_COPYABLE (AudioFileStream)
};
