#pragma once

#include "cues/Cue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_osc/juce_osc.h>

// What fires a cue from outside: a MIDI message from its list's MIDI input,
// or an OSC address reaching its list's OSC receiver. An active trigger is
// registered with the cue list that holds its cue; the list's tick (MIDI) and
// OSC listener walk that registry.
//
// Threads: message thread. Registration takes the cue engine lock.
class CueTrigger
{
public:
    enum Type
    {
        midiType = 0,
        oscType = 1
    };

    explicit CueTrigger (Type triggerType) : type (triggerType) {}
    virtual ~CueTrigger() = default;

    virtual void saveState (juce::ValueTree tree) const;
    virtual void loadState (juce::ValueTree tree);

    // Switches the trigger on or off, and registers it with the cue's list or
    // takes it out. A cue outside any list stays unregistered although active.
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    Type getType() const noexcept { return type; }
    juce::int32 getCueId() const noexcept { return cueId; }
    Cue* getCue() const noexcept { return cue.get(); }

    // Called by the owning cue whenever it is made or loaded.
    void bindTo (Cue* owner);

private:
    juce::WeakReference<Cue> cue;
    juce::int32 cueId = 0;
    const Type type;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (CueTrigger)
};

//==============================================================================
class CueMidiTrigger : public CueTrigger
{
public:
    CueMidiTrigger();

    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree) override;

    // The learned message; F0 F7 (an empty system-exclusive message) stands
    // for none and never matches input. The tick reads it under the cue
    // engine lock, so it changes only through setMessage: the new message is
    // put in under that lock and the old one freed after it, never while the
    // tick may be matching against it.
    const juce::MidiMessage& getMessage() const noexcept { return message; }
    void setMessage (const juce::MidiMessage&);

    // Whether an incoming message fires this trigger: same channel, same
    // controller and value, same note and the same on/off sense, or the same
    // first two bytes of a short message. A trigger without a message fires
    // on nothing, not even on an empty system-exclusive message.
    bool matches (const juce::MidiMessage& incoming) const;

    static juce::MidiMessage noMessage();

private:
    juce::MidiMessage message;
};

//==============================================================================
class CueOscTrigger : public CueTrigger
{
public:
    CueOscTrigger();

    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree) override;

    // Drops trailing slashes and the pattern characters *?{}[] and makes the
    // text start with "/". A text the OSC pattern class still refuses leaves
    // the previous address.
    void setAddress (const juce::String& text);
    const juce::OSCAddressPattern& getAddressPattern() const noexcept { return address; }

    // The cleaning of setAddress alone, for every cue that takes a typed
    // address: an empty text becomes "/".
    static juce::String cleanAddressText (const juce::String& text);

    // The address as entered and stored: "/" for the root, which the pattern
    // class itself writes as an empty text.
    const juce::String& getAddressText() const noexcept { return addressText; }

private:
    juce::OSCAddressPattern address { "/" };
    juce::String addressText { "/" };
};
