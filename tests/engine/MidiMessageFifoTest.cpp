#include "engine/mididevices/AuxMidiInput.h"
#include "engine/midi/MidiBlockCollector.h"
#include "engine/midi/MidiMessageFifo.h"
#include "engine/RealtimeThread.h"
#include "engine/nodeplayer/Node.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// A three-byte message that carries a number up to 2^18 - 1: the low 4 bits of
// the status byte and the two data bytes.
juce::MidiMessage numbered (int n)
{
    return juce::MidiMessage (0xb0 | ((n >> 14) & 0x0f), (n >> 7) & 0x7f, n & 0x7f);
}

int numberOf (const juce::MidiMessage& m)
{
    const auto* d = m.getRawData();
    return ((d[0] & 0x0f) << 14) | (d[1] << 7) | d[2];
}

juce::MidiMessage sysexOfSize (int totalBytes, juce::uint8 fill = 0x11)
{
    std::vector<juce::uint8> bytes ((size_t) totalBytes, fill);
    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return juce::MidiMessage (bytes.data(), totalBytes);
}

std::vector<juce::MidiMessage> eventsOf (const juce::MidiBuffer& buffer, std::vector<int>* positions = nullptr)
{
    std::vector<juce::MidiMessage> result;

    for (const auto metadata : buffer)
    {
        result.push_back (metadata.getMessage());

        if (positions != nullptr)
            positions->push_back (metadata.samplePosition);
    }

    return result;
}
} // namespace

TEST (MidiMessageFifo, Holds1023MessagesAndDropsTheNextPush)
{
    MidiMessageFifo fifo;

    for (int i = 0; i < 1023; ++i)
        ASSERT_TRUE (fifo.push (numbered (i))) << i;

    EXPECT_EQ (fifo.getNumReady(), 1023);
    EXPECT_FALSE (fifo.push (numbered (5000)));
    EXPECT_EQ (fifo.getNumReady(), 1023);

    juce::MidiMessage out;
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_EQ (numberOf (out), 0);
    EXPECT_TRUE (fifo.push (numbered (1023)));

    for (int i = 1; i <= 1023; ++i)
    {
        ASSERT_TRUE (fifo.pop (out));
        EXPECT_EQ (numberOf (out), i);
    }

    // Empty: nothing popped, `out` untouched.
    EXPECT_FALSE (fifo.pop (out));
    EXPECT_EQ (numberOf (out), 1023);
}

TEST (MidiMessageFifo, KeepsOrderAcrossTheWrap)
{
    MidiMessageFifo fifo;
    juce::MidiMessage out;
    int next = 0, expected = 0;

    // One at a time, then in bursts of uneven length, so that both the write
    // and the read index cross slot 1023 many times at different phases.
    for (int i = 0; i < 5000; ++i)
    {
        ASSERT_TRUE (fifo.push (numbered (next++)));
        ASSERT_TRUE (fifo.pop (out));
        ASSERT_EQ (numberOf (out), expected++);
    }

    for (int burst : { 700, 1023, 1, 999, 512, 1023 })
    {
        for (int i = 0; i < burst; ++i)
            ASSERT_TRUE (fifo.push (numbered (next++)));

        while (fifo.getNumReady() > 0)
        {
            ASSERT_TRUE (fifo.pop (out));
            ASSERT_EQ (numberOf (out), expected++);
        }
    }
}

// Every MIDI input that feeds one listener writes from its own thread: no
// message may be lost, duplicated or reordered within its writer.
TEST (MidiMessageFifo, SeveralWritersOneReaderLoseNothing)
{
    MidiMessageFifo fifo;
    constexpr int numWriters = 4, perWriter = 20000;
    std::vector<std::thread> writers;

    for (int w = 0; w < numWriters; ++w)
        writers.emplace_back ([&fifo, w]
        {
            for (int i = 0; i < perWriter; ++i)
                while (! fifo.push (numbered (w * perWriter + i)))
                    std::this_thread::yield();
        });

    std::vector<int> lastSeen (numWriters, -1);
    int received = 0;
    bool inOrder = true;
    std::atomic<int> writersDone { 0 };

    std::thread joiner ([&]
    {
        for (auto& t : writers)
            t.join();

        writersDone.store (numWriters);
    });

    // Reads until every writer has finished and the queue is empty, so a lost
    // message shows as a short count rather than a reader waiting forever.
    for (;;)
    {
        const bool finished = writersDone.load() == numWriters;

        const bool took = fifo.popInPlace ([&] (const juce::MidiMessage& m)
        {
            const auto n = numberOf (m);
            const auto writer = juce::jlimit (0, numWriters - 1, n / perWriter);
            inOrder = inOrder && n % perWriter == lastSeen[(size_t) writer] + 1;
            lastSeen[(size_t) writer] = n % perWriter;
            ++received;
            return true;
        });

        if (finished && ! took)
            break;
    }

    joiner.join();

    EXPECT_EQ (received, numWriters * perWriter);
    EXPECT_TRUE (inOrder);
    EXPECT_EQ (fifo.getNumReady(), 0);

    for (int w = 0; w < numWriters; ++w)
        EXPECT_EQ (lastSeen[(size_t) w], perWriter - 1);
}

TEST (MidiMessageFifo, InPlaceReaderCanLeaveTheMessageWaiting)
{
    MidiMessageFifo fifo;
    fifo.push (numbered (1));
    fifo.push (numbered (2));

    EXPECT_FALSE (fifo.popInPlace ([] (const juce::MidiMessage&) { return false; }));
    EXPECT_EQ (fifo.getNumReady(), 2);

    juce::MidiMessage out;
    fifo.pop (out);
    EXPECT_EQ (numberOf (out), 1);
}

TEST (AuxMidiInput, WaitingMessagesGoToSampleZeroInPushOrder)
{
    AuxMidiInput aux;
    const juce::MidiMessage pushed[] = { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                                         juce::MidiMessage::controllerEvent (2, 7, 99),
                                         juce::MidiMessage::noteOff (1, 60) };

    for (auto& m : pushed)
        EXPECT_TRUE (aux.pushAuxMidi (&m));

    EXPECT_FALSE (aux.pushAuxMidi (nullptr));

    juce::MidiBuffer block;
    block.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
    aux.moveAuxMidiInto (block);

    std::vector<int> positions;
    const auto events = eventsOf (block, &positions);
    ASSERT_EQ (events.size(), 3u);

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (positions[i], 0);
        EXPECT_TRUE (events[i].getDescription() == pushed[i].getDescription()) << i;
    }

    EXPECT_EQ (aux.getAuxMidiFifo().getNumReady(), 0);
}

TEST (AuxMidiInput, WhatDoesNotFitWaitsForTheNextBlock)
{
    AuxMidiInput aux;
    const auto big = sysexOfSize (nodeplayer::getMidiReserveBytes() * 3 / 8); // two fit a block

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (aux.pushAuxMidi (&big));

    // Longer than any block's MIDI can hold: refused instead of blocking the
    // queue for good.
    const auto tooBig = sysexOfSize (AuxMidiInput::getMaxBlockMessageBytes() + 1);
    EXPECT_FALSE (aux.pushAuxMidi (&tooBig));

    juce::MidiBuffer block;
    block.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
    aux.moveAuxMidiInto (block);
    EXPECT_EQ (block.getNumEvents(), 2);
    EXPECT_EQ (aux.getAuxMidiFifo().getNumReady(), 1);

    block.clear();
    aux.moveAuxMidiInto (block);
    EXPECT_EQ (block.getNumEvents(), 1);
    EXPECT_EQ (aux.getAuxMidiFifo().getNumReady(), 0);
}

TEST (MidiBlockCollector, GivesArrivalOrderWithinTheBlockAndDropsWhatCameBeforeAReset)
{
    MidiBlockCollector collector;
    collector.reset (48000.0);

    collector.addMessageToQueue (numbered (1));
    collector.reset (48000.0); // e.g. a new sample rate: older messages are stale
    juce::Thread::sleep (2);

    for (int i = 2; i <= 6; ++i)
        collector.addMessageToQueue (numbered (i));

    juce::MidiBuffer block;
    block.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
    collector.removeNextBlockOfMessages (block, 256);

    std::vector<int> positions;
    const auto events = eventsOf (block, &positions);
    ASSERT_EQ (events.size(), 5u);

    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (numberOf (events[i]), (int) i + 2);
        EXPECT_GE (positions[i], 0);
        EXPECT_LT (positions[i], 256);

        if (i > 0)
        {
            EXPECT_GE (positions[i], positions[i - 1]);
        }
    }

    block.clear();
    collector.removeNextBlockOfMessages (block, 256);
    EXPECT_TRUE (block.isEmpty());
}

// The audio side of the queues never touches the heap, also for long
// system-exclusive messages, which a copy would allocate for.
TEST (MidiMessageFifo, AudioSideReadsLongMessagesWithoutAllocating)
{
    AuxMidiInput aux;
    MidiBlockCollector collector;
    const auto longSysex = sysexOfSize (300);

    for (int i = 0; i < 10; ++i)
    {
        aux.pushAuxMidi (&longSysex);
        collector.addMessageToQueue (longSysex);
    }

    juce::MidiBuffer block;
    block.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());

    allocationCounter::setCounting (true);

    std::thread audio ([&]
    {
        realtime::markCurrentThreadRealtime();
        aux.moveAuxMidiInto (block);
        collector.removeNextBlockOfMessages (block, 256);

        // Before the thread's own bookkeeping is released on this thread.
        allocationCounter::setCounting (false);
    });

    audio.join();

    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), 0u);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), 0u);
    EXPECT_EQ (block.getNumEvents(), 20);
}
