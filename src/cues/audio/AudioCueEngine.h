#pragma once

#include "processors/KsProcessorBase.h"
#include "cues/audio/AudioCuePlayer.h"

class AudioCue;

// The cue lists' audio-file player: graph node 159 with sixteen outputs and no
// inputs. It owns a pool of players (16 at first, at most 64) and one
// read-ahead thread that decodes for all of them.
//
// Threads. Everything but processBlock runs on the message thread. The pool's
// storage is reserved for 64 players at construction and its size published
// atomically, so a player appended on the message thread never moves the
// array the audio thread walks.
class AudioCueEngine : public KsProcessorBase,
                       private juce::Timer
{
public:
    static constexpr int processorIdValue = 159;
    static constexpr int numOutputs = 16;
    static constexpr int initialPlayers = 16;
    static constexpr int maxPlayers = 64;

    explicit AudioCueEngine (DataModule&);
    ~AudioCueEngine() override;

    void stopAllPlayers();
    void stopAllPlayersExcept (AudioCuePlayer* keep);
    AudioCuePlayer* getFreePlayer();
    bool assignPlayer (AudioCue*);
    void playCue (AudioCue*);

    int getNumPlayers() const noexcept { return numPlayers.load(); }
    AudioCuePlayer* getPlayer (int index) const noexcept { return players[(size_t) index].get(); }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasAudioOutputPins() override { return true; }
    juce::String getTypeIdString() override { return "AudioCueEngine"; }

private:
    void timerCallback() override;
    AudioCuePlayer* addPlayer();
    bool holdsPlayer (AudioCue*) const;

    juce::TimeSliceThread readAheadThread { "Audio cue read-ahead" };
    std::vector<std::unique_ptr<AudioCuePlayer>> players; // reserved for maxPlayers; message thread appends
    std::atomic<int> numPlayers { 0 };                     // published after the player is in place
    double currentRate = 48000.0;
    int currentBlockSize = 512;
};
