#pragma once

#include "cues/audio/AudioCueLevelMatrix.h"
#include "cues/audio/AudioFileStream.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

class AudioCue;
class Cue;

// Plays the file of one audio cue between its in and out points, spreads the
// file's channels over the engine's 16 outputs and gives each output its gain
// from a level matrix. Only the engine calls it; it is never a graph node.
//
// Threads. Everything but processBlock and `arm` runs on the message thread (or a
// thread holding the message-manager lock). The audio thread reads the flags
// and points (atomics) and the stream and matrices through atomic pointers.
// It never changes a pointer: a finished fade is completed by treating its
// target as the levels until the next start or fade replaces them. Whatever the
// message thread unpublishes it keeps until the audio thread is seen outside
// this player's block, so nothing is deleted under the audio thread.
//
// A start without the message thread. An idle player whose stream waits at
// its cue's in point, at the cue's levels and points, is cued; a thread that
// fires the cue (the cue engine's timer) may arm it, and the audio thread
// plays an armed player from its next block as it plays a started one. The
// message thread's `start` then takes the sounding player over instead of
// starting it again; a fire that never reaches it is taken back (`disarm`).
class AudioCuePlayer : public juce::AudioProcessor,
                       public juce::ChangeBroadcaster
{
public:
    static constexpr int numOutputs = 16;

    // A stop and a non-looping out point end the sound with a fade of this
    // length rather than a cut (the out point's fade ends at the out point);
    // level changes ramp across the block.
    static constexpr double endFadeSeconds = 0.005;

    explicit AudioCuePlayer (juce::TimeSliceThread& readAheadThread);
    ~AudioCuePlayer() override;

    // Starting, pausing and stopping send the player's change message, as
    // the end of play does, so what shows the cue follows its playback.
    void setCue (Cue*);
    void loadFromCue();
    void start();
    void pause();
    void stop();
    void finishAndStop();
    void release (bool unbind);
    void beginFadeTo (AudioCueLevelMatrix* target);

    void setLooping (bool shouldLoop) { looping.store (shouldLoop); pointsChanged(); }
    void setInPoint (double seconds) { inPoint.store (seconds); pointsChanged(); }
    void setOutPoint (double seconds) { outPoint.store (seconds); pointsChanged(); }
    void setFadePosition (float position) { fadePosition.store (position); }
    float getFadePosition() const noexcept { return fadePosition.load(); }

    void setPositionSeconds (double);
    double getPositionSeconds() const;
    double getRelativePosition() const;
    double getLengthInSeconds() const;
    int getNumChannels() const;

    bool isLoaded() const noexcept { return loaded; }
    // Why the last load left the player unloaded, in words that follow the
    // file's name ("does not exist"); empty once a file is open.
    const juce::String& getOpenProblem() const noexcept { return openProblem; }
    bool isPaused() const noexcept { return paused.load(); }
    bool isFinishing() const noexcept { return finished.load(); }
    bool isPlaying() const noexcept { return playing.load(); }
    bool isActive() const noexcept { return paused.load() || finished.load() || playing.load() || isArmed(); }
    // Whether the engine must run this player's block: while active, and for
    // the fade that ends a stop.
    bool needsBlock() const noexcept { return isActive() || endFadePending.load(); }
    Cue* getBoundCue() const { return boundCue.get(); }
    AudioCueLevelMatrix* getCurrentLevels() const noexcept { return currentLevels.load(); }

    // Message thread: reports an end of play that the audio thread flagged.
    void handleEndOfPlay();

    // Message thread: cues an idle, loaded player for its bound cue (see
    // above): the cue's levels and points in place and the stream sent to the
    // in point, while the player goes on showing the position it stopped at.
    // Nothing for a player that is in use, unloaded or already cued.
    void cueForStart();
    bool isCued() const noexcept { return startState.load() != 0; }

    // Any thread, never blocks: a player cued for this cue sounds from the
    // audio thread's next block; false when it is not cued for it.
    bool arm (const Cue*) noexcept;
    bool isArmed() const noexcept { return (startState.load() & armedBit) != 0; }

    // Message thread: the fire an arm was for will not start the cue, so
    // what it set sounding ends as a stop ends it.
    void disarm();

    //==============================================================================
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    // Audio thread: adds this player's sound into the buffer.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // Audio thread: keeps an idle stream's FIFO free of samples a seek made stale.
    void serviceIdleStream() noexcept;

    const juce::String getName() const override { return "AudioCuePlayer"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    AudioCue* getAudioCue() const;
    void setLevels (AudioCueLevelMatrix::Ptr current, AudioCueLevelMatrix::Ptr start, AudioCueLevelMatrix::Ptr target);
    void waitForAudioPass() const;
    void updateStreamLoop();
    void dropStream();
    void markCueFinished (bool isFinished);
    float gainFor (int output) const noexcept;
    void requestEndFade() noexcept;
    bool takeArmedStart() noexcept;
    std::uintptr_t withdrawStart() noexcept;
    void uncue() noexcept;
    void pointsChanged();
    bool isSounding() const noexcept { return playing.load() || isArmed(); }
    int endFadeSamples() const noexcept;
    void playEndFade (juce::AudioBuffer<float>&, AudioFileStream&) noexcept;
    void mix (juce::AudioBuffer<float>&, const AudioFileStream&, int numSamples, juce::int64 soundEnd, int fadeLength) noexcept;
    void reachOutPoint() noexcept;

    juce::TimeSliceThread& readAheadThread;
    juce::AudioFormatManager formatManager;
    bool loaded = false; // message thread
    juce::String openProblem; // message thread

    std::atomic<bool> paused { false }, finished { false }, playing { false };
    std::atomic<bool> endOfPlayPending { false }; // set by the audio thread, taken by the message thread
    std::atomic<bool> inBlock { false };          // audio thread, inside processBlock

    std::unique_ptr<AudioFileStream> stream;           // message thread owns
    std::atomic<AudioFileStream*> streamForAudio { nullptr };

    juce::WeakReference<Cue> boundCue;

    // Owned by the message thread (references), published to the audio thread.
    AudioCueLevelMatrix::Ptr currentRef, fadeStartRef, fadeTargetRef;
    std::atomic<AudioCueLevelMatrix*> currentLevels { nullptr }, fadeStartLevels { nullptr }, fadeTarget { nullptr };

    std::atomic<double> outPoint { 0.0 }, inPoint { 0.0 };
    std::atomic<bool> looping { false };
    std::atomic<float> fadePosition { 0.0f };

    // Set by the message thread when a stop ends the sound, taken by
    // the audio thread, which fades out what was playing.
    std::atomic<bool> endFadePending { false };
    // Set by a start from the in point: its first block plays at its levels,
    // sample for sample, without a ramp from the gains before.
    std::atomic<bool> restartGains { false };

    // 0, or the cued cue's address, with armedBit once armed. Only the
    // message thread makes it cued or clears it; the one change another
    // thread makes is cued to armed (`arm`, by compare-and-swap), so a cue
    // that no longer owns the player cannot arm it, and no arm lands while
    // the message thread changes the player.
    static constexpr std::uintptr_t armedBit = 1;
    std::atomic<std::uintptr_t> startState { 0 };
    // Message thread: where a cued player shows it stands (where it stopped)
    // while its stream already waits at the in point; below 0 when unset.
    double restingPosition = -1.0;

    // Audio thread: the gain each output had at the end of the last block.
    std::array<float, numOutputs> appliedGains {};
    bool appliedGainsValid = false;

    juce::AudioBuffer<float> scratch; // audio thread; sized in prepareToPlay
    double preparedRate = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioCuePlayer)
    JUCE_DECLARE_NON_COPYABLE (AudioCuePlayer)
};
