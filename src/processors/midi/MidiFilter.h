#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

// One rule of a processor's MIDI filter: a message type and a test of the
// message's value. A message that matches a rule is dropped.
class MidiFilterRule
{
public:
    // messageType: 0 "Note On", 1 "Note Off", 2 "Note On & Off", 3
    // "Controller", 4 "Program Change", 5 "Pitch Wheel", 6 "After Touch",
    // 7 "Active Sense". filterMode: 0 value equals msgNumber, 1 value in
    // rangeStart..rangeEnd, 2 any value; other types and modes never match.
    juce::int32 messageType = 0;
    juce::int32 filterMode = 0;
    juce::int32 rangeStart = 0;
    juce::int32 rangeEnd = 127;
    juce::int32 msgNumber = 0;

    bool matches (const juce::MidiMessage& message) const noexcept;
    bool matches (const juce::uint8* data, int numBytes) const noexcept;
    bool matchesValue (int value) const noexcept;
    juce::String getDescription() const;

    static juce::String getTypeText (int messageType);
};

// The ordered filter rules of a processor's MIDI properties.
//
// Threads. The message thread owns `rules` and edits them; after each edit it
// publishes an immutable copy through an atomic pointer, which the processing
// step reads inside a ReadScope. The message thread frees a replaced copy
// once no ReadScope can still hold it (it waits for the one block that may be
// reading, never the other way round).
class MidiFilter
{
public:
    explicit MidiFilter (juce::ChangeBroadcaster& owner);
    ~MidiFilter();

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    void setEnabled (bool shouldBeEnabled, bool notify);

    int getNumRules() const noexcept { return (int) rules.size(); }
    // Null outside the list. The pointer is good until the next edit, which
    // may move the list: editors keep the index, never the pointer.
    const MidiFilterRule* getRule (int index) const noexcept;

    // Every edit publishes the rules to the processing step; with notify the
    // owner sends its change message (readers of a stored tree go without).
    void addRule (const MidiFilterRule& rule, bool notify);
    void setRule (int index, const MidiFilterRule& rule, bool notify); // nothing outside the list
    void removeRule (int index);                                       // change message when removed
    void clear();
    bool matchesAny (const juce::MidiMessage& message) const noexcept;
    void copyFrom (const MidiFilter& other, bool notify);

    // Processing step: the published rules for one block.
    class ReadScope
    {
    public:
        explicit ReadScope (MidiFilter&) noexcept;
        ~ReadScope() noexcept;
        bool matchesAny (const juce::uint8* data, int numBytes) const noexcept;

    private:
        MidiFilter& filter;
        const std::vector<MidiFilterRule>* rules;
        JUCE_DECLARE_NON_COPYABLE (ReadScope)
    };

private:
    void publish();

    juce::ChangeBroadcaster& owner;
    std::atomic<bool> enabled { false };
    std::vector<MidiFilterRule> rules; // message thread

    std::atomic<const std::vector<MidiFilterRule>*> published; // message thread writes
    std::atomic<bool> readerInside { false };                  // processing step writes

    JUCE_DECLARE_NON_COPYABLE (MidiFilter)
};
