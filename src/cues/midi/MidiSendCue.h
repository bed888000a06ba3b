#pragma once

#include "cues/CueAction.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Sends one MIDI message, optionally followed by extra messages, to a MIDI
// output device when it runs. The messages go into the device node's
// auxiliary MIDI queue and leave at the start of its next audio block.
//
// Formats: 0 one short message; 1 raw bytes typed as hexadecimal (system
// exclusive and others); 2 a patch change: bank select coarse (the message),
// bank select fine and a program change (extra messages 0 and 1).
//
// Threads: message thread (the action runs there through the cue's proxy).
class MidiSendCue : public CueAction
{
public:
    static constexpr int typeIdValue = 23;

    enum Format
    {
        standardMessage = 0,
        rawData = 1,
        patchChange = 2
    };

    MidiSendCue();
    ~MidiSendCue() override;

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    // Any format but the patch change drops the extra messages.
    void setMessageFormat (int format);
    int getMessageFormat() const noexcept { return messageFormat; }

    // Copies the message into the cue's own; sends the change message.
    void setMidiMessage (const juce::MidiMessage&);
    // The cue's main message, which lives as long as the cue.
    juce::MidiMessage* getMidiMessage() noexcept { return &message; }

    // Hexadecimal digits (0-9, a-f, A-F) in pairs, a digit left over at the
    // end dropped; spaces, line breaks, commas, colons and dashes between them
    // are skipped. Any other character refuses the whole text (a letter O
    // typed for a zero must not become a status byte inside a system-exclusive
    // message), and so do fewer than three bytes: the message stays as it was
    // and the answer is false. The bytes go into the cue's own message, which
    // is never replaced, so an editor pointed at it stays valid. No change
    // message.
    bool setMessageFromHex (const juce::String& text);
    juce::String getMessageAsHex() const;

    // Takes ownership. An index inside the array replaces, one past its end
    // or further appends, a negative one drops (deletes) the message. No
    // change message.
    void setExtraMessage (juce::MidiMessage* extra, int index);
    void addExtraMessage (juce::MidiMessage* extra);
    juce::MidiMessage* getExtraMessage (int index) const noexcept { return extraMessages[index]; }
    int getNumExtraMessages() const noexcept { return extraMessages.size(); }

    void setOutputId (juce::int32 id);
    juce::int32 getOutputId() const noexcept { return outputId; }

private:
    int messageFormat = standardMessage;
    juce::MidiMessage message;
    juce::OwnedArray<juce::MidiMessage> extraMessages;
    juce::int32 outputId = 0; // device id of the target output; 0 for none
};
