/*
 * Runs the audio core on a test device type and checks how a project's hardware tree or a channel
 * setup file is applied, and what is written back. Every test builds a SetupRig, which opens a
 * device and swaps the core's question and message callbacks for recorders, so a dialog becomes an
 * entry in a string list. Stored setups go in through readIODeviceProperties or
 * importChannelSetup, and the outcome shows in the device name, the virtual channel counts and
 * offline mode. Tests run drainMessages where effects may still be waiting in the message loop.
 */
#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "project/DataModule.h"
#include "support/ChangeCount.h"
#include "support/MessageLoop.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"

#include <gtest/gtest.h>

namespace
{
// Two devices of the same type to choose between, and the user's answers.
struct SetupRig
{
    // The same counts size the devices and the request to open them, so a default rig has 2 inputs
    // and 8 outputs, and the shortages expected below are counted from these. The result is
    // checked with EXPECT because a fatal ASSERT cannot be used in a constructor.
    explicit SetupRig (int ins = 2, int outs = 8, const char* open = "Device B")
    {
        // Added before initialise, which looks for its preferred device by a name that comes from
        // this type.
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (ins, outs, juce::StringArray { "Device A", "Device B" }));
        EXPECT_TRUE (core().initialise (ins, outs, nullptr, false, open).isEmpty());
        drainMessages (30);

        // Installed after the device is open, so the lists start with what the test itself
        // triggers. Both callbacks capture this rig's address: a copied rig would share the core
        // and still record into the original.
        core().askYesNo = [this] (const juce::String& title, const juce::String& text)
        {
            questions.add (title);
            questionTexts.add (text);
            return answer;
        };
        core().showMessage = [this] (const juce::String& title, const juce::String&) { messages.add (title); };
    }

    AudioCore& core() { return *data->getAudioCore(); }
    // Gives an empty string when no device is open, so a comparison with a device name fails
    // instead of dereferencing null.
    juce::String deviceName() { return core().getCurrentAudioDevice() != nullptr ? core().getCurrentAudioDevice()->getName() : juce::String(); }

    // Builds the least a project stores about its device: one name for both directions, the output
    // mask and the required counts. It holds no labels, channel lists or virtual counts; a test
    // that needs those lets the core write them.
    static juce::ValueTree projectTree (const char* outputDevice, int requiredOutputs, juce::BigInteger outputMask = {})
    {
        juce::ValueTree properties ("IOdeviceProperties");
        properties.setProperty ("audioDeviceType", "Test", nullptr);
        properties.setProperty ("inputDeviceName", outputDevice, nullptr);
        properties.setProperty ("outputDeviceName", outputDevice, nullptr);
        properties.setProperty ("ActiveOutputChannels", juce::var (outputMask.toMemoryBlock()), nullptr);
        // Zero required inputs keep the input side out of it, so a shortage in these tests comes
        // from the outputs.
        properties.setProperty ("RequiredInputs", 0, nullptr);
        properties.setProperty ("RequiredOutputs", requiredOutputs, nullptr);

        juce::ValueTree tree ("AudioMidiHardware");
        tree.appendChild (properties, nullptr);
        return tree;
    }

    DataModule::Ptr data { new DataModule (false) };
    // Read when a question is asked, so a test may set it after building the rig but before
    // loading. Left alone, it refuses.
    bool answer = false;
    // An entry in questions and the one at the same index in questionTexts belong to the same
    // dialog.
    juce::StringArray questions, questionTexts, messages;
};
} // namespace

TEST (HardwareSetup, TooFewOutputsGiveVirtualOnesAndOfflineModeThatKeepsTheTree)
{
    SetupRig rig;
    // 16 outputs are required and Device B has 8, so 16 - 8 = 8 virtual ones fill the gap. The
    // name matches the open device, hence no question.
    const auto tree = SetupRig::projectTree ("Device B", 16);
    rig.core().readIODeviceProperties (tree);
    drainMessages (30);

    EXPECT_EQ (rig.core().getNumVirtualOutputs(), 8);
    EXPECT_EQ (rig.messages, juce::StringArray ({ "Missing inputs and outputs" }));
    EXPECT_TRUE (rig.core().isOfflineMode());
    EXPECT_TRUE (rig.questions.isEmpty());

    // The hardware as it was loaded, twice alike; the labels go as they are.
    juce::ValueTree first ("AudioMidiHardware"), second ("AudioMidiHardware");
    rig.core().writeIODeviceProperties (first);
    // A ValueTree node has one parent. If the core appended its stored nodes instead of copies,
    // this second write would pull them out of the first tree.
    rig.core().writeIODeviceProperties (second);
    EXPECT_TRUE (first.isEquivalentTo (second));
    ASSERT_TRUE (first.getChildWithName ("ChannelLabels").isValid());
    // The loaded tree had no labels, so they are taken out before comparing. What remains must
    // still ask for 16 outputs, not the 8 of the device in use.
    first.removeChild (first.getChildWithName ("ChannelLabels"), nullptr);
    EXPECT_TRUE (first.isEquivalentTo (tree));
}

TEST (HardwareSetup, AnotherDeviceIsOnlyOpenedWhenTheUserSaysSo)
{
    {
        SetupRig rig;
        // The question is asked and answered inside this call, so the checks can follow without
        // draining messages.
        rig.core().readIODeviceProperties (SetupRig::projectTree ("Device A", 2));
        EXPECT_EQ (rig.questions, juce::StringArray ({ "Different audio device" }));
        EXPECT_EQ (rig.questionTexts[0], "This project was last saved with the audio device Device A \nDo you want to load this audio device?");
        EXPECT_EQ (rig.deviceName(), "Device B");
    }
    for (const juce::var& missing : { juce::var(), juce::var (""), juce::var ("  ") })
    {
        // A damaged project without the device's name: the question says so.
        SetupRig rig;
        auto tree = SetupRig::projectTree ("Device A", 2);
        // A ValueTree is a handle to shared data, so changes made through this variable show up in
        // the tree itself.
        auto properties = tree.getChildWithName ("IOdeviceProperties");

        // A void value stands for an absent property. Setting it would leave the property present
        // with nothing in it, which is a different case.
        if (missing.isVoid())
            properties.removeProperty ("outputDeviceName", nullptr);
        else
            properties.setProperty ("outputDeviceName", missing, nullptr);

        rig.core().readIODeviceProperties (tree);
        ASSERT_EQ (rig.questions, juce::StringArray ({ "Different audio device" }));
        EXPECT_EQ (rig.questionTexts[0], "This project was last saved with the audio device (its name is missing from the project) "
                                         "\nDo you want to load this audio device?");
        EXPECT_EQ (rig.deviceName(), "Device B");
    }
    {
        SetupRig rig;
        rig.answer = true;
        rig.core().readIODeviceProperties (SetupRig::projectTree ("Device A", 2));
        EXPECT_EQ (rig.deviceName(), "Device A");
    }
    {
        // A silent load asks nothing and shows nothing, not even offline mode.
        TemporarySettings settings;
        // Set before the load, and declared before the rig so that the settings outlive it.
        settings.get().setValue ("silentProjectLoad", true);
        SetupRig rig;
        // The refused Device A plays no part in the count: 12 required outputs less the 8 of the
        // open Device B leave 4 virtual ones.
        rig.core().readIODeviceProperties (SetupRig::projectTree ("Device A", 12));
        EXPECT_TRUE (rig.questions.isEmpty());
        EXPECT_TRUE (rig.messages.isEmpty());
        EXPECT_EQ (rig.deviceName(), "Device B");
        EXPECT_EQ (rig.core().getNumVirtualOutputs(), 4);
        EXPECT_FALSE (rig.core().isOfflineMode());
    }
}

TEST (HardwareSetup, StoredMaskIsCutToTheDevice)
{
    SetupRig rig;
    juce::BigInteger mask;
    mask.setBit (0);
    mask.setBit (1);
    // Device B's outputs are 0 to 7, so bit 12 has no channel and must be dropped while bits 0 and
    // 1 stay. Two outputs are required, so the stray bit must not count as a shortage either.
    mask.setBit (12);
    rig.core().readIODeviceProperties (SetupRig::projectTree ("Device B", 2, mask));
    drainMessages (30);

    EXPECT_EQ (rig.core().getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_TRUE (rig.core().getActiveOutputChannels()[1]);
    EXPECT_FALSE (rig.core().isOfflineMode());
}

TEST (HardwareSetup, ATreeWithoutADeviceSetupLeavesTheDeviceOpen)
{
    SetupRig rig;
    juce::ValueTree tree ("AudioMidiHardware");
    // With a MIDI child but no "IOdeviceProperties", the tree is valid yet says nothing about the
    // audio device.
    tree.appendChild (juce::ValueTree ("MidiDevices"), nullptr);
    rig.core().readIODeviceProperties (tree);
    EXPECT_EQ (rig.deviceName(), "Device B");

    rig.core().readIODeviceProperties (juce::ValueTree()); // invalid: nothing at all
    EXPECT_EQ (rig.deviceName(), "Device B");
}

TEST (HardwareSetup, WrittenTreeNamesTheActiveChannelsAndVirtualPositions)
{
    SetupRig rig (8, 2);
    rig.core().setActiveInputChannels ([] { juce::BigInteger m; m.setBit (4); m.setBit (5); return m; }());
    // With device inputs 4 and 5 active, the virtual input takes position 2 in the channel list,
    // and label 2 set below belongs to it.
    rig.core().addVirtualInput();
    rig.core().setInputLabel (2, "Spare");
    drainMessages (30);

    juce::ValueTree tree ("AudioMidiHardware");
    rig.core().writeIODeviceProperties (tree);
    const auto inputs = tree.getChildWithName ("AudioInputs");
    ASSERT_EQ (inputs.getNumChildren(), 3);

    // Active device channels are stored by their index on the device, 4 and 5, but the virtual one
    // by its position in the list, 2.
    const int expected[] = { 4, 5, 2 };

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((int) inputs.getChild (i)["Index"], expected[i]);

    // Labels are the label list's entries by position.
    EXPECT_EQ (inputs.getChild (2)["UserLabel"].toString(), "Spare");
    EXPECT_EQ (tree.getChild (0).getType().toString(), "IOdeviceProperties");
    EXPECT_EQ (tree.getChild (2).getType().toString(), "AudioOutputs");
    EXPECT_EQ (tree.getChild (3).getType().toString(), "MidiDevices");
}

TEST (HardwareSetup, ChannelSetupFilesExportImportAndRefuseForeignContent)
{
    SetupRig rig;
    rig.core().addVirtualOutput();
    drainMessages (30);

    // createTempFile picks an unused name without creating anything, so the path is free to become
    // a directory.
    const auto folder = juce::File::createTempFile ("setups");
    folder.createDirectory();
    // The extension is replaced, not appended: asked for stage.txt, the export writes stage.xml.
    ASSERT_TRUE (rig.core().exportChannelSetup (folder.getChildFile ("stage.txt")));
    const auto written = folder.getChildFile ("stage.xml");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_TRUE (written.loadFileAsString().contains ("<AudioChannels"));

    SetupRig other;
    EXPECT_TRUE (other.core().importChannelSetup (written));
    EXPECT_EQ (other.core().getNumVirtualOutputs(), 1);
    EXPECT_TRUE (other.messages.isEmpty()) << "the same device is not short of channels";
    EXPECT_FALSE (other.core().isOfflineMode());

    const auto hostile = folder.getChildFile ("hostile.xml");
    // The root element has the expected name, so a check of that name alone would let this file
    // through.
    hostile.replaceWithText ("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><AudioChannels>&x;</AudioChannels>");
    EXPECT_FALSE (other.core().importChannelSetup (hostile));
    EXPECT_EQ (other.messages, juce::StringArray ({ "Load setup from file" }));
    EXPECT_EQ (other.deviceName(), "Device B");

    folder.deleteRecursively();
}

// An imported file that is no channel setup, or asks for channel counts no
// rig has, is refused with a message before anything is touched: the device
// stays open as it was and offline mode stays as the user left it.
TEST (HardwareSetup, ImportRefusesForeignFilesAndUnboundedChannelCounts)
{
    struct Case
    {
        const char* name;
        const char* text;
    };

    // Counts are passed as text so that a row can hold something that is no number. The device is
    // the one already open, which leaves the counts as the reason for a refusal.
    auto setupText = [] (const char* inputs, const char* outputs)
    {
        return juce::String ("<AudioChannels><IOdeviceProperties audioDeviceType=\"Test\" outputDeviceName=\"Device B\" "
                             "inputDeviceName=\"Device B\" RequiredInputs=\"") + inputs + "\" RequiredOutputs=\"" + outputs
             + "\"/></AudioChannels>";
    };

    // Each row is a label for failure output and the file's content. A plain JUCE integer
    // conversion would read "abc" as 0 and "1e308" as 1, which both pass for ordinary counts, so
    // the text itself has to be judged.
    const juce::String refused[][2] = {
        { "another program's settings", "<PROPERTIES><VALUE name=\"x\" val=\"1\"/></PROPERTIES>" },
        { "an empty setup", "<AudioChannels/>" },
        { "a billion outputs", setupText ("2", "1000000000") },
        { "negative inputs", setupText ("-5", "2") },
        { "outputs as a huge float", setupText ("2", "1e308") },
        { "outputs as text", setupText ("2", "abc") },
    };

    const auto file = juce::File::createTempFile ("xml");

    for (const auto& c : refused)
    {
        SetupRig rig;
        // Switched on beforehand, so an import that resets the mode before refusing the file is
        // noticed.
        rig.core().setOfflineMode (true);
        auto* deviceBefore = rig.core().getCurrentAudioDevice();
        file.replaceWithText (c[1]);

        EXPECT_FALSE (rig.core().importChannelSetup (file)) << c[0];
        EXPECT_EQ (rig.messages, juce::StringArray ({ "Load setup from file" })) << c[0];
        EXPECT_EQ (rig.core().getCurrentAudioDevice(), deviceBefore) << c[0] << ": the device was reopened";
        EXPECT_TRUE (rig.core().isOfflineMode()) << c[0];
        EXPECT_EQ (rig.core().getNumVirtualOutputs(), 0) << c[0];
    }

    // The largest count accepted is met with virtual channels in one go.
    SetupRig rig;
    // The temporary String lives until the end of this statement, long enough for setupText to
    // copy from its raw pointer.
    file.replaceWithText (setupText ("2", juce::String (AudioCore::maxChannelsPerSide).toRawUTF8()));
    EXPECT_TRUE (rig.core().importChannelSetup (file));
    EXPECT_EQ (rig.core().getNumVirtualOutputs(), AudioCore::maxChannelsPerSide - 8);
    // Virtual labels count from 1 after the 8 device outputs, so index 8 is "Virtual 1" and the
    // last index carries the maximum less 8.
    EXPECT_EQ (rig.core().getOutputLabels()[AudioCore::maxChannelsPerSide - 1],
               "Virtual " + juce::String (AudioCore::maxChannelsPerSide - 8));
    EXPECT_EQ (rig.core().getRouter()->getHardwareOutputProcessor()->getTotalNumInputChannels(), AudioCore::maxChannelsPerSide);
    EXPECT_TRUE (rig.core().isOfflineMode());

    file.deleteFile();
}

// Virtual channels are the project's own, not device channels it lacks: a
// project saved with some reopens on the device it was saved on online, with
// the same channels, also from a tree written when "RequiredInputs" and
// "RequiredOutputs" counted them.
TEST (HardwareSetup, VirtualChannelsAreNotMissingDeviceChannels)
{
    juce::ValueTree saved ("AudioMidiHardware");

    {
        SetupRig rig;
        rig.core().addVirtualInput();
        rig.core().addVirtualOutput();
        rig.core().addVirtualOutput();
        drainMessages (30);
        rig.core().writeIODeviceProperties (saved);
    }

    const auto properties = saved.getChildWithName ("IOdeviceProperties");
    // The rig had 3 inputs and 10 outputs in all, but the required counts leave out the virtual
    // ones.
    EXPECT_EQ ((int) properties["RequiredInputs"], 2);
    EXPECT_EQ ((int) properties["RequiredOutputs"], 8);

    // A deep copy, since a plain assignment would share its data and the edits below would change
    // saved as well.
    auto countedTogether = saved.createCopy();
    auto oldProperties = countedTogether.getChildWithName ("IOdeviceProperties");
    // The totals with virtual channels included: 2 + 1 inputs here and 8 + 2 outputs on the next
    // line.
    oldProperties.setProperty ("RequiredInputs", 3, nullptr);
    oldProperties.setProperty ("RequiredOutputs", 10, nullptr);
    oldProperties.removeProperty ("VirtualInputs", nullptr);
    oldProperties.removeProperty ("VirtualOutputs", nullptr);

    for (const auto& tree : { saved, countedTogether })
    {
        SetupRig rig;
        rig.core().readIODeviceProperties (tree);
        drainMessages (30);

        EXPECT_TRUE (rig.messages.isEmpty()) << rig.messages.joinIntoString (", ");
        EXPECT_FALSE (rig.core().isOfflineMode());
        EXPECT_EQ (rig.core().getNumVirtualInputs(), 1);
        EXPECT_EQ (rig.core().getNumVirtualOutputs(), 2);
        EXPECT_EQ (rig.core().getRouter()->getHardwareOutputProcessor()->getTotalNumInputChannels(), 10);
    }

    // On a device with fewer outputs the project's own virtual outputs come
    // after those standing in for the device outputs it lacks.
    SetupRig smaller (2, 4);
    smaller.core().readIODeviceProperties (saved);
    EXPECT_TRUE (smaller.core().isOfflineMode());
    EXPECT_EQ (smaller.core().getNumVirtualOutputs(), 6);
}

// Offline mode left by the user is a change of the project, and the next
// write stores the device in use: the project then opens online.
TEST (HardwareSetup, LeavingOfflineModeStoresTheDeviceInUse)
{
    juce::ValueTree written ("AudioMidiHardware");

    {
        SetupRig rig;
        rig.core().readIODeviceProperties (SetupRig::projectTree ("Device B", 16));
        drainMessages (30);
        ASSERT_TRUE (rig.core().isOfflineMode());
        rig.core().removeAllVirtualOutputs();
        drainMessages (30);

        // Created after the drain, so changes still pending from the load are not counted as the
        // switch.
        ChangeCount switched (rig.core());
        rig.core().setOfflineMode (false);
        drainMessages (30);
        EXPECT_EQ (switched.take(), 1) << "leaving offline mode is a change the project hears of";
        rig.core().writeIODeviceProperties (written);
    }

    // 8 instead of the loaded 16: once online, the write describes the open device and no longer
    // repeats the tree it was given.
    EXPECT_EQ ((int) written.getChildWithName ("IOdeviceProperties")["RequiredOutputs"], 8);

    SetupRig rig;
    rig.core().readIODeviceProperties (written);
    EXPECT_FALSE (rig.core().isOfflineMode());
    EXPECT_TRUE (rig.messages.isEmpty());
}
