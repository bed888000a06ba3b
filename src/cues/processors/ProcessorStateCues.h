#pragma once

#include "cues/CueAction.h"

// The cues that change the state of processors (plug-ins and chains) through
// the processors' own setters, so that mapped controllers follow. None of
// them touches an isolated processor.
//
// Threads: message thread (editor accessors, `tick`); `prepareFade` on the
// firing thread with the message-manager lock held.

// Sets the four switches of one processor: processing, bypass, audio and
// MIDI mute.
class PluginStateCue : public PluginCueAction
{
public:
    static constexpr int typeIdValue = 21;

    PluginStateCue();

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    bool getEnableProcessing() const noexcept { return enableProcessing; }
    void setEnableProcessing (bool value, bool notify);
    bool getBypass() const noexcept { return bypass; }
    void setBypass (bool value, bool notify);
    bool getAudioMute() const noexcept { return audioMute; }
    void setAudioMute (bool value, bool notify);
    bool getMidiMute() const noexcept { return midiMute; }
    void setMidiMute (bool value, bool notify);

private:
    bool enableProcessing = true;
    bool bypass = false;
    bool audioMute = false;
    bool midiMute = false;
};

// Moves one processor's input and output gains to stored values over the fade
// time, then sets its audio mute.
class GainChangeCue : public PluginCueAction
{
public:
    static constexpr int typeIdValue = 20;

    // Stored gains outside this range (the range a controller can reach) are
    // clamped on load.
    static constexpr float maxGain = 4.0f;

    GainChangeCue();

    bool showsProgress() const override { return true; }
    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;
    void prepareFade (DataModule*) override;

    float getInputGain() const noexcept { return inputGain; }
    void setInputGain (float gain, bool notify);
    float getOutputGain() const noexcept { return outputGain; }
    void setOutputGain (float gain, bool notify);
    bool getAudioMute() const noexcept { return audioMute; }
    void setAudioMute (bool value, bool notify);

private:
    float inputGain = 0.0f;
    float outputGain = 0.0f;
    bool audioMute = false;
    float inputStep = 0.0f;  // per action step, set when the cue starts
    float outputStep = 0.0f;
};

// Mutes or un-mutes the MIDI input of any number of processors; a processor
// without an entry is left alone. Entries outlive their processors.
class MidiMuteCue : public CueAction
{
public:
    static constexpr int typeIdValue = 25;

    MidiMuteCue();

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    // True when the cue has an entry for the processor, muting or not.
    bool isProcessorMuted (int processorId) const { return muteStates.contains (processorId); }
    bool getMuteState (int processorId) const { return muteStates[processorId]; }
    void setMuteState (int processorId, bool mute, bool notify);
    void removeProcessor (int processorId);
    void clearMuteStates();

private:
    juce::HashMap<int, bool> muteStates;
};
