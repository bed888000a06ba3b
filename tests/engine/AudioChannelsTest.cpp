#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "project/DataModule.h"
#include "support/ChangeCount.h"
#include "support/MessageLoop.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace AudioEngine;

namespace
{
// The engine on the test device type: named channels ("In n", "Out n").
struct ChannelRig
{
    ChannelRig (int ins, int outs)
    {
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (ins, outs));
        EXPECT_TRUE (core().initialise (ins, outs, nullptr, false, "Test Device").isEmpty());
        drainMessages (30);
    }

    AudioCore& core() { return *data->getAudioCore(); }
    int hardwareInputs() { return core().getRouter()->getHardwareInputProcessor()->getTotalNumOutputChannels(); }
    int hardwareOutputs() { return core().getRouter()->getHardwareOutputProcessor()->getTotalNumInputChannels(); }

    DataModule::Ptr data { new DataModule (false) };
};

juce::BigInteger bits (std::initializer_list<int> channels)
{
    juce::BigInteger mask;

    for (auto c : channels)
        mask.setBit (c);

    return mask;
}
} // namespace

TEST (AudioChannels, ActiveNamesFollowActivationLabelsAndVirtualChannels)
{
    ChannelRig rig (2, 8);
    auto& core = rig.core();

    core.setActiveOutputChannels (bits ({ 0, 1, 5 }));
    core.setOutputLabel (5, "Main");
    core.addVirtualOutput();
    EXPECT_EQ (core.getOutputLabels()[8], "Virtual 1");
    core.setOutputLabel (8, {});
    drainMessages (30);

    EXPECT_EQ (core.getActiveOutputNames(), juce::StringArray ({ "Out 1", "Out 2", "Main", "Output 9 (Virtual)" }));
    EXPECT_EQ (core.getRouter()->getHardwareOutputProcessor()->getTotalNumInputChannels(), 4);
    EXPECT_TRUE (core.isVirtualChannel (8, false));
    EXPECT_TRUE (core.isOutputChannelActive (8));
    EXPECT_FALSE (core.isOutputChannelActive (4));

    core.setOutputChannelActive (9, false); // beyond the device: ignored
    core.setActiveOutputChannels (bits ({ 3 })); // fewer than two channels: refused
    drainMessages (30);
    EXPECT_EQ (core.getNumActiveOutputChannels (false), 3);

    // Back to the device's own channels: the node count goes through the last
    // device channel, which is switched on with it.
    core.removeAllVirtualOutputs();
    drainMessages (30);
    EXPECT_EQ (core.getOutputLabels().size(), 8);
    EXPECT_EQ (core.getActiveOutputNames(), juce::StringArray ({ "Out 1", "Out 2", "Main", "Out 8" }));
}

TEST (AudioChannels, TheLastChannelOfASideStaysOn)
{
    ChannelRig rig (2, 2);
    auto& core = rig.core();
    core.setOutputChannelActive (1, false);
    drainMessages (30);
    ASSERT_EQ (core.getNumActiveOutputChannels (true), 1);

    core.setOutputChannelActive (0, false);
    drainMessages (30);
    EXPECT_EQ (core.getNumActiveOutputChannels (true), 1);

    // With a virtual output beside it, the device output may go.
    core.addVirtualOutput();
    drainMessages (30);
    core.setOutputChannelActive (0, false);
    drainMessages (30);
    EXPECT_EQ (core.getNumActiveOutputChannels (false), 0);
    EXPECT_EQ (core.getNumActiveOutputChannels (true), 1);
}

TEST (AudioChannels, DefaultLabelsRoundTripAndRefuseForeignFiles)
{
    ChannelRig rig (2, 2);
    auto& core = rig.core();
    core.addVirtualInput();
    core.setInputLabel (0, "Kick");
    core.setInputLabel (1, "Snare & <Hat>");
    core.setInputLabel (2, "Talkback");
    core.setOutputLabel (1, "Wedge");
    ASSERT_TRUE (core.saveDefaultUserLabels());

    // The device now has fewer channels than were labelled: the rest is dropped.
    core.removeVirtualInput();
    core.setInputLabel (0, {});
    core.setOutputLabel (1, {});
    ASSERT_TRUE (core.loadDefaultUserLabels());
    EXPECT_EQ (core.getInputLabels(), juce::StringArray ({ "Kick", "Snare & <Hat>" }));
    EXPECT_EQ (core.getOutputLabels()[1], "Wedge");

    // A file that declares a document type is not read at all.
    const auto file = AudioCore::getDefaultLabelsFile ("DefaultAudioLabels.xml");
    auto text = file.loadFileAsString();
    file.replaceWithText (text.replace ("<PROPERTIES>", "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><PROPERTIES>"));
    core.setInputLabel (0, "Changed");
    EXPECT_FALSE (core.loadDefaultUserLabels());
    EXPECT_EQ (core.getInputLabels()[0], "Changed");

    file.replaceWithText ("<PROPERTIES><VALUE name=\"UserLabels\"><AudioUserLab");
    EXPECT_FALSE (core.loadDefaultUserLabels());
    EXPECT_EQ (core.getInputLabels()[0], "Changed");
}

// A virtual input and the routing that uses it survive saving and reloading
// the hardware setup, whichever way the channels were switched on.
TEST (AudioChannels, VirtualInputAndItsRoutingSurviveASaveAndReload)
{
    juce::ValueTree saved ("AudioMidiHardware");

    {
        ChannelRig rig (2, 2);
        auto& core = rig.core();
        core.addVirtualInput();
        core.setActiveInputChannels (bits ({ 0, 1 }));
        drainMessages (30);
        ASSERT_EQ (core.getRouter()->getHardwareInputProcessor()->getTotalNumOutputChannels(), 3);
        core.writeIODeviceProperties (saved);
    }

    EXPECT_EQ ((int) saved.getChildWithName ("IOdeviceProperties")["RequiredInputs"], 2);
    EXPECT_EQ ((int) saved.getChildWithName ("IOdeviceProperties")["VirtualInputs"], 1);

    ChannelRig rig (2, 2);
    auto& core = rig.core();
    core.showMessage = [] (const juce::String&, const juce::String&) {};
    core.readIODeviceProperties (saved);
    drainMessages (30);

    EXPECT_EQ (core.getNumVirtualInputs(), 1);
    EXPECT_EQ (core.getRouter()->getHardwareInputProcessor()->getTotalNumOutputChannels(), 3);

    auto processor = std::make_shared<TestProcessor>();
    core.getRouter()->addNode (processor, 100);
    EXPECT_TRUE (core.getRouter()->addConnection (hardwareInputNodeId, 100, 2, 0, false));
}

// A virtual channel added on one side leaves the other side's hardware node
// as it was, at once, not only after the device-change pass has run.
TEST (AudioChannels, AVirtualChannelLeavesTheOtherSideAsItWas)
{
    struct Case
    {
        bool input;
        void (AudioCore::*change)();
        int ins, outs;
    };

    const Case cases[] = {
        { true, &AudioCore::addVirtualInput, 3, 4 },
        { false, &AudioCore::addVirtualOutput, 2, 5 },
    };

    for (const auto& c : cases)
    {
        ChannelRig rig (2, 4);
        auto& core = rig.core();
        (core.*c.change)();
        EXPECT_EQ (rig.hardwareInputs(), c.ins) << (c.input ? "input" : "output");
        EXPECT_EQ (rig.hardwareOutputs(), c.outs) << (c.input ? "input" : "output");

        core.removeAllVirtualInputs();
        core.removeAllVirtualOutputs();
        EXPECT_EQ (rig.hardwareInputs(), 2);
        EXPECT_EQ (rig.hardwareOutputs(), 4);
    }
}

// A routing change and a virtual channel added right after it: the graph
// built from that change must still carry the input to the output.
TEST (AudioChannels, RoutingChangedJustBeforeAVirtualOutputKeepsSounding)
{
    ChannelRig rig (2, 2);
    auto& core = rig.core();
    auto* device = TestAudioDevice::getLastOpened();
    ASSERT_NE (device, nullptr);
    core.resumeProcessing();

    auto processor = std::make_shared<TestProcessor> (2, 2.0f);
    core.getRouter()->addNode (processor, 100);
    ASSERT_TRUE (core.getRouter()->addConnection (hardwareInputNodeId, 100, 0, 0, true));
    ASSERT_TRUE (core.getRouter()->addConnection (100, hardwareOutputNodeId, 0, 1, true));
    core.addVirtualOutput();
    drainMessages (30);

    device->runBlocks (2);
    EXPECT_FLOAT_EQ (device->getLastOutputSample (1), TestAudioDevice::inputValueFor (0) * 2.0f);
}

// A project with virtual channels, loaded without questions: its routing,
// restored straight after the hardware setup, finds every channel it uses.
TEST (AudioChannels, SilentLoadWithVirtualChannelsRestoresEveryConnection)
{
    struct Case
    {
        int virtualIns, virtualOuts;
    };

    for (const auto& c : { Case { 1, 1 }, Case { 2, 0 }, Case { 0, 2 } })
    {
        TemporarySettings settings;
        settings.get().setValue ("silentProjectLoad", true);
        juce::ValueTree saved ("AudioMidiHardware");

        {
            ChannelRig rig (2, 2);
            for (int i = 0; i < c.virtualIns; ++i)
                rig.core().addVirtualInput();
            for (int i = 0; i < c.virtualOuts; ++i)
                rig.core().addVirtualOutput();
            drainMessages (30);
            rig.core().writeIODeviceProperties (saved);
        }

        ChannelRig rig (2, 2);
        auto& core = rig.core();
        core.readIODeviceProperties (saved);

        EXPECT_EQ (rig.hardwareInputs(), 2 + c.virtualIns);
        EXPECT_EQ (rig.hardwareOutputs(), 2 + c.virtualOuts);

        auto& router = *core.getRouter();
        router.addNode (std::make_shared<TestProcessor> (4), 100);
        const int lastIn = 1 + c.virtualIns, lastOut = 1 + c.virtualOuts;
        EXPECT_TRUE (router.addConnection (hardwareInputNodeId, 100, 0, 0, false));
        EXPECT_TRUE (router.addConnection (hardwareInputNodeId, 100, lastIn, 1, false));
        EXPECT_TRUE (router.addConnection (100, hardwareOutputNodeId, 0, 0, false));
        EXPECT_TRUE (router.addConnection (100, hardwareOutputNodeId, 1, lastOut, false));
        EXPECT_FALSE (core.isOfflineMode());
    }
}

// Labels are the user's: an edit is a change of the project; they are saved
// with it, by channel, and read back when it opens (also from a project that
// kept them only by position); a device that goes (none chosen) and comes back
// finds them again, those of channels switched off among them.
TEST (AudioChannels, LabelsGoWithTheProjectAndOutliveTheirChannels)
{
    juce::ValueTree saved ("AudioMidiHardware");

    {
        ChannelRig rig (4, 4);
        auto& core = rig.core();
        core.setActiveInputChannels (bits ({ 0, 1 }));
        core.addVirtualOutput();
        drainMessages (30);
        ChangeCount edits (core);

        core.setInputLabel (0, "Kick");
        core.setInputLabel (3, "Spare mic");
        core.setOutputLabel (4, "Stream");
        drainMessages (30);
        EXPECT_GT (edits.take(), 0) << "a label edit is a change the project hears of";
        core.writeIODeviceProperties (saved);
    }

    auto byPosition = saved.createCopy();
    byPosition.removeChild (byPosition.getChildWithName ("ChannelLabels"), nullptr);

    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        const char* spareMic;
    };

    for (const auto& c : { Case { "by channel", saved, "Spare mic" }, Case { "by position", byPosition, "In 4" } })
    {
        SCOPED_TRACE (c.name);
        ChannelRig rig (4, 4);
        auto& core = rig.core();
        core.setInputLabel (1, "Default label");
        core.readIODeviceProperties (c.tree);
        drainMessages (30);

        EXPECT_EQ (core.getChannelName (0, true), "Kick");
        EXPECT_EQ (core.getChannelName (1, true), "In 2");
        EXPECT_EQ (core.getChannelName (3, true), c.spareMic);
        EXPECT_EQ (core.getChannelName (4, false), "Stream");
        EXPECT_FALSE (core.isOfflineMode());
    }

    ChannelRig rig (4, 4);
    auto& core = rig.core();
    core.readIODeviceProperties (saved);
    drainMessages (30);

    const auto setup = core.getAudioDeviceSetup();
    auto none = setup;
    none.inputDeviceName = none.outputDeviceName = {};
    core.setAudioDeviceSetup (none, true);
    drainMessages (30);
    ASSERT_EQ (core.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (core.getOutputLabels(), juce::StringArray ({ "Stream" }));

    core.setAudioDeviceSetup (setup, true);
    drainMessages (30);
    EXPECT_EQ (core.getInputLabels(), juce::StringArray ({ "Kick", "", "", "Spare mic" }));
    EXPECT_EQ (core.getChannelName (4, false), "Stream");
}
