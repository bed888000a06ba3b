#include "engine/midi/MidiLearnerSender.h"
#include "engine/midi/MidiLearnerObject.h"
#include "storage/AppSettings.h"

#include <cstring>
#include <thread>

namespace
{
    constexpr int handOverPollMs = 10;

    // What a juce::MidiMessage holds without heap storage.
    constexpr int longestInlineMessage = 8;
}

struct MidiLearnerSender::ReceivingScope
{
    explicit ReceivingScope (std::atomic<int>& c) noexcept : count (c) { count.fetch_add (1); }
    ~ReceivingScope() { count.fetch_sub (1); }
    std::atomic<int>& count;
};

MidiLearnerSender::MidiLearnerSender() = default;

MidiLearnerSender::~MidiLearnerSender()
{
    stopTimer();
    disarm();
    masterReference.clear();
}

void MidiLearnerSender::disarm()
{
    learning.store (false);
    learner.store (nullptr);

    // A receiving call that found the learner before it was cleared finishes
    // before the learner may be replaced or destroyed.
    while (receiving.load() != 0)
        std::this_thread::yield();

    handOver.store (empty);
}

void MidiLearnerSender::setLearner (MidiLearnerObject* newLearner, int newTag)
{
    disarm();

    if (armedLearner != nullptr)
        removeChangeListener (armedLearner);

    armedLearner = newLearner;
    tag = newTag;

    if (newLearner == nullptr)
    {
        stopTimer();
        return;
    }

    addChangeListener (newLearner);
    learner.store (newLearner);
    learning.store (true);
    startTimer (handOverPollMs);
}

void MidiLearnerSender::clearLearner (MidiLearnerObject* onlyThisOne)
{
    if (onlyThisOne != nullptr && onlyThisOne != armedLearner)
        return;

    disarm();
    stopTimer();

    if (armedLearner != nullptr)
        removeChangeListener (armedLearner);

    armedLearner = nullptr;
}

bool MidiLearnerSender::isSkippedWhileLearning (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes <= 0)
        return true;

    switch (data[0])
    {
        case 0xfe: // active sensing
        case 0xff: // reset
        case 0xf8: // timing clock
        case 0xf1: // time-code quarter frame
        case 0xf2: // song position pointer
            return true;
        default:
            break;
    }

    // Time-code full frame: F0 7F <device> 01 01 hh mm ss ff F7.
    return numBytes > 9 && data[0] == 0xf0 && data[1] == 0x7f && data[3] == 0x01 && data[4] == 0x01;
}

void MidiLearnerSender::offer (const juce::uint8* data, int numBytes, const juce::MidiMessage* message) noexcept
{
    auto* waiting = learner.load();

    if (! learning.load() || waiting == nullptr)
        return;

    // The learner is asked on this thread when the message is at hand, or can
    // be built without heap storage; a long message is asked about on the
    // message thread instead, before it is handed over.
    if (message != nullptr)
    {
        if (! waiting->acceptsMessage (*message))
            return;
    }
    else if (numBytes <= longestInlineMessage)
    {
        if (! waiting->acceptsMessage (juce::MidiMessage (data, numBytes)))
            return;
    }

    if (numBytes > maxLearnedBytes)
    {
        tooLongSize.store (numBytes);
        return;
    }

    int expected = empty;

    if (! handOver.compare_exchange_strong (expected, writing))
        return; // another thread took a message a moment ago

    std::memcpy (taken.data(), data, (size_t) numBytes);
    takenSize = numBytes;
    learning.store (false);
    handOver.store (full);
}

void MidiLearnerSender::midiMessageReceived (MidiInputDevice*, const juce::MidiMessage& message)
{
    const ReceivingScope scope (receiving);
    offer (message.getRawData(), message.getRawDataSize(), &message);
}

void MidiLearnerSender::handleMidiBuffer (const juce::MidiBuffer& buffer) noexcept
{
    // Every processor passes every block through here, nearly always with no
    // MIDI and nothing armed: that costs no shared counter traffic. A learn
    // armed just after this look starts with the next block.
    if (buffer.isEmpty() || ! learning.load())
        return;

    const ReceivingScope scope (receiving);

    for (const auto metadata : buffer)
    {
        if (! learning.load())
            return;

        if (! isSkippedWhileLearning (metadata.data, metadata.numBytes))
            offer (metadata.data, metadata.numBytes, nullptr);
    }
}

void MidiLearnerSender::timerCallback()
{
    if (const auto size = tooLongSize.exchange (0))
        writeToDebugLog ("MIDI learn: a message of " + juce::String (size) + " bytes is too long to learn (at most "
                         + juce::String (maxLearnedBytes) + ")");

    if (handOver.load() != full)
        return;

    const juce::MidiMessage message (taken.data(), takenSize);
    auto* waiting = armedLearner;

    if (waiting == nullptr || ! waiting->offerMessage (message, tag))
    {
        // Refused on a second look (a long message the receiving thread could
        // not ask about): keep waiting.
        handOver.store (empty);
        learning.store (waiting != nullptr);
        return;
    }

    // Learning ends with this message; the learner acts on the change message.
    learner.store (nullptr);
    handOver.store (empty);
    armedLearner = nullptr;
    stopTimer();
    sendChangeMessage();
}
