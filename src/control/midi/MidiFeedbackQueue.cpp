/*
 * Keeps waiting feedback in one vector, ordered by when each target was last set. The text from
 * targetOf decides which entry add replaces, and flush offers entries from the front and erases
 * those taken.
 */
#include "control/midi/MidiFeedbackQueue.h"

#include <algorithm>

juce::String MidiFeedbackQueue::targetOf (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return {};

    const auto status = data[0];

    if (status >= 0xf0)
    {
        juce::String target ("s" + juce::String (size) + ":");

        for (int i = 0; i < juce::jmin (7, size); ++i)
            target << juce::String::toHexString ((int) data[i]) << ".";

        return target;
    }

    // The value byte stays out of the key: B0 07 40 gives "176:0:7", so any later value for
    // controller 7 on that channel replaces it.
    const auto kind = status & 0xf0;
    const auto channel = status & 0x0f;

    // A note's light is the same whether it is set by a note-on or a note-off.
    if (kind == 0x80 || kind == 0x90)
        return "n" + juce::String (channel) + ":" + juce::String (size > 1 ? (int) data[1] : 0);

    if (kind == 0xa0 || kind == 0xb0)
        return juce::String (kind) + ":" + juce::String (channel) + ":" + juce::String (size > 1 ? (int) data[1] : 0);

    return juce::String (kind) + ":" + juce::String (channel);
}

void MidiFeedbackQueue::add (const juce::MidiMessage& message)
{
    auto target = targetOf (message);
    waiting.erase (std::remove_if (waiting.begin(), waiting.end(), [&] (const Waiting& w) { return w.target == target; }),
                   waiting.end());
    waiting.push_back ({ std::move (target), message });
}

void MidiFeedbackQueue::flush (const std::function<bool (const juce::MidiMessage&)>& send)
{
    size_t sent = 0;

    // Stops at the first refusal, so nothing overtakes it: with five waiting and the third
    // refused, two are erased and three stay in order.
    while (sent < waiting.size() && send (waiting[sent].message))
        ++sent;

    waiting.erase (waiting.begin(), waiting.begin() + (std::ptrdiff_t) sent);
}
