#include "TestPluginInstance.h"
#include "support/MessageLoop.h"

#include "processors/midi/MidiProperties.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct ContainerRig
{
    explicit ContainerRig (int numInputs = 2, int numOutputs = 2, juce::String manufacturer = "Kestrum Tests")
    {
        auto instance = std::make_unique<TestPluginInstance> (numInputs, numOutputs, manufacturer);
        plugin = instance.get();
        container = std::make_shared<PluginContainer> (std::move (instance), *data);
        container->prepareToPlay (48000.0, 64);
    }

    // One block of `value` on every channel; returns the first sample of channel 0.
    float process (float value = 0.5f, juce::MidiBuffer* midiIn = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, 64);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, 64);

        if (midiIn != nullptr)
            midi = *midiIn;
        else
            midi.clear();

        container->processBlock (buffer, midi);
        return buffer.getSample (0, 0);
    }

    DataModule::Ptr data { new DataModule (false) };
    TestPluginInstance* plugin = nullptr;
    std::shared_ptr<PluginContainer> container;
    juce::MidiBuffer midi;
};

// A plug-in with a thread of its own that keeps calling its listeners (a
// parameter gesture and value, a change of its display), as a plug-in built
// with JUCE does from the message thread it runs inside its module. The thread
// stops only when the plug-in is deleted, that is after its container is gone.
class ChattyPluginInstance : public TestPluginInstance
{
public:
    ChattyPluginInstance()
    {
        auto owned = std::make_unique<Level>();
        level = owned.get();
        addHostedParameter (std::move (owned));
    }

    ~ChattyPluginInstance() override
    {
        stop = true;

        if (chatter.joinable())
            chatter.join();
    }

    void startChatting()
    {
        chatter = std::thread ([this]
        {
            for (int i = 0; ! stop; ++i)
            {
                level->beginChangeGesture();
                level->setValueNotifyingHost ((float) (i % 10) / 10.0f);
                level->endChangeGesture();
                updateHostDisplay();

                // Relaxed, so that reading it gives the test no ordering with
                // the calls: a race stays visible to ThreadSanitizer.
                calls.fetch_add (1, std::memory_order_relaxed);
            }
        });
    }

    std::atomic<int> calls { 0 };

private:
    struct Level : juce::HostedAudioProcessorParameter
    {
        float getValue() const override { return value; }
        void setValue (float newValue) override { value = newValue; }
        float getDefaultValue() const override { return 0.5f; }
        juce::String getName (int) const override { return "Level"; }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
        juce::String getParameterID() const override { return "level"; }

        std::atomic<float> value { 0.5f };
    };

    Level* level = nullptr;
    std::atomic<bool> stop { false };
    std::thread chatter;
};
} // namespace

TEST (PluginContainer, DescriptionTextShortensLongManufacturerNames)
{
    struct Case
    {
        const char* manufacturer;
        const char* text;
    };

    const Case cases[] = {
        { "ABCDEFGHIJ", "Test Instance by ABCDEFGHIJ. Latency: 0.0ms" },
        { "ABCDEFGHIJK", "Test Instance by ABCDEFGHIJ.. Latency: 0.0ms" },
        { "Acme", "Test Instance by Acme. Latency: 0.0ms" },
    };

    for (const auto& test : cases)
    {
        ContainerRig rig (2, 2, test.manufacturer);
        EXPECT_EQ (rig.container->getDescriptionText(), test.text) << test.manufacturer;
    }

    // Without a sample rate there is no latency part.
    ContainerRig unprepared;
    unprepared.plugin->setRateAndBufferSizeDetails (0.0, 0);
    EXPECT_EQ (unprepared.container->getDescriptionText(), "Test Instance by Kestrum Te..");
}

TEST (PluginContainer, SamePluginTypeComparesFormatAndNameOnly)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };

    const Case cases[] = {
        { "VST3-Gain-1a2b-99", "vst3-GAIN-ffff-01", true },
        { "VST3-Gain-1a2b-99", "VST3-Delay-1a2b-99", false },
        { "VST3-Gain-1a2b-99", "LV2-Gain-1a2b-99", false },
        { "VST3", "VST3", false },
        { "VST3-Gain-1a2b-99", "VST3", false },
        { "VST3-My-Gain-1a2b-99", "VST3-My-Other-5-6", true }, // a "-" in the name splits it
        { "VST3-Reverb-ab-cd", "vst3-reverb-ef-gh", true },
        { "VST3-Reverb", "VST-Reverb", false },
        { "", "", false },
    };

    for (const auto& test : cases)
        EXPECT_EQ (isSamePluginType (test.a, test.b), test.same) << test.a << " / " << test.b;
}

TEST (PluginContainer, DoubleInputGainSquaresTheGainOnlyForNormalProcessing)
{
    ContainerRig rig;
    rig.container->setInputGain (2.0f);
    rig.container->getProcessingState().lastInputGain = 2.0f; // no ramp for this test
    rig.container->setDoubleInputGain (true);

    rig.process (0.1f);
    EXPECT_NEAR (rig.plugin->lastInputPeak.load(), 0.4f, 1e-6f);

    rig.container->setDoubleInputGain (false);
    rig.process (0.1f);
    EXPECT_NEAR (rig.plugin->lastInputPeak.load(), 0.2f, 1e-6f);

    // Bypassed (the fade over), the input gain is applied once and the plug-in
    // runs unheard, in its normal form, so that it stays filled with what
    // comes now.
    rig.container->setDoubleInputGain (true);
    rig.container->setBypassed (true);

    for (int i = 0; i < 2 * ProcessorFade::fadeLength / 64 + 4; ++i)
        rig.process (0.1f);

    const auto before = rig.plugin->blocksProcessed.load();
    rig.process (0.1f);
    EXPECT_EQ (rig.plugin->blocksProcessed.load(), before + 1);
    EXPECT_EQ (rig.plugin->bypassedBlocks.load(), 0);
    EXPECT_NEAR (rig.plugin->lastInputPeak.load(), 0.2f, 1e-6f);
}

TEST (PluginContainer, MidiThruReplacesThePluginsMidiAndReleasesNotesWhenSwitchedOff)
{
    ContainerRig rig;
    rig.plugin->emitNote = 72;
    auto& midiProperties = rig.container->getMidiProperties();
    midiProperties.setMidiThru (true);

    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90), 0);
    rig.process (0.0f, &input);

    ASSERT_EQ (rig.midi.getNumEvents(), 1);
    EXPECT_EQ ((*rig.midi.begin()).getMessage().getNoteNumber(), 60);

    // Switching thru off: one block without MIDI, then the held note is
    // released (and the plug-in's own MIDI comes back).
    midiProperties.setMidiThru (false);
    rig.process();
    EXPECT_EQ (rig.midi.getNumEvents(), 0);

    const auto seenBefore = rig.plugin->midiEventsSeen.load();
    rig.process();
    EXPECT_EQ (rig.plugin->midiEventsSeen.load() - seenBefore, 1) << "the note-off reached the plug-in";
    ASSERT_EQ (rig.midi.getNumEvents(), 1);
    EXPECT_EQ ((*rig.midi.begin()).getMessage().getNoteNumber(), 72);
}

TEST (PluginContainer, SuspendWaitsForTheBlockInProgressAndLaterBlocksAreSilent)
{
    ContainerRig rig;
    rig.plugin->gain = 1.0f;
    EXPECT_FLOAT_EQ (rig.process (0.5f), 0.5f);

    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    EXPECT_TRUE (suspendWaitsForTheBlockInProgress (
        *rig.plugin, [&] { rig.container->processBlock (block, midi); }, [&] { rig.container->suspend (true); }));

    const auto before = rig.plugin->blocksProcessed.load();
    EXPECT_FLOAT_EQ (rig.process (0.5f), 0.0f);
    EXPECT_EQ (rig.plugin->blocksProcessed.load(), before);
    rig.container->suspend (false);
    EXPECT_FLOAT_EQ (rig.process (0.5f), 0.5f);
}

// Resuming prepares the plug-in while the container is still suspended: a
// block that a worker runs meanwhile stays silent instead of running the
// plug-in in the middle of its prepareToPlay.
TEST (PluginContainer, ResumingPreparesThePluginBeforeItProcessesAgain)
{
    ContainerRig rig;
    rig.container->suspend (true);
    int blocksDuringPrepare = -1;

    rig.plugin->onPrepare = [&]
    {
        const auto before = rig.plugin->blocksProcessed.load();
        rig.process (0.5f);
        blocksDuringPrepare = rig.plugin->blocksProcessed.load() - before;
    };

    rig.container->suspend (false);
    rig.plugin->onPrepare = nullptr;

    EXPECT_EQ (blocksDuringPrepare, 0);
    EXPECT_FLOAT_EQ (rig.process (0.5f), 0.5f);
}

TEST (PluginContainer, PreparesAt48kWhenGivenNoRateAndMirrorsThePluginsBuses)
{
    ContainerRig rig (1, 2);
    rig.container->prepareToPlay (0.0, 128);
    EXPECT_EQ (rig.plugin->preparedRate, 48000.0);
    EXPECT_EQ (rig.container->getSampleRate(), 48000.0);
    EXPECT_EQ (rig.container->getTotalNumInputChannels(), 1);
    EXPECT_EQ (rig.container->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (rig.container->getTypeId(), "plugin-UID1234");
    EXPECT_TRUE (isDpiAwarePlugin (rig.container.get()));
    EXPECT_EQ (rig.container->getMaxMainBusChannels (true), 8);

    ContainerRig voxengo (2, 2, "Voxengo");
    EXPECT_FALSE (voxengo.container->isDpiAware());
}

TEST (PluginContainer, BusLayoutAndStateSurviveTheTree)
{
    ContainerRig rig;
    rig.container->setProcessorId (4711);
    juce::AudioProcessor::BusesLayout wide;
    wide.inputBuses.add (juce::AudioChannelSet::create5point1());
    wide.outputBuses.add (juce::AudioChannelSet::quadraphonic());
    rig.container->applyBusesLayout (wide);
    rig.plugin->gain = 0.25f;

    juce::ValueTree tree ("Plugin");
    rig.container->saveToValueTree (tree);
    EXPECT_EQ ((int) tree["pluginUid"], 4711);
    EXPECT_EQ (tree["pluginTypeName"].toString(), "Test Instance");
    EXPECT_TRUE (tree["pluginTypeId"].toString().startsWith ("Internal-Test Instance-"));
    const auto busses = tree.getChildWithName ("bussesLayout");
    ASSERT_TRUE (busses.isValid());
    EXPECT_EQ ((int) busses.getChildWithName ("inputBusses").getChild (0)["channelCount"], 6);

    juce::MemoryBlock state;
    rig.container->getStateInformation (state);

    // A fresh container of the same plug-in takes both back.
    ContainerRig reloaded;
    PluginContainer::restoreBusesLayout (*reloaded.container, busses);
    reloaded.container->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (reloaded.container->getTotalNumInputChannels(), 6);
    EXPECT_EQ (reloaded.container->getTotalNumOutputChannels(), 4);
    EXPECT_EQ (reloaded.plugin->getTotalNumInputChannels(), 6);
    EXPECT_FLOAT_EQ (reloaded.plugin->gain.load(), 0.25f);

    // A layout that names a bus the plug-in cannot add changes nothing.
    auto extra = busses.createCopy();
    extra.getChildWithName ("inputBusses").getChild (0).setProperty ("index", 2, nullptr);
    ContainerRig refused;
    PluginContainer::restoreBusesLayout (*refused.container, extra);
    EXPECT_EQ (refused.container->getBusCount (true), 1);
    EXPECT_EQ (refused.container->getTotalNumInputChannels(), 2);
}

TEST (PluginContainer, ChangesAndGesturesFromAnotherThreadReachTheMessageThread)
{
    DataModule::Ptr data { new DataModule (false) };
    auto instance = std::make_unique<ChattyPluginInstance>();
    auto* plugin = instance.get();
    auto container = std::make_shared<PluginContainer> (std::move (instance), *data);
    auto* controllers = data->getControllerManager();
    ASSERT_NE (controllers, nullptr);

    std::thread pluginThread ([&]
    {
        plugin->setLatency (256);
        plugin->getHostedParameter (0)->beginChangeGesture();
    });
    pluginThread.join();

    // Nothing happened on the plug-in's thread; the message thread takes it.
    EXPECT_EQ (container->getLatencySamples(), 0);
    EXPECT_EQ (controllers->getTouchedParameterValue(), 0.0f);

    for (int i = 0; i < 400 && container->getLatencySamples() != 256; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_EQ (container->getLatencySamples(), 256);
    EXPECT_EQ (container->getPluginLatency(), 256);
    EXPECT_FLOAT_EQ (controllers->getTouchedParameterValue(), 0.5f); // the touched "Level"
}

TEST (PluginContainer, ContainerGoesWhileThePluginCallsFromItsOwnThread)
{
    // Each round deletes a container while the plug-in's thread is calling it.
    // A call must never meet a half-destroyed or freed container; under
    // ThreadSanitizer an unordered access fails the test even when the timing
    // happened to be harmless.
    DataModule::Ptr data { new DataModule (false) };

    for (int round = 0; round < 20; ++round)
    {
        auto instance = std::make_unique<ChattyPluginInstance>();
        auto* plugin = instance.get();
        auto container = std::make_shared<PluginContainer> (std::move (instance), *data);
        plugin->startChatting();

        EXPECT_TRUE (waitForThread ([&] { return plugin->calls.load (std::memory_order_relaxed) >= 2; }))
            << "the plug-in's thread made no two calls within 20 s";

        container.reset(); // deletes the plug-in too, which ends its thread
    }

    // The changes queued by the threads are dropped with their containers.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
