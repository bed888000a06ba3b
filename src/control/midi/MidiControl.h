#pragma once

#include "control/KsControl.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A control of a MIDI controller: it reacts to exactly one learned MIDI
// message (its "MidiData") and answers feedback with a message of the same
// kind on the same channel. A new control holds the empty System Exclusive
// message F0 F7, which matches no channel message.
//
// Message thread only.
class MidiControl : public KsControl
{
public:
    explicit MidiControl (KsController& owner);

    // The followers first, then the controller sends the feedback message.
    void sendValue (const float& value) override;

    // The base keys, then "MidiData" (the learned message's bytes).
    void saveState (juce::ValueTree tree) override;
    void loadState (const juce::ValueTree& tree) override;

    // Learns the message unless it is timing or time-code traffic, which
    // streams in while the user reaches for the control; learning ends.
    void learnFromMessage (const juce::MidiMessage& message);

    // Whether an incoming message is the learned one: same channel; any
    // program change for a learned program change; the same note, on or off,
    // for a learned note; any bend or any pressure for a learned pitch-bend
    // or channel pressure, whose data bytes are the value itself; otherwise
    // the same status and first data byte.
    bool matches (const juce::MidiMessage& incoming) const;

    // A message that matches the learned one, turned into a raw value.
    void handleMidiMessage (const juce::MidiMessage& message);

    // Only controllers, notes, program changes and pitch-bends have a
    // feedback message; a control learned from anything else stays silent.
    bool hasFeedbackMessage() const noexcept;

    // The feedback message of the learned kind for a value between 0 and 1.
    // For a kind without feedback, the empty System Exclusive message.
    juce::MidiMessage createFeedbackMessage (const float& value) const;

    const juce::MidiMessage& getMidiData() const noexcept { return midiData; }

    // The whole message at once, so that matching never meets one half
    // rewritten; sends no change message (its editor is the one writing).
    void setMidiData (const juce::MidiMessage& message) { midiData = message; }

private:
    juce::MidiMessage midiData;

    JUCE_DECLARE_NON_COPYABLE (MidiControl)
};
