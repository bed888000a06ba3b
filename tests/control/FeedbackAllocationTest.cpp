#include "MidiDeskRig.h"
#include "control/mackie/MackieMCU.h"
#include "engine/RealtimeThread.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

// A surface's display messages are System Exclusive, longer than what a MIDI
// message holds without the heap. Queued for one output device, they cross
// the audio thread in that device's blocks without an allocation there, and
// reach the port whole and in order.
TEST (RealtimeFeedback, SurfaceDisplayMessagesCrossTheAudioThreadWithoutAllocating)
{
    MidiDeskRig rig;
    auto* surface = dynamic_cast<MackieMCU*> (rig.manager().addMackieMcu());
    ASSERT_NE (surface, nullptr);
    surface->stopTimer();
    rig.ports->reserveSent ("Desk Lights", 1000);

    surface->setOutputDevice (rig.outputId (0));
    auto* fader = surface->getStripControl (MackieMCU::faders, 0);
    auto* encoder = surface->getStripControl (MackieMCU::encoders, 0);

    for (int i = 0; i < 20; ++i)
    {
        surface->showControlValueText (fader, "-" + juce::String (i) + " dB");
        surface->sendFeedback (encoder, (float) i / 20.0f);
    }

    const auto allocationsBefore = allocationCounter::getRealtimeAllocations();
    const auto freesBefore = allocationCounter::getRealtimeFrees();
    allocationCounter::setCounting (true);

    for (int i = 0; i < 4; ++i)
        rig.runBlock();

    allocationCounter::setCounting (false);

    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), allocationsBefore);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), freesBefore);

    // 4 wake-up messages, then 20 times a value text, the encoder's own
    // message and its ring.
    ASSERT_TRUE (runMessagesUntil ([&]
    {
        rig.runBlock();
        return rig.ports->getNumSent ("Desk Lights") == 64;
    })) << rig.ports->getNumSent ("Desk Lights");

    std::vector<std::string> texts;

    for (auto& bytes : rig.sentTo ("Desk Lights"))
        if (bytes.size() == 15)
            texts.emplace_back (bytes.begin() + 7, bytes.end() - 1);

    ASSERT_EQ (texts.size(), 20u);

    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ (texts[i], juce::String ("-" + juce::String (i) + "dB").paddedRight (' ', 7).toStdString());

    rig.manager().removeController (surface);
}
