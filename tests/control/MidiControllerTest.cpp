#include "ControllerRig.h"
#include "control/MidiControl.h"
#include "control/MidiController.h"
#include "engine/MidiHandler.h"
#include "engine/MidiInputDevice.h"
#include "engine/MidiInputDeviceList.h"
#include "engine/MidiOutputDevice.h"
#include "engine/MidiOutputDeviceList.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestMidiPorts.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using M = juce::MidiMessage;

std::vector<juce::uint8> bytesOf (const M& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

// A MIDI controller with one control of the given style, learned from a
// message; messages reach it on a thread of their own, as from a MIDI input,
// and the 50 ms drain is run by hand.
struct LearnedControl
{
    LearnedControl (ControllerRig& rig, int style, const M& learnFrom)
        : controller (*rig.data)
    {
        control = dynamic_cast<MidiControl*> (controller.createControl (style));
        control->addListener (&follower);
        control->toggleLearnMode();
        receive (learnFrom);
        follower.inputs.clear();
    }

    ~LearnedControl() { control->removeListener (&follower); }

    void receive (const M& message)
    {
        std::thread midi ([&] { controller.midiMessageReceived (nullptr, message); });
        midi.join();
        controller.timerCallback();
    }

    MidiController controller;
    MidiControl* control = nullptr;
    FeedbackRecorder follower;
};
} // namespace

TEST (MidiController, ALearnedControlReactsOnlyToItsMessage)
{
    ControllerRig rig;

    struct Case
    {
        const char* what;
        int style;
        M learned, incoming;
        std::vector<float> values; // what reaches the followers; none when it does not react
    };

    const Case cases[] = {
        { "controller on its channel, any value", KsControl::knob, M::controllerEvent (2, 7, 10), M::controllerEvent (2, 7, 127), { 1.0f } },
        { "controller on another channel", KsControl::knob, M::controllerEvent (2, 7, 10), M::controllerEvent (1, 7, 127), {} },
        { "note-off of a learned note", KsControl::button, M::noteOn (1, 60, (juce::uint8) 100), M::noteOff (1, 60), { 0.0f } },
        { "program change on a button, same number", KsControl::button, M::programChange (1, 5), M::programChange (1, 5), { 1.0f } },
        { "program change on a button, other number", KsControl::button, M::programChange (1, 5), M::programChange (1, 6), {} },
        { "program change on a knob", KsControl::knob, M::programChange (1, 5), M::programChange (1, 6), { 6.0f / 127.0f } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LearnedControl learned (rig, c.style, c.learned);
        EXPECT_FALSE (learned.control->isLearning());
        learned.receive (c.incoming);
        ASSERT_EQ (learned.follower.inputs.size(), c.values.size());

        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR (learned.follower.inputs[i], c.values[i], 1.0e-6);
    }
}

TEST (MidiController, LearningWaitsThroughClockAndSensingAndButtonsLearnTheirVelocity)
{
    ControllerRig rig;
    MidiController controller (*rig.data);
    auto* control = dynamic_cast<MidiControl*> (controller.createControl (KsControl::button));
    control->toggleLearnMode();

    for (auto& m : { M::midiClock(), M (0xfe), M::noteOn (1, 60, (juce::uint8) 100) })
        controller.midiMessageReceived (nullptr, m);

    controller.timerCallback();
    EXPECT_FALSE (control->isLearning());
    EXPECT_TRUE (control->getMidiData().isNoteOn());
    EXPECT_TRUE (control->getTransform().getToggle());
    EXPECT_NEAR (control->getTransform().getMaxInpValue(), 100.0f / 127.0f, 1.0e-6);
}

TEST (MidiController, FeedbackKeepsTheKindAndChannelOfTheLearnedMessage)
{
    ControllerRig rig;

    struct Case
    {
        M learned;
        std::vector<juce::uint8> sent;
    };

    const Case cases[] = {
        { M::controllerEvent (2, 7, 0), { 0xb1, 0x07, 0x40 } },
        { M::noteOn (1, 60, (juce::uint8) 100), { 0x90, 60, 64 } },
        { M::pitchWheel (1, 0), { 0xe0, 0x7f, 0x3f } },
        { M::programChange (3, 1), { 0xc2, 64 } },
    };

    for (auto& c : cases)
    {
        LearnedControl learned (rig, KsControl::knob, c.learned);
        EXPECT_EQ (bytesOf (learned.control->createFeedbackMessage (0.5f)), c.sent);
    }
}

TEST (MidiController, StoredFormKeepsTheLearnedMessageAndDeviceIds)
{
    ControllerRig rig;
    LearnedControl learned (rig, KsControl::fader, M::controllerEvent (4, 11, 0));
    learned.controller.setInputDevice (-1);

    juce::ValueTree tree ("HardwareController");
    learned.controller.saveState (tree);
    EXPECT_EQ ((juce::int64) tree["MidiInputId"], (juce::int64) 4294967295);
    EXPECT_EQ (tree.getPropertyName (tree.getNumProperties() - 1).toString(), "MidiControllerType");

    auto* loaded = rig.manager().createControllerFromTree (tree, false);
    ASSERT_NE (loaded, nullptr);
    auto* midi = dynamic_cast<MidiController*> (loaded);
    ASSERT_NE (midi, nullptr);
    EXPECT_EQ (midi->getInputDeviceId(), -1);
    EXPECT_EQ (midi->getUid(), learned.controller.getUid());
    auto* control = dynamic_cast<MidiControl*> (midi->getControl (0));
    ASSERT_NE (control, nullptr);
    EXPECT_EQ (bytesOf (control->getMidiData()), bytesOf (M::controllerEvent (4, 11, 0)));
    EXPECT_EQ (control->getName(), "Fader");
}

//==============================================================================
// The whole way: a controller moved on a MIDI input port drives a parameter of
// the project's VST3 gain plug-in through the active map, and the plug-in's
// own change comes back to the controller's output port.
TEST (MidiController, AControllerMoveReachesAPluginParameterAndThePluginAnswers)
{
    ControllerRig rig;
    auto& core = *rig.data->getAudioCore();
    core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
    ASSERT_TRUE (core.initialise (2, 2, nullptr, false, "Test Device").isEmpty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    auto* device = TestAudioDevice::getLastOpened();
    ASSERT_NE (device, nullptr);

    // The program's own MIDI devices, on the test suite's ports: input "Desk"
    // and output "Desk Lights" as router nodes of the model's engine.
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Desk");
    ports->addOutput ("Desk Lights");
    auto handler = std::make_unique<MidiHandler> (core.getRouter(), ports);
    handler->createDevicesForAllPorts();
    auto input = handler->getInputDeviceList()->getDevice (0);
    auto output = handler->getOutputDeviceList()->getDevice (0);
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    core.resumeProcessing();

    auto gain = rig.addGain (nullptr, 0.5f);
    ASSERT_NE (gain, nullptr);

    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    controller->setOutputDevice (output->getDeviceId());
    // The engine's own handler has the machine's (absent) ports; the test's
    // handler holds the devices, so the controller listens to this one directly.
    input->addMidiListener (controller);

    auto* knob = controller->createControl (KsControl::knob);
    knob->toggleLearnMode();
    ports->inject ("Desk", M::controllerEvent (1, 7, 0));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! knob->isLearning(); }));

    auto* assignment = rig.activeMap().addAssignment (knob, gain->getControllableId(), 0);
    ASSERT_NE (assignment, nullptr);
    assignment->getTransform()->setMaxOpValue (0.5f);

    auto* gainParameter = ControllerRig::parameter (*gain, 0);
    ports->inject ("Desk", M::controllerEvent (1, 7, 127));
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (gainParameter->getValue() - 0.5f) < 1.0e-4f; }))
        << gainParameter->getValue();

    // The plug-in switches to its "Half" program (gain 0.5 of 0..2): 0.25,
    // which the assignment's range shows as the middle of the knob.
    ports->clearSent();
    gain->getPluginInstance()->setCurrentProgram (1);
    const auto answered = runMessagesUntil ([&]
    {
        device->runBlocks (1);
        const auto sent = ports->getSent ("Desk Lights");
        return ! sent.empty() && bytesOf (sent.back().message) == std::vector<juce::uint8> { 0xb0, 0x07, 0x40 };
    });
    EXPECT_TRUE (answered);

    input->removeMidiListener (controller);
    rig.manager().removeController (controller);
    core.suspendProcessing();
    handler.reset();
}
