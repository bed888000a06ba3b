#pragma once

#include "cues/CueAction.h"

#include <juce_osc/juce_osc.h>

// Sends one OSC message when it runs, to the destination of its uid in the
// cue list manager's OSC cue sender. The user types the message as one line:
// the address, then the arguments separated by single spaces (see
// setCommandText).
//
// Threads: message thread (the action runs there through the cue's proxy).
class OSCsendCue : public CueAction
{
public:
    static constexpr int typeIdValue = 34;

    OSCsendCue();
    ~OSCsendCue() override;

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    void beginAction (DataModule*) override;
    void updateDefaultName() override;

    // Tokens at single spaces, quotes keeping a stretch together. A token
    // of only ",.0123456789" is a number: a float when it holds "," or ".",
    // else an int; anything else is a string without its outer quotes. An
    // empty text, or an address OSC refuses, changes nothing.
    void setCommandText (const juce::String& text);
    juce::String getCommandText() const;

    // Cleans the address (no trailing "/", no pattern characters, a leading
    // "/") and, when OSC accepts it, makes it the message with no arguments.
    bool setAddress (const juce::String& address);

    void setDestinationUid (juce::int32 uid) noexcept { destinationUid = uid; }
    juce::int32 getDestinationUid() const noexcept { return destinationUid; }

    const juce::OSCMessage& getMessage() const noexcept { return message; }

private:
    juce::OSCMessage message { juce::OSCAddressPattern ("/") };
    juce::int32 destinationUid = 0;
};
