#pragma once

#include "cues/CueAction.h"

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

    void setMidiMessage (const juce::MidiMessage&);
    juce::MidiMessage* getMidiMessage() noexcept { return &message; }

    // Hexadecimal digits in pairs, anything else skipped; fewer than three
    // bytes leave the message as it was.
    void setMessageFromHex (const juce::String& text);
    juce::String getMessageAsHex() const;

    // Takes ownership. An index inside the array replaces, any other appends.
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
