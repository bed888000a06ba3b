#pragma once

#include "processors/KsProcessorBase.h"
#include "engine/midi/MidiLearnerObject.h"

#include <atomic>

// The note range a processor accepts. Its limits can be learned from played
// notes: tag 1 learns the lower note, tag 2 the upper note.
//
// Threads: setters and learning on the message thread; the processing step
// reads the atomics. acceptsMessage answers from the message alone.
class KsProcessorBase::MidiKeyZone : public MidiLearnerObject
{
public:
    explicit MidiKeyZone (juce::ChangeBroadcaster& owner);
    ~MidiKeyZone() override;

    void midiLearned (const juce::MidiMessage&, int tag) override;
    bool acceptsMessage (const juce::MidiMessage&) override;

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    void setEnabled (bool shouldBeEnabled, bool notify);
    int getLowerNote() const noexcept { return lowerNote.load (std::memory_order_relaxed); }
    int getUpperNote() const noexcept { return upperNote.load (std::memory_order_relaxed); }

    // Each keeps lowerNote <= upperNote by moving the other limit.
    void setLowerNote (int note, bool notify);
    void setUpperNote (int note, bool notify);
    void reset();
    void copyFrom (const MidiKeyZone& other, bool notify);

    // Learns through the owner's learn sender unless another is given.
    void startLearning (int tag, juce::Button* button, MidiLearnerSender* sender);

    void setLearnSender (MidiLearnerSender* ownersSender) noexcept { learnSender = ownersSender; }

private:
    juce::ChangeBroadcaster& owner;
    MidiLearnerSender* learnSender = nullptr;
    std::atomic<bool> enabled { false };
    std::atomic<int> lowerNote { 0 };
    std::atomic<int> upperNote { 127 };
};
