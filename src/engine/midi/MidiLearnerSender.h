#pragma once

#include "engine/midi/MidiListener.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

class MidiLearnerObject;

// Hands the next suitable incoming MIDI message to the one learner that waits
// for it. The MIDI handler's sender hears the MIDI inputs (as a MidiListener,
// on the MIDI input thread); a processor's sender is fed each block's MIDI
// on the audio thread.
//
// Threads: the message thread arms and disarms (setLearner, clearLearner).
// The receiving thread asks the learner whether it accepts a message and, if
// it does, copies the bytes into `taken` (storage sized up front) and stops
// listening; it never locks, allocates or waits. The message thread then
// finds the message (a short timer runs while a learner is armed), gives it
// to the learner and sends the change message that makes the learner act.
// A refused message changes nothing: the learner keeps waiting. Disarming
// waits until no receiving call is inside, so a learner is never asked about
// a message after it has been disarmed or destroyed.
class MidiLearnerSender : public juce::ChangeBroadcaster,
                          public MidiListener,
                          private juce::Timer
{
public:
    // The longest message that can be learned: enough for any channel
    // message and for MIDI Show Control and other short system-exclusive
    // messages.
    static constexpr int maxLearnedBytes = 512;

    MidiLearnerSender();
    ~MidiLearnerSender() override;

    // Message thread. Replaces any learner that waits; the replaced one stops
    // hearing this sender. The learner becomes a change listener of the
    // sender; other change listeners (the MIDI handler) stay registered.
    void setLearner (MidiLearnerObject*, int tag);

    // Message thread. Disarms the sender; with a learner given, only when that
    // learner is the one waiting (a learner that stops never disarms another).
    void clearLearner (MidiLearnerObject* onlyThisOne = nullptr);

    bool isLearning() const noexcept { return learning.load(); }
    MidiLearnerObject* getLearner() const noexcept { return armedLearner; }

    // MidiListener, MIDI input thread.
    void midiMessageReceived (MidiInputDevice* source, const juce::MidiMessage&) override;

    // Audio or worker thread: offers the block's messages in order, skipping
    // active sensing, reset, timing clock, time-code quarter frames, song
    // position and time-code full frames; the first one the learner accepts
    // is taken and the rest of the block ignored. A message longer than 8
    // bytes cannot be shown to the learner here without allocating: it is
    // taken as it is and shown on the message thread, and if the learner
    // refuses it there, the learner waits for the next block.
    void handleMidiBuffer (const juce::MidiBuffer&) noexcept;

private:
    // Whether a message is of a kind that handleMidiBuffer never offers.
    static bool isSkippedWhileLearning (const juce::uint8* data, int numBytes) noexcept;

    enum HandOver
    {
        empty,
        writing,
        full
    };

    struct ReceivingScope;

    // Receiving thread: offers bytes, with the message when the caller has one.
    void offer (const juce::uint8* data, int numBytes, const juce::MidiMessage* message) noexcept;
    void disarm();
    void timerCallback() override;

    std::atomic<bool> learning { false };
    std::atomic<MidiLearnerObject*> learner { nullptr };
    std::atomic<int> receiving { 0 };

    std::atomic<int> handOver { empty };
    std::array<juce::uint8, maxLearnedBytes> taken {};
    int takenSize = 0; // written by the receiving thread before handOver becomes full
    std::atomic<int> tooLongSize { 0 };

    // Message thread.
    MidiLearnerObject* armedLearner = nullptr;
    int tag = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearnerSender)
    JUCE_DECLARE_NON_COPYABLE (MidiLearnerSender)
};
