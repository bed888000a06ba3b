#pragma once

#include "engine/midi/MidiLearnerSender.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The base of everything that can learn a MIDI message: the key zone, the
// trigger editors, the MIDI send cue editor. It arms a learn button, waits on
// a sender for a message it accepts, and hands that message to midiLearned.
//
// Threads: everything runs on the message thread except acceptsMessage, which
// the sender calls on its receiving thread (MIDI input or audio); overrides
// answer from the message alone or from atomics, without locking or
// allocating. A subclass that overrides acceptsMessage calls stopLearning in
// its own destructor, so that no receiving thread asks it while it is half
// destroyed.
class MidiLearnerObject : public juce::ChangeListener
{
public:
    MidiLearnerObject();
    ~MidiLearnerObject() override;

    // The sender's change message: when a message was taken for this learn,
    // stop listening to the sender, restore the button, then midiLearned.
    // Subclasses that also hear other broadcasters pass the sender's change
    // messages on to this.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    virtual void midiLearned (const juce::MidiMessage&, int tag) = 0;

    // By default everything but active sensing, timing clock and time-code
    // quarter frames.
    virtual bool acceptsMessage (const juce::MidiMessage&);

    // Arms this learner on the sender (when given) and the button (when given):
    // the button is toggled on and reads "Listening.." until learning stops. A
    // button armed before is restored first. The caller then makes the sender
    // hear messages (MidiHandler::startMidiLearn for the MIDI inputs).
    void startLearning (MidiLearnerSender*, int tag, juce::Button*);

    // Disarms the sender if it still waits for this learner, and restores the
    // button.
    void stopLearning();

    // The sender's hand-over: takes the message for this learn when it is
    // accepted.
    bool offerMessage (const juce::MidiMessage&, int tag);

    const juce::MidiMessage& getLearnedMessage() const noexcept { return learnedMessage; }
    int getLearnedTag() const noexcept { return learnedTag; }

protected:
    juce::MidiMessage learnedMessage;
    int learnedTag = 0;

private:
    void restoreButton();

    juce::Component::SafePointer<juce::Button> learnButton;
    juce::String savedButtonText;
    juce::WeakReference<MidiLearnerSender> sender;

    // A message was taken for the current learn and midiLearned has not had
    // it yet; nothing else reaches midiLearned.
    bool messageWaiting = false;

    JUCE_DECLARE_NON_COPYABLE (MidiLearnerObject)
};
