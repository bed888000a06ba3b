/*
 * Holds a processor's MIDI settings and runs each block of MIDI events through them.
 * processMidiEvents feeds the learn sender first, then gathers the events that pass the channel
 * list, mute, filter and key zone into `passing`, transposed or moved to another channel where
 * asked, and puts them back into the block's buffer. Queued note releases are added after that,
 * and keyboardState records the result, which tells later blocks which notes sound. Setters hand
 * their values over through atomics, the channel mask and the filter's published rules.
 */
#include "processors/midi/MidiProperties.h"

#include "engine/nodeplayer/Node.h"
#include "storage/StoredValues.h"

MidiModifiers::MidiModifiers (juce::ChangeBroadcaster& o, std::atomic<bool>& panic)
    : owner (o), panicRequested (panic)
{
}

// Shared end of the setters, called after the new value is stored, so whoever acts on
// panicRequested or the change message finds that value. The flag is raised here but not cleared.
void MidiModifiers::changed (bool panic, bool notify)
{
    if (panic)
        panicRequested.store (true);

    if (notify)
        owner.sendChangeMessage();
}

void MidiModifiers::setEnabled (bool shouldBeEnabled, bool panic, bool notify)
{
    enabled.store (shouldBeEnabled);
    changed (panic, notify);
}

void MidiModifiers::setTranspose (int semitones, bool panic, bool notify)
{
    transpose.store (semitones);
    changed (panic, notify);
}

void MidiModifiers::setChannelChange (int channel, bool panic, bool notify)
{
    channelChange.store (channel);
    changed (panic, notify);
}

void MidiModifiers::copyFrom (const MidiModifiers& other, bool notify)
{
    channelChange.store (other.getChannelChange());
    transpose.store (other.getTranspose());
    enabled.store (other.isEnabled());

    if (notify)
        owner.sendChangeMessage();
}

//==============================================================================
namespace
{
// Sits above the 16 channel bits and says that a channel list exists. It tells an empty list,
// which lets everything through, from a list that holds no channel from 1 to 16, which lets
// nothing through.
constexpr juce::uint32 channelListBit = 1u << 16;
// What a MidiBuffer stores beside each event's bytes: its sample position and its length. A 3-byte
// message therefore takes 4 + 2 + 3 = 9 bytes.
constexpr int eventOverhead = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

// MIDI mute lets through only what ends sound: note-offs and the release of
// sustain and sostenuto.
bool passesMidiMute (const juce::uint8* data, int numBytes) noexcept
{
    const auto kind = data[0] & 0xf0;
    // Missing bytes become -1, so a cut-off note-on is not taken for velocity 0, nor a cut-off
    // controller for a pedal release.
    const int first = numBytes > 1 ? data[1] : -1;
    const int second = numBytes > 2 ? data[2] : -1;

    if (data[0] >= 0xf0)
        return false;

    // Controllers 64 and 66 are sustain and sostenuto, where values below 64 mean the pedal is up:
    // B0 40 00 passes, B0 40 7F does not.
    return kind == 0x80
        || (kind == 0x90 && second == 0)
        || (kind == 0xb0 && (first == 64 || first == 66) && second >= 0 && second < 64);
}
} // namespace

KsProcessorBase::MidiProperties::MidiProperties (bool reserveForProcessing)
    : modifiers (std::make_unique<MidiModifiers> (*this, panicRequested)),
      keyZone (std::make_unique<MidiKeyZone> (*this)),
      filter (std::make_unique<MidiFilter> (*this)),
      learnSender (std::make_unique<MidiLearnerSender>())
{
    keyZone->setLearnSender (learnSender.get());

    if (reserveForProcessing)
    {
        // The size is kept as a number because processMidiEvents counts against it before each
        // event it gathers, to stay within this storage.
        passingCapacity = nodeplayer::getMidiReserveBytes();
        passing.ensureSize ((size_t) passingCapacity);
    }
}

bool KsProcessorBase::MidiProperties::addReleasesOfHeldNotes (juce::MidiBuffer& buffer) noexcept
{
    // The note-offs are built from the keyboard state's notes rather than
    // queued inside it: its own queue would have to be grown note by note
    // beforehand to stay free of allocation here. They go in at the block's
    // start, so a note started later in the block keeps sounding, and only
    // as far as the block's reserved storage goes: the notes that find no
    // room stay held and are released in the next block.
    bool someWait = false;

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
        {
            if (! keyboardState.isNoteOn (channel, note))
                continue;

            const juce::uint8 noteOff[] { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, 0 };
            // The add stands left of the ||, so it runs for each held note even after an earlier
            // one found no room.
            someWait = ! nodeplayer::addEventWithoutAllocating (buffer, noteOff, 3, 0) || someWait;
        }

    return someWait;
}

KsProcessorBase::MidiProperties::~MidiProperties()
{
    // The key zone may be armed on the learn sender: it disarms before the
    // sender goes.
    keyZone.reset();
}

void KsProcessorBase::MidiProperties::releaseAllNotes() noexcept
{
    // Only leaves a request: the note-offs are written by the next processMidiEvents, which has a
    // buffer to put them in.
    releasesQueued = true;
}

void KsProcessorBase::MidiProperties::processMidiEvents (juce::MidiBuffer& buffer) noexcept
{
    // Learning comes before any filtering, so a key can be learned even if the present settings
    // would drop it.
    learnSender->handleMidiBuffer (buffer);

    const bool modifiersOn = modifiers->isEnabled();
    const int transpose = modifiersOn ? modifiers->getTranspose() : 0;
    const int newChannel = modifiersOn ? modifiers->getChannelChange() : 0;
    // Anything outside 1 to 16, such as 0, leaves the channels as they are.
    const bool changeChannel = newChannel >= 1 && newChannel <= 16;
    const auto mask = channelMask.load (std::memory_order_acquire);
    const bool channelsOn = (mask & channelListBit) != 0;
    const bool mute = midiMute.load (std::memory_order_relaxed);
    const bool filterOn = filter->isEnabled();
    const bool zoneOn = keyZone->isEnabled();
    const int lowerNote = keyZone->getLowerNote();
    const int upperNote = keyZone->getUpperNote();

    if (channelsOn || mute || filterOn || zoneOn || transpose != 0 || changeChannel)
    {
        // The scope lasts until the gathered events are back in the buffer; an edit of the rules
        // waits in publish for that long.
        const MidiFilter::ReadScope rules (*filter);
        passing.clear();
        int bytesUsed = 0;

        for (const auto metadata : buffer)
        {
            const juce::uint8* data = metadata.data;
            const int numBytes = metadata.numBytes;

            if (numBytes < 1)
                continue;

            const auto status = data[0];
            const bool isChannelMessage = status < 0xf0;
            const bool isNote = status >= 0x80 && status <= 0x9f && numBytes >= 2;

            // System messages carry no channel, so any channel list shuts them out. For the rest
            // the low four bits pick the mask bit: status 0x99 is channel 10 and tests bit 9.
            if (channelsOn && (! isChannelMessage || (mask & (1u << (status & 0x0f))) == 0))
                continue;

            if (mute && ! passesMidiMute (data, numBytes))
                continue;

            // The filter and the key zone judge the note as it was played; transpose and channel
            // change come later.
            if (filterOn && rules.matchesAny (data, numBytes))
                continue;

            if (zoneOn && isNote && (data[1] < lowerNote || data[1] > upperNote))
            {
                // Outside the zone only the release of a note that sounds may
                // pass: it was played inside the zone, or before the zone moved.
                const int sounding = data[1] + transpose;

                if (sounding < 0 || sounding > 127 || ! keyboardState.isNoteOnForChannels (0xffff, sounding))
                    continue;
            }

            juce::uint8 changed[3];

            // Channel messages have at most three bytes, so `changed` can hold them; longer ones
            // such as SysEx go through unaltered.
            if (numBytes <= 3 && ((transpose != 0 && isNote) || (changeChannel && isChannelMessage)))
            {
                std::copy (data, data + numBytes, changed);

                if (transpose != 0 && isNote)
                {
                    // A note moved off the keyboard is dropped, not wrapped onto
                    // another note; its note-off goes the same way.
                    const int note = data[1] + transpose;

                    if (note < 0 || note > 127)
                        continue;

                    changed[1] = (juce::uint8) note;
                }

                // Keeps the message kind and swaps the channel: 0x93 with newChannel 10 becomes
                // 0x99.
                if (changeChannel && isChannelMessage)
                    changed[0] = (juce::uint8) ((status & 0xf0) | (newChannel - 1));

                data = changed;
            }

            // Gathering beyond the reserved storage would allocate here.
            if (bytesUsed + numBytes + eventOverhead > passingCapacity)
                continue;

            bytesUsed += numBytes + eventOverhead;
            passing.addEvent (data, numBytes, metadata.samplePosition);
        }

        // The block's storage held at least as much before: no reallocation.
        buffer.clear();
        buffer.addEvents (passing, 0, -1, 0);
    }

    // The releases join after the checks above, so mute, channel list, filter and key zone cannot
    // hold them back, and before keyboardState is updated, so the notes they end are no longer
    // held in the next block.
    const bool releasesWait = releasesQueued && addReleasesOfHeldNotes (buffer);

    // A MidiBuffer is ordered by position, so the first event met is the earliest. Events at 32
    // and 100 give a span of 100 - 32 + 1 = 69 samples.
    int first = 0, last = 0;
    bool any = false;

    for (const auto metadata : buffer)
    {
        if (! any)
            first = metadata.samplePosition;

        last = metadata.samplePosition;
        any = true;
    }

    // The span includes the last event, so a note-on at the block's last
    // position is recorded too and a later panic can release it.
    keyboardState.processNextMidiBuffer (buffer, first, juce::jmax (1, last - first + 1), true);
    // Stays set while some held notes found no room, so the next block goes on releasing.
    releasesQueued = releasesWait;
}

juce::uint32 KsProcessorBase::MidiProperties::maskOf (const juce::Array<int>& channels) noexcept
{
    // Channels 1 and 10 give bits 0, 9 and 16, which is 0x10201. Entries outside 1 to 16 add no
    // channel bit but still count as a list.
    juce::uint32 mask = channels.isEmpty() ? 0 : channelListBit;

    for (auto channel : channels)
        if (channel >= 1 && channel <= 16)
            mask |= 1u << (channel - 1);

    return mask;
}

void KsProcessorBase::MidiProperties::publishChannels() noexcept
{
    // The processing step reads the mask and not the array, so a change to midiChannels needs this
    // call before it takes effect there.
    channelMask.store (maskOf (midiChannels), std::memory_order_release);
}

void KsProcessorBase::MidiProperties::selectMidiChannel (int channel, bool exclusive, bool notify)
{
    // 99 stands for all channels and is not added here: it empties the list. With exclusive the
    // given channel replaces the list, otherwise it joins it.
    if (exclusive || channel == 99)
        midiChannels.clear();

    if (channel != 99)
        midiChannels.addIfNotAlreadyThere (channel);

    publishChannels();

    if (notify)
        sendChangeMessage();
}

bool KsProcessorBase::MidiProperties::isMidiChannelSelected (int channel) const
{
    return channel == 99 ? midiChannels.isEmpty() : midiChannels.contains (channel);
}

bool KsProcessorBase::MidiProperties::setMidiChannels (const juce::Array<int>& channels)
{
    // Compared before the new mask is published, or the answer would always be false. Order and
    // duplicates do not count as a change: 1, 2 equals 2, 1.
    const auto changed = maskOf (channels) != channelMask.load (std::memory_order_relaxed);
    midiChannels = channels;
    publishChannels();
    return changed;
}

void KsProcessorBase::MidiProperties::clearMidiChannels()
{
    midiChannels.clear();
    publishChannels();
}

juce::String KsProcessorBase::MidiProperties::getMidiChannelsText() const
{
    if (midiChannels.isEmpty())
        return "All";

    if (midiChannels.size() == 1)
        return juce::String (midiChannels.getFirst());

    if (midiChannels.size() > 4)
        return "Multiple";

    juce::String text;

    for (auto channel : midiChannels)
        text << channel << " ";

    return text;
}

void KsProcessorBase::MidiProperties::setMidiThru (bool shouldBeThru, bool notify)
{
    // Only a real change from on to off asks for a release. The flag goes up before midiThru
    // drops, so code that sees thru off finds the request already made.
    if (midiThru.load() && ! shouldBeThru)
        thruReleasePending.store (true);

    midiThru.store (shouldBeThru);

    if (notify)
        sendChangeMessage();
}

void KsProcessorBase::MidiProperties::copyFrom (const MidiProperties& other, bool channels, bool withModifiers,
                                                bool withFilter, bool withKeyZone, bool withMidiMute, bool withMidiThru)
{
    // The parts are copied without their own messages, and one message at the end covers them all.
    // It goes out even if no part was chosen.
    if (channels)
        setMidiChannels (other.midiChannels);

    if (withMidiMute)
        midiMute.store (other.isMidiMuted());

    if (withMidiThru)
        midiThru.store (other.isMidiThru());

    if (withModifiers)
        modifiers->copyFrom (*other.modifiers, false);

    if (withFilter)
        filter->copyFrom (*other.filter, false);

    if (withKeyZone)
        keyZone->copyFrom (*other.keyZone, false);

    sendChangeMessage();
}

void KsProcessorBase::MidiProperties::copyAllFrom (const MidiProperties& other, bool notify)
{
    setMidiChannels (other.midiChannels);
    midiMute.store (other.isMidiMuted());
    midiThru.store (other.isMidiThru());
    modifiers->copyFrom (*other.modifiers, false);
    filter->copyFrom (*other.filter, false);
    keyZone->copyFrom (*other.keyZone, false);

    if (notify)
        sendChangeMessage();
}

void KsProcessorBase::MidiProperties::writeToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty ("midiMute", isMidiMuted(), nullptr);
    tree.setProperty ("midiThru", isMidiThru(), nullptr);

    juce::ValueTree channels ("midiChannels");

    // Channels become properties index0, index1 and so on, and readFromValueTree counts them up
    // the same way.
    for (int i = 0; i < midiChannels.size(); ++i)
        channels.setProperty ("index" + juce::String (i), midiChannels[i], nullptr);

    tree.appendChild (channels, nullptr);

    juce::ValueTree mods ("modifiers");
    mods.setProperty ("modifiersEnabled", modifiers->isEnabled(), nullptr);
    mods.setProperty ("transpose", modifiers->getTranspose(), nullptr);
    mods.setProperty ("channelChange", modifiers->getChannelChange(), nullptr);
    tree.appendChild (mods, nullptr);

    juce::ValueTree zone ("keyzone");
    zone.setProperty ("keyZoneEnabled", keyZone->isEnabled(), nullptr);
    zone.setProperty ("upperNote", keyZone->getUpperNote(), nullptr);
    zone.setProperty ("lowerNote", keyZone->getLowerNote(), nullptr);
    tree.appendChild (zone, nullptr);

    juce::ValueTree filterTree ("filter");
    filterTree.setProperty ("filterEnabled", filter->isEnabled(), nullptr);

    for (int i = 0; i < filter->getNumRules(); ++i)
    {
        const auto* rule = filter->getRule (i);
        juce::ValueTree entry ("filterEntry");
        entry.setProperty ("messageType", rule->messageType, nullptr);
        entry.setProperty ("filterMode", rule->filterMode, nullptr);
        entry.setProperty ("rangeStart", rule->rangeStart, nullptr);
        entry.setProperty ("rangeEnd", rule->rangeEnd, nullptr);
        entry.setProperty ("msgNumber", rule->msgNumber, nullptr);
        filterTree.appendChild (entry, nullptr);
    }

    tree.appendChild (filterTree, nullptr);
}

void KsProcessorBase::MidiProperties::readFromValueTree (const juce::ValueTree& tree)
{
    // Mute and thru fall back to off when the tree lacks them, whereas a missing child leaves that
    // group of settings as it is. This method sends no change message.
    midiMute.store ((bool) tree.getProperty ("midiMute", false));
    midiThru.store ((bool) tree.getProperty ("midiThru", false));

    const auto channels = tree.getChildWithName ("midiChannels");

    if (channels.isValid())
    {
        midiChannels.clear();

        for (int i = 0; i < channels.getNumProperties(); ++i)
            midiChannels.addIfNotAlreadyThere (storedValues::readInt (channels, "index" + juce::String (i), 0));

        publishChannels();
    }

    const auto mods = tree.getChildWithName ("modifiers");

    if (mods.isValid())
    {
        modifiers->setEnabled ((bool) mods.getProperty ("modifiersEnabled", false), false, false);
        modifiers->setTranspose (storedValues::readInt (mods, "transpose", 0), false, false);
        modifiers->setChannelChange (storedValues::readInt (mods, "channelChange", 0), false, false);
    }

    const auto zone = tree.getChildWithName ("keyzone");

    if (zone.isValid())
    {
        keyZone->setEnabled ((bool) zone.getProperty ("keyZoneEnabled", false), false);
        // The setters keep the limits in order whatever was stored: lower 80 with upper 40 first
        // sets the lower note to 80, then pulls it down, giving 40 to 40.
        keyZone->setLowerNote (storedValues::readInt (zone, "lowerNote", 0), false);
        keyZone->setUpperNote (storedValues::readInt (zone, "upperNote", 127), false);
    }

    const auto filterTree = tree.getChildWithName ("filter");

    if (filterTree.isValid())
    {
        filter->setEnabled ((bool) filterTree.getProperty ("filterEnabled", false), false);
        // addRule appends, so the old rules have to go first or loading would add to them.
        filter->clear();

        for (const auto entry : filterTree)
        {
            if (! entry.hasType ("filterEntry"))
                continue;

            MidiFilterRule rule;
            rule.messageType = entry.getProperty ("messageType", 0);
            rule.filterMode = entry.getProperty ("filterMode", 0);
            rule.rangeStart = entry.getProperty ("rangeStart", 0);
            rule.rangeEnd = entry.getProperty ("rangeEnd", 0);
            rule.msgNumber = entry.getProperty ("msgNumber", 0);
            filter->addRule (rule, false);
        }
    }
}
