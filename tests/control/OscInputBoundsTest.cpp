/*
 * Checks the two limits on OSC input: how costly an address pattern may be, and how much a flood
 * may pile up for the message thread. The pattern tests ask the bound directly, then send costly
 * patterns through a real port and by direct call. The flood test sends without handling messages,
 * measures memory, and only then pumps to see what arrives. Listeners record the moves that reach
 * a control, and the controller's input counts show what was refused or dropped.
 */
#include "ControllerRig.h"
#include "OscBytes.h"
#include "OscTools.h"
#include "control/osc/OSCcontroller.h"
#include "control/osc/OscHandOver.h"
#include "control/osc/OscPatternBound.h"

#include <gtest/gtest.h>

#include <juce_osc/juce_osc.h>

#include <chrono>
#include <cstring>
#include <iostream>

using namespace osctools;

namespace
{
std::string repeated (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

bool bounded (const std::string& pattern)
{
    return oscInput::isBoundedPattern (pattern.data(), pattern.size());
}

// Uses the steady clock, so a change of the system time cannot distort a figure.
double microsecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
}

// Costly patterns that match "/fader": before the bound they moved it.
const std::string costlyForFader[] = {
    "/" + repeated ("{,,,,,,,,,}", 3) + "fader",
    "/***fader",
    "/[" + repeated ("f", 300) + "]ader",
    "/[f-]" + repeated ("f", 300) + "]ader", // "-" before "]" keeps the set open
};
} // namespace

//==============================================================================
TEST (OscPatternBound, CostlyPatternsAreRefusedAndThoseClientsWritePass)
{
    const std::pair<std::string, bool> cases[] = {
        { "/mixer/fader1", true },
        { "/mixer/*/fader{1,2}", true },
        { "/strip[1-8]/{mute,solo,rec}", true },
        { "/a*b*c/*", true },
        { "/Command/*/Start*", true },
        { "/{fader,knob}{1,2,3}[!0]", true },
        { "/*" + repeated ("{,,,,,,,,,,,,,,,}", 1) + "x", true }, // the most one segment may branch
        { "/x/{a,b", true }, // an unclosed set matches nothing
        { "/x/[ab", true },
        { "/" + repeated ("{,,,,,,,,,}", 8) + "x", false }, // the 104-byte packet's address
        { "/" + repeated ("{,,,,,,,,,}", 3) + "x", false },
        { "/{a}{b}{c}{d}{e}", false }, // five brace sets
        { "/{a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q}", false }, // seventeen alternatives
        { "/***x", false },
        { "/" + repeated ("*", 1000) + "x", false },
        { "/Kestrum/GenericButtons/" + repeated ("*", 300) + "x", false },
        { "/Command/" + repeated ("*", 60) + "x", false },
        { "/**{,}x", false },
        { "/[" + repeated ("a", 300) + "]x", false },
        { "/a/b/" + repeated ("{,,,,,,,,,}", 3), false }, // any segment
    };

    double slowestCheck = 0.0, slowestMatch = 0.0;
    const juce::OSCAddress targets[] = { juce::OSCAddress ("/x"),
                                         juce::OSCAddress ("/" + juce::String::repeatedString ("a", 40)),
                                         juce::OSCAddress ("/Command/TransportAndTempo/StartStopTransport") };

    for (const auto& [pattern, expected] : cases)
    {
        EXPECT_EQ (bounded (pattern), expected) << pattern;

        slowestCheck = std::max (slowestCheck, microsecondsOf ([&] { bounded (pattern); }));

        // Only accepted patterns are matched, because a refused one could keep the test busy for a
        // very long time.
        if (expected)
            for (const auto& target : targets)
                slowestMatch = std::max (slowestMatch, microsecondsOf ([&] {
                                             juce::OSCAddressPattern (pattern).matches (target);
                                         }));
    }

    for (const auto& pattern : costlyForFader)
        EXPECT_FALSE (bounded (pattern)) << pattern;

    // Figures, not assertions: a loaded machine would make them flaky.
    std::cout << "slowest bound check " << slowestCheck << " us, slowest match of a bounded pattern " << slowestMatch
              << " us" << std::endl;
}

TEST (OscPatternBound, RefusedPatternsNeverReachAControlAndAreCounted)
{
    OSCcontroller controller (nullptr);
    const int port = connectToSomeFreePort (controller);
    ASSERT_NE (port, 0);

    auto& fader = *static_cast<OSCcontrol*> (controller.createControl (KsControl::fader));
    // Without the exponential curve the recorder sees the value as sent, so 0.25 can be compared
    // directly.
    fader.getTransform().setExpCurve (false);
    fader.setAddress ("/fader");
    FeedbackRecorder recorder;
    fader.addListener (&recorder);

    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port));

    for (const auto& pattern : costlyForFader)
        ASSERT_TRUE (sender.send (juce::OSCMessage (juce::OSCAddressPattern (pattern), 0.9f))) << pattern;

    // Sent last as a marker: once this move arrives, the costly messages sent before it on the
    // same socket have had their turn.
    ASSERT_TRUE (sender.send (juce::OSCMessage (juce::OSCAddressPattern ("/fader"), 0.25f)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.inputs.empty(); }));
    // Pumps a little longer, so that a late move from a costly pattern would still be recorded.
    pumpMessagesUntil ([] { return false; }, 50);

    // Comparing the whole list proves both that the plain message arrived and that no 0.9 from a
    // costly pattern did.
    EXPECT_EQ (recorder.inputs, std::vector<float> { 0.25f });
    EXPECT_EQ (controller.getInputCounts().refused, (std::uint64_t) std::size (costlyForFader));

    // Handed in by other means than the port, they are refused as well.
    recorder.inputs.clear();
    controller.oscMessageReceived (juce::OSCMessage (juce::OSCAddressPattern (costlyForFader[0]), 0.9f));
    EXPECT_TRUE (recorder.inputs.empty());

    fader.removeListener (&recorder);
}

//==============================================================================
namespace
{
// Linux only: the second field of statm is the resident size in pages. With 4096-byte pages, 5000
// pages give 20,480,000 bytes.
size_t residentBytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return (size_t) fields[1].getLargeIntValue() * (size_t) ::sysconf (_SC_PAGESIZE);
}
} // namespace

// The message thread is kept busy (this test sends without handling messages)
// while bundles pour in, then single moves of one fader: what the input hands
// over stays within its bound, the fader still ends where it was put last,
// and the program answers at once when the flood ends.
TEST (OscInputFlood, WhatAnInputHandsOverIsBoundedAndTheNewestValueWins)
{
    OSCcontroller controller (nullptr);
    const int port = connectToSomeFreePort (controller);
    ASSERT_NE (port, 0);

    auto addControl = [&] (const juce::String& address) -> OSCcontrol& {
        auto& control = *static_cast<OSCcontrol*> (controller.createControl (KsControl::fader));
        control.getTransform().setExpCurve (false);
        control.setAddress (address);
        return control;
    };

    auto& fader = addControl ("/fader");
    // The probe has an address of its own, so its move can be told apart from whatever is still
    // waiting for the fader.
    auto& probe = addControl ("/probe");
    FeedbackRecorder faderMoves, probeMoves;
    fader.addListener (&faderMoves);
    probe.addListener (&probeMoves);

    juce::DatagramSocket out;
    auto send = [&] (const std::string& packet) { out.write ("127.0.0.1", port, packet.data(), (int) packet.size()); };

    std::vector<std::string> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back (oscbytes::floatMessage ("/fader", 0.5f));
    // Each message takes 16 bytes (8 address, 4 type tag, 4 value) plus a 4-byte size, so a bundle
    // is 16 + 8 * 20 = 176 bytes. All 30,000 together carry 240,000 moves.
    const auto bundle = oscbytes::bundleOf (eight);

    // Lets messages left over from the setup run first, so that they do not count in the memory
    // baseline.
    pumpMessagesUntil ([] { return false; }, 20);
    const auto before = residentBytes();

    // 30 000 bundles in about a second, paced so that the input keeps up.
    constexpr int numBundles = 30000;
    for (int i = 0; i < numBundles; ++i)
    {
        send (bundle);

        // One pause after every 50 bundles makes 600 pauses, so this loop lasts at least about 0.6
        // seconds.
        if (i % 50 == 49)
            juce::Thread::sleep (1);
    }

    // The values climb from 0.001 to 1.0, so the last one differs from the flood's 0.5 and shows
    // whether the newest value survived.
    for (int i = 1; i <= 1000; ++i)
        send (oscbytes::floatMessage ("/fader", (float) i / 1000.0f));

    juce::Thread::sleep (300); // the input's thread and the receiver's catch up
    // Taken before any message is handled, so the backlog still counts. The casts to double let a
    // shrinking process give a negative figure instead of wrapping round.
    const auto grown = (double) residentBytes() - (double) before;

    const auto floodEnd = juce::Time::getMillisecondCounter();
    // The time to this answer includes working through what the flood left for the message thread.
    send (oscbytes::floatMessage ("/probe", 0.25f));
    const bool answered = pumpMessagesUntil ([&] { return ! probeMoves.inputs.empty(); }, 5000);
    const auto answerMs = juce::Time::getMillisecondCounter() - floodEnd;
    // The probe may arrive before the fader's last held value, so pumping goes on before the
    // fader's moves are judged.
    pumpMessagesUntil ([] { return false; }, 100);

    EXPECT_TRUE (answered);
    EXPECT_LT (answerMs, 1000u) << "the program answered " << answerMs << " ms after the flood";
    EXPECT_LT (grown, 8.0 * 1024 * 1024) << "memory grew by " << grown / 1048576.0 << " MB";

    // At most what may be on its way plus one held value per address.
    const auto bound = (size_t) oscInput::HandOver::maxPacketsInFlight * 8 + oscInput::HandOver::maxHeld;
    // The bound allows eight moves for each packet in flight, because each bundle holds eight
    // messages.
    EXPECT_LE (faderMoves.inputs.size(), bound);
    ASSERT_FALSE (faderMoves.inputs.empty());
    EXPECT_FLOAT_EQ (faderMoves.inputs.back(), 1.0f);
    // Proves that the flood really went past the limit; otherwise the bound above would not have
    // been put to the test.
    EXPECT_GT (controller.getInputCounts().dropped, 0u);
    std::cout << "flood: memory grew " << grown / 1048576.0 << " MB, answered after " << answerMs << " ms, "
              << controller.getInputCounts().dropped << " packets dropped" << std::endl;

    fader.removeListener (&faderMoves);
    probe.removeListener (&probeMoves);
}
