/*
 * Decides whether a MIDI message matches a list of rules, and hands that list from the editing
 * thread to the processing step. A rule turns the message into one number through valueForType and
 * tests it in matchesValue. Edits work on `rules` and then call publish, which swaps in a fresh
 * copy and deletes the old one. The processing step reads the copy through a ReadScope, whose flag
 * holds publish back while a block is using it.
 */
#include "processors/midi/MidiFilter.h"

#include <juce_core/juce_core.h>

namespace
{
// The value a rule tests for each type, or -1 when the message is not of it.
int valueForType (int messageType, const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 1)
        return -1;

    const auto status = data[0];
    const auto kind = status & 0xf0;
    const int first = numBytes > 1 ? data[1] : 0;
    const int second = numBytes > 2 ? data[2] : 0;

    switch (messageType)
    {
        // A note-on with velocity 0 counts as a note-off, as MIDI defines it: 90 3C 00 gives -1
        // for type 0 but 60 for types 1 and 2.
        case 0: return kind == 0x90 && second > 0 ? first : -1;
        case 1: return kind == 0x80 || (kind == 0x90 && second == 0) ? first : -1;
        case 2: return kind == 0x80 || kind == 0x90 ? first : -1;
        case 3: return kind == 0xb0 ? first : -1;
        // Programs are tested counting from 1: program byte 0 gives 1 and 127 gives 128.
        case 4: return kind == 0xc0 ? first + 1 : -1;
        case 5: return kind == 0xe0 ? first : -1;
        case 6: return kind == 0xa0 ? first : -1;
        default: return -1;
    }
}
} // namespace

bool MidiFilterRule::matches (const juce::MidiMessage& message) const noexcept
{
    return matches (message.getRawData(), message.getRawDataSize());
}

bool MidiFilterRule::matches (const juce::uint8* data, int numBytes) const noexcept
{
    // Active sensing is a lone status byte without a value, so filterMode and the numbers play no
    // part.
    if (messageType == 7)
        return numBytes >= 1 && data[0] == 0xfe;

    // The -1 has to be caught here, because filterMode 2 accepts every value and would otherwise
    // match messages of other types.
    const auto value = valueForType (messageType, data, numBytes);
    return value >= 0 && matchesValue (value);
}

bool MidiFilterRule::matchesValue (int value) const noexcept
{
    switch (filterMode)
    {
        case 0: return value == msgNumber;
        case 1: return value >= rangeStart && value <= rangeEnd;
        case 2: return true;
        default: return false;
    }
}

juce::String MidiFilterRule::getTypeText (int type)
{
    static const char* const texts[] = { "Note On", "Note Off", "Note On & Off", "Controller",
                                         "Program Change", "Pitch Wheel", "After Touch", "Active Sense" };
    return juce::isPositiveAndBelow (type, 8) ? juce::String (texts[type]) : juce::String();
}

juce::String MidiFilterRule::getDescription() const
{
    const auto type = getTypeText (messageType);

    switch (filterMode)
    {
        case 0: return type + " Number " + juce::String (msgNumber);
        case 1: return type + " Message between " + juce::String (rangeStart) + " and " + juce::String (rangeEnd);
        case 2: return "All " + type + " messages";
        default: return type;
    }
}

// Starts with an empty published list, so a ReadScope opened before the first edit has a list to
// walk, not null.
MidiFilter::MidiFilter (juce::ChangeBroadcaster& o)
    : owner (o), published (new std::vector<MidiFilterRule>())
{
}

MidiFilter::~MidiFilter()
{
    delete published.load();
}

void MidiFilter::setEnabled (bool shouldBeEnabled, bool notify)
{
    enabled.store (shouldBeEnabled);

    if (notify)
        owner.sendChangeMessage();
}

const MidiFilterRule* MidiFilter::getRule (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) rules.size()) ? &rules[(size_t) index] : nullptr;
}

void MidiFilter::addRule (const MidiFilterRule& rule, bool notify)
{
    rules.push_back (rule);
    publish();

    if (notify)
        owner.sendChangeMessage();
}

void MidiFilter::setRule (int index, const MidiFilterRule& rule, bool notify)
{
    if (! juce::isPositiveAndBelow (index, (int) rules.size()))
        return;

    rules[(size_t) index] = rule;
    publish();

    if (notify)
        owner.sendChangeMessage();
}

void MidiFilter::removeRule (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) rules.size()))
        return;

    rules.erase (rules.begin() + index);
    publish();
    owner.sendChangeMessage();
}

void MidiFilter::clear()
{
    rules.clear();
    publish();
}

bool MidiFilter::matchesAny (const juce::MidiMessage& message) const noexcept
{
    // Walks the editable list, not the published copy, so it belongs to the thread that makes the
    // edits.
    for (auto& rule : rules)
        if (rule.matches (message))
            return true;

    return false;
}

void MidiFilter::copyFrom (const MidiFilter& other, bool notify)
{
    enabled.store (other.isEnabled());
    rules = other.rules;
    publish();

    if (notify)
        owner.sendChangeMessage();
}

void MidiFilter::publish()
{
    auto* old = published.exchange (new std::vector<MidiFilterRule> (rules));

    // A block that loaded the old copy is still inside its ReadScope; it
    // leaves within one block. Once the flag reads false, every later block
    // sees the new copy (both sides use sequentially consistent order).
    while (readerInside.load())
        juce::Thread::yield();

    delete old;
}

// Raising the flag has to come before loading the pointer. The other way round, publish could swap
// and delete the list between the two steps. There is one flag, so scopes on one filter must not
// overlap: the first to end would clear it for both.
MidiFilter::ReadScope::ReadScope (MidiFilter& f) noexcept : filter (f)
{
    filter.readerInside.store (true);
    rules = filter.published.load();
}

MidiFilter::ReadScope::~ReadScope() noexcept
{
    filter.readerInside.store (false);
}

bool MidiFilter::ReadScope::matchesAny (const juce::uint8* data, int numBytes) const noexcept
{
    for (auto& rule : *rules)
        if (rule.matches (data, numBytes))
            return true;

    return false;
}
