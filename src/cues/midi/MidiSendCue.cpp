/*
 * Holds a main MIDI message and an owned list of extra ones, and pushes them in that order to one
 * output node when the cue runs. The main message is a member that is only ever assigned into, so
 * pointers handed to an editor survive each change, while extra messages can be deleted by a
 * format change, a replacement or a load. `tick` finds the node by its id in the router's node
 * list. Saving writes each message as a block of raw bytes, and loading checks the length of a
 * block before building a message from it.
 */
#include "cues/midi/MidiSendCue.h"
#include "storage/ObjectIds.h"
#include "engine/AudioCore.h"
#include "engine/mididevices/AuxMidiInput.h"
#include "engine/midi/MidiMessageAssign.h"
#include "engine/graph/Router.h"
#include "project/DataModule.h"

#include <vector>

namespace
{
// An empty system-exclusive message: what a new cue holds and what a stored
// message too short to be one becomes.
juce::MidiMessage emptySysex()
{
    const juce::uint8 bytes[] { 0xf0, 0xf7 };
    return juce::MidiMessage (bytes, 2);
}

// Both uses in `loadState` first make sure that the block holds at least two bytes.
juce::MidiMessage fromBlock (const juce::MemoryBlock& block)
{
    return juce::MidiMessage (block.getData(), (int) block.getSize());
}

juce::MemoryBlock toBlock (const juce::MidiMessage& message)
{
    return juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize());
}
} // namespace

MidiSendCue::MidiSendCue()
    : CueAction (typeIdValue),
      message (emptySysex())
{
    updateDefaultName();
}

MidiSendCue::~MidiSendCue() = default;

void MidiSendCue::updateDefaultName()
{
    setDefaultName ("Send Midi Data");
}

// Pointers obtained from `getExtraMessage` are dead after a change to another format than the
// patch change, because clearing the array deletes its messages.
void MidiSendCue::setMessageFormat (int format)
{
    messageFormat = format;

    if (format != patchChange)
        extraMessages.clear();

    sendChangeMessage();
}

void MidiSendCue::setMidiMessage (const juce::MidiMessage& newMessage)
{
    assignMidiMessage (message, newMessage);
    sendChangeMessage();
}

bool MidiSendCue::setMessageFromHex (const juce::String& text)
{
    std::vector<juce::uint8> bytes;
    // The first digit of a pair waits here and -1 means none is waiting. For "F0" the F sets it to
    // 15, then the 0 gives (15 << 4) | 0 = 240 and resets it.
    int high = -1;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Separators leave a waiting digit alone, so "9 0" still makes the single byte 0x90.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ':' || c == '-')
            continue;

        const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

        if (digit < 0)
            return false;

        if (high < 0)
        {
            high = digit;
        }
        else
        {
            bytes.push_back ((juce::uint8) ((high << 4) | digit));
            high = -1;
        }
    }

    // Only complete pairs count: "90 3C 4" has two bytes and is refused. The cue's message has not
    // been touched up to here.
    if (bytes.size() < 3)
        return false;

    assignMidiMessage (message, juce::MidiMessage (bytes.data(), (int) bytes.size()));
    return true;
}

juce::String MidiSendCue::getMessageAsHex() const
{
    // The group size of 1 puts a space between the bytes, as in "90 3c 7f", a form that
    // `setMessageFromHex` reads back when there are at least three.
    return juce::String::toHexString (message.getRawData(), message.getRawDataSize(), 1);
}

void MidiSendCue::setExtraMessage (juce::MidiMessage* extra, int index)
{
    if (index < 0)
    {
        // A message the array already owns must not be deleted here, or the array would keep a
        // dangling pointer.
        if (! extraMessages.contains (extra))
            delete extra;
    }
    else if (index < extraMessages.size())
    {
        // The old message is deleted only when it is a different object, so setting the same
        // pointer again keeps it alive.
        extraMessages.set (index, extra, extraMessages[index] != extra);
    }
    else
    {
        extraMessages.add (extra);
    }
}

void MidiSendCue::addExtraMessage (juce::MidiMessage* extra)
{
    extraMessages.add (extra);
}

void MidiSendCue::setOutputId (juce::int32 id)
{
    outputId = id;
    sendChangeMessage();
}

bool MidiSendCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule);

    if (outputId == 0 || dataModule == nullptr || dataModule->getAudioCore() == nullptr)
        return true;

    auto* router = dataModule->getAudioCore()->getRouter();

    if (router == nullptr)
        return true;

    for (auto* node : router->getNodes())
    {
        if (node->nodeId != (std::uint32_t) outputId)
            continue;

        if (auto* output = dynamic_cast<AuxMidiInput*> (node->processor.get()))
        {
            output->pushAuxMidi (&message);

            for (auto* extra : extraMessages)
                output->pushAuxMidi (extra);
        }

        // Ends the search at the matching node even when its processor cannot take the messages.
        break;
    }

    return true;
}

Cue* MidiSendCue::clone() const { return cloneAs<MidiSendCue>(); }

void MidiSendCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    tree.setProperty ("MessageFormat", messageFormat, nullptr);
    tree.setProperty ("outputId", objectIds::toStored (outputId), nullptr);
    tree.setProperty ("MidiData", toBlock (message), nullptr);

    juce::ValueTree extras ("ExtraMessages");

    // The number in the key keeps the order of the messages: `loadState` asks for Extra0, Extra1
    // and so on.
    for (int i = 0; i < extraMessages.size(); ++i)
        extras.setProperty ("Extra" + juce::String (i), toBlock (*extraMessages[i]), nullptr);

    tree.appendChild (extras, nullptr);
}

void MidiSendCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);
    messageFormat = (int) tree.getProperty ("MessageFormat", 0);
    outputId = objectIds::fromStored (tree.getProperty ("outputId", 0), 0);

    // Copied in, not moved: the framework's move assignment would drop the
    // storage of a long message the cue already holds without freeing it.
    if (auto* block = tree.getProperty ("MidiData").getBinaryData())
        assignMidiMessage (message, block->getSize() < 2 ? emptySysex() : fromBlock (*block));

    extraMessages.clear();
    const auto extras = tree.getChildWithName ("ExtraMessages");

    // Blocks shorter than two bytes are left out and the later messages move down: if Extra0 is
    // too short, Extra1 becomes index 0.
    for (int i = 0; i < extras.getNumProperties(); ++i)
        if (auto* block = extras.getProperty ("Extra" + juce::String (i)).getBinaryData())
            if (block->getSize() >= 2)
                extraMessages.add (new juce::MidiMessage (fromBlock (*block)));
}
