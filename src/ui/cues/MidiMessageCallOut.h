#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_basics/juce_audio_basics.h>

class MidiMessageEditor;

// A message editor opened in a call-out box on a copy of a trigger's message
// that this object keeps: the trigger is matched against incoming MIDI while
// the box is open, so its owner hands the copy over whole at each edit (the
// listener hears one change message per edit). Closing, or this object going,
// lets the editor go of the copy before the box closes. Message thread.
class MidiMessageCallOut
{
public:
    MidiMessageCallOut() = default;
    ~MidiMessageCallOut() { close(); }

    // Closes any editor open, then opens one on a copy of the message,
    // pointing at the screen area.
    void open (const juce::MidiMessage&, juce::Rectangle<int> screenArea, juce::ChangeListener*);
    void close();

    // The edited copy.
    const juce::MidiMessage& getMessage() const noexcept { return message; }

    // The open editor and its box, or null.
    MidiMessageEditor* getEditor() const;
    juce::CallOutBox* getBox() const;

private:
    juce::MidiMessage message;
    juce::ChangeListener* listener = nullptr;
    juce::Component::SafePointer<MidiMessageEditor> editor;
    juce::Component::SafePointer<juce::CallOutBox> box;

    JUCE_DECLARE_NON_COPYABLE (MidiMessageCallOut)
};
