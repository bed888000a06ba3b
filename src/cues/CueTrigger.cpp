/*
 * Ties a cue's outside triggers to the registry of the list that holds the cue, and stores and
 * matches what each one waits for. bindTo has to come before setActive or loadState: without a
 * live cue setActive returns early and the active flag stays as it was. Loading runs the base part
 * first, so a trigger may already be registered when its message or address is read.
 */
#include "cues/CueTrigger.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/midi/MidiMessageMatching.h"

#include <utility>

void CueTrigger::bindTo (Cue* owner)
{
    cue = owner;
    // The id is copied because the weak reference turns null once the cue is deleted, while
    // getCueId still answers.
    cueId = owner != nullptr ? owner->getUid() : 0;
}

void CueTrigger::saveState (juce::ValueTree tree) const
{
    tree.setProperty ("active", active, nullptr);
    tree.setProperty ("cueId", cueId, nullptr);
}

void CueTrigger::loadState (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    cueId = (int) tree["cueId"];
    setActive ((bool) tree.getProperty ("active", false));
}

void CueTrigger::setActive (bool shouldBeActive)
{
    auto* owner = cue.get();

    if (owner == nullptr)
        return;

    auto* list = owner->getParentCueList();

    if (shouldBeActive)
    {
        active = true;

        if (list != nullptr)
            list->addTrigger (this);
    }
    else
    {
        // The reverse of the order above: the flag is set before registration and cleared after
        // removal, so neither path leaves a registered trigger with its flag off.
        if (list != nullptr)
            list->removeTrigger (this);

        active = false;
    }
}

//==============================================================================
CueMidiTrigger::CueMidiTrigger()
    : CueTrigger (midiType), message (noMessage())
{
}

juce::MidiMessage CueMidiTrigger::noMessage()
{
    return juce::MidiMessage::createSysExMessage (nullptr, 0);
}

void CueMidiTrigger::saveState (juce::ValueTree tree) const
{
    CueTrigger::saveState (tree);
    tree.setProperty ("triggerMessage", juce::var (message.getRawData(), (size_t) message.getRawDataSize()), nullptr);
}

void CueMidiTrigger::loadState (juce::ValueTree tree)
{
    CueTrigger::loadState (tree);

    if (auto* block = tree["triggerMessage"].getBinaryData())
    {
        // A block of 0 or 1 byte counts as no message. A tree without the property never gets here
        // and keeps the current message.
        if (block->getSize() < 2)
            setMessage (noMessage());
        else
            setMessage (juce::MidiMessage (block->getData(), (int) block->getSize()));
    }
}

void CueMidiTrigger::setMessage (const juce::MidiMessage& newMessage)
{
    juce::MidiMessage exchanged (newMessage); // a long message allocates here, outside the lock
    auto* owner = getCue();
    auto* list = owner != nullptr ? owner->getParentCueList() : nullptr;

    if (list != nullptr)
    {
        const juce::ScopedLock hold (list->getManager().getLock());
        std::swap (message, exchanged); // moves pointers only: no allocation or free under the lock
    }
    else
    {
        std::swap (message, exchanged);
    }
} // the old message is freed here, where no tick can be reading it

bool CueMidiTrigger::matches (const juce::MidiMessage& incoming) const
{
    // This turns away every stored system-exclusive message, not just the empty one.
    return ! message.isSysEx() && midiMessagesMatch (message, incoming, false, true);
}

//==============================================================================
CueOscTrigger::CueOscTrigger()
    : CueTrigger (oscType)
{
}

void CueOscTrigger::saveState (juce::ValueTree tree) const
{
    CueTrigger::saveState (tree);
    tree.setProperty ("Address", addressText, nullptr);
}

void CueOscTrigger::loadState (juce::ValueTree tree)
{
    CueTrigger::loadState (tree);
    // A missing address reads as an empty text, so loading resets the trigger to "/" rather than
    // keeping the old address.
    setAddress (tree["Address"].toString());
}

juce::String CueOscTrigger::cleanAddressText (const juce::String& text)
{
    // For example, "cue/1/" loses its last slash and gains a first one: "/cue/1".
    auto cleaned = text.trimCharactersAtEnd ("/").removeCharacters ("*?{}[]");
    return cleaned.startsWithChar ('/') ? cleaned : "/" + cleaned;
}

void CueOscTrigger::setAddress (const juce::String& text)
{
    const auto cleaned = cleanAddressText (text);

    try
    {
        // The pattern is built first because it may throw; addressText is then untouched and still
        // belongs to the old pattern.
        address = juce::OSCAddressPattern (cleaned);
        addressText = cleaned;
    }
    catch (const juce::OSCFormatError&)
    {
        // The previous address stays.
    }
}
