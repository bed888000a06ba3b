#pragma once

#include "processors/KsProcessorBase.h"
#include "processors/midi/MidiFilter.h"
#include "processors/midi/MidiKeyZone.h"
#include "engine/midi/MidiLearnerSender.h"

#include <atomic>
#include <memory>

// Transpose and channel change of a processor's incoming MIDI.
// Setters on the message thread; the processing step reads the atomics.
class MidiModifiers
{
public:
    MidiModifiers (juce::ChangeBroadcaster& owner, std::atomic<bool>& ownersPanicRequest);

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    int getTranspose() const noexcept { return transpose.load (std::memory_order_relaxed); }
    int getChannelChange() const noexcept { return channelChange.load (std::memory_order_relaxed); }

    // With panic, the notes started under the old setting are released.
    void setEnabled (bool shouldBeEnabled, bool panic, bool notify);
    void setTranspose (int semitones, bool panic, bool notify);
    void setChannelChange (int channel, bool panic, bool notify); // 0 keeps the channel

    void copyFrom (const MidiModifiers& other, bool notify);

private:
    void changed (bool panic, bool notify);

    juce::ChangeBroadcaster& owner;
    std::atomic<bool>& panicRequested;
    std::atomic<bool> enabled { false };
    std::atomic<int> transpose { 0 };
    std::atomic<int> channelChange { 0 };
};

// Which MIDI reaches a processor and how it is changed on the way: accepted
// channels, MIDI mute, filter rules, key zone and modifiers. It keeps the
// notes that got through, so a panic releases exactly those.
//
// Threads. Setters, trees and copies run on the message thread; processMidi
// runs on the processing step. Flags and numbers are atomics. The channel
// list belongs to the message thread, which publishes it to the processing
// step as one atomic 16-channel mask; the filter publishes its rules the same
// way (see MidiFilter). processMidi neither locks (except the keyboard state's
// own short lock, which the framework takes) nor allocates.
class KsProcessorBase::MidiProperties : public juce::ChangeBroadcaster
{
public:
    // A processor's own properties reserve what the processing step gathers
    // into; a detached copy that never processes, as in a settings container,
    // goes without.
    explicit MidiProperties (bool reserveForProcessing = true);
    ~MidiProperties() override;

    // Processing step, once per block, after a pending panic was served.
    // Nearly every block of every processor has no MIDI: then nothing can
    // change, and the keyboard state's lock is left alone, unless a panic
    // waits for this block.
    void processMidi (juce::MidiBuffer& buffer) noexcept
    {
        if (! buffer.data.isEmpty() || releasesQueued)
            processMidiEvents (buffer);
    }

    // Channel 99 is the "All" entry: it clears the list and adds nothing.
    void selectMidiChannel (int channel, bool exclusive, bool notify);
    bool isMidiChannelSelected (int channel) const;
    juce::Array<int> getMidiChannels() const { return midiChannels; }
    // Returns whether the set of channels that pass changed: the order of the
    // list, repeats and channels outside 1..16 let through the same messages.
    bool setMidiChannels (const juce::Array<int>& channels);
    void clearMidiChannels();
    juce::String getMidiChannelsText() const;

    bool isMidiMuted() const noexcept { return midiMute.load (std::memory_order_relaxed); }
    void setMidiMute (bool shouldMute) noexcept { midiMute.store (shouldMute); }

    bool isMidiThru() const noexcept { return midiThru.load (std::memory_order_relaxed); }
    // Switching thru off releases the notes it let through, at the next block.
    void setMidiThru (bool shouldBeThru, bool notify = false);
    bool isThruReleasePending() const noexcept { return thruReleasePending.load(); }
    void clearThruReleasePending() noexcept { thruReleasePending.store (false); }

    void requestPanic() noexcept { panicRequested.store (true); }
    bool isPanicRequested() const noexcept { return panicRequested.load(); }
    void clearPanicRequest() noexcept { panicRequested.store (false); }

    // Processing step: every note held when the next block goes through
    // processMidi is released at that block's start, even in a block without
    // MIDI of its own.
    void releaseAllNotes() noexcept;

    MidiLearnerSender& getLearnSender() noexcept { return *learnSender; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    MidiModifiers& getModifiers() noexcept { return *modifiers; }
    MidiKeyZone& getKeyZone() noexcept { return *keyZone; }
    MidiFilter& getFilter() noexcept { return *filter; }

    void copyFrom (const MidiProperties& other, bool channels, bool modifiers, bool filter, bool keyZone, bool midiMute, bool midiThru);
    void copyAllFrom (const MidiProperties& other, bool notify);

    // Sets "midiMute" and "midiThru" and appends the children "midiChannels",
    // "modifiers", "keyzone" and "filter": write into a fresh tree.
    void writeToValueTree (juce::ValueTree& tree) const;
    void readFromValueTree (const juce::ValueTree& tree);

private:
    void processMidiEvents (juce::MidiBuffer& buffer) noexcept;
    void publishChannels() noexcept;
    static juce::uint32 maskOf (const juce::Array<int>& channels) noexcept;
    // Returns whether some held notes found no room and wait for the next block.
    bool addReleasesOfHeldNotes (juce::MidiBuffer& buffer) noexcept;

    // What every block reads, side by side so that a block without MIDI
    // touches one cache line of this object.
    std::atomic<bool> midiMute { false };
    std::atomic<bool> panicRequested { false };
    std::atomic<bool> thruReleasePending { false }; // message thread raises, the processing step serves
    bool releasesQueued = false;                    // processing step: a panic waits for the next processMidi
    std::atomic<bool> midiThru { false };

    // Bits 0..15: channels 1..16; bit 16: the list is not empty.
    std::atomic<juce::uint32> channelMask { 0 };

    juce::MidiKeyboardState keyboardState;
    juce::Array<int> midiChannels;                  // message thread
    std::unique_ptr<MidiModifiers> modifiers;
    std::unique_ptr<MidiKeyZone> keyZone;
    std::unique_ptr<MidiFilter> filter;
    std::unique_ptr<MidiLearnerSender> learnSender;

    // Processing step: where the block's passing messages are gathered,
    // reserved once so that gathering never allocates.
    juce::MidiBuffer passing;
    int passingCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE (MidiProperties)
};
