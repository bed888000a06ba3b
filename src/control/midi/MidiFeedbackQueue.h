#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// Feedback on its way to a MIDI controller, one message per thing it sets
// on the hardware: a fader, a button light, an encoder ring, a display cell.
// A newer message for the same thing replaces the waiting one (and goes
// last, so that overlapping display writes keep their order), so a burst
// such as a map switch sends each control's value once. What its output
// cannot take now waits for the next flush instead of being lost.
//
// Message thread only.
class MidiFeedbackQueue
{
public:
    void add (const juce::MidiMessage& message);

    // Hands the messages over, oldest first, while `send` takes them; the
    // rest waits.
    void flush (const std::function<bool (const juce::MidiMessage&)>& send);

    bool isEmpty() const noexcept { return waiting.empty(); }
    int size() const noexcept { return (int) waiting.size(); }
    void clear() { waiting.clear(); }

    // What a message sets: channel messages by kind, channel and (for notes,
    // controllers and aftertouch) number, system-exclusive ones by their first
    // seven bytes and their length (a display cell by its position).
    static juce::String targetOf (const juce::MidiMessage& message);

private:
    struct Waiting
    {
        juce::String target;
        juce::MidiMessage message;
    };

    std::vector<Waiting> waiting;
};
