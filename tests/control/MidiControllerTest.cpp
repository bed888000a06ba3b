#include "MidiDeskRig.h"
#include "control/midi/MidiControl.h"
#include "control/midi/MidiController.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using M = juce::MidiMessage;
using expectedMidi::Bytes;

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

// Records what a control hands on, and on which thread.
struct ThreadRecorder : ControlListener
{
    void controlValueChanged (float value, KsControl* control) override
    {
        moves.push_back ({ control, value, std::this_thread::get_id() });
    }

    juce::String getAssignedName() override { return {}; }

    struct Move
    {
        KsControl* control;
        float value;
        std::thread::id thread;
    };

    std::vector<Move> moves;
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
        { "full note-on of a button learned at velocity 100", KsControl::button, M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (1, 60, (juce::uint8) 127), { 1.0f } },
        { "program change on a button, same number", KsControl::button, M::programChange (1, 5), M::programChange (1, 5), { 1.0f } },
        { "program change on a button, other number", KsControl::button, M::programChange (1, 5), M::programChange (1, 6), {} },
        { "program change on a knob", KsControl::knob, M::programChange (1, 5), M::programChange (1, 6), { 6.0f / 127.0f } },
        // A bend's data bytes are its value: any bend on the channel moves the control.
        { "bend of any value", KsControl::knob, M::pitchWheel (3, 0), M::pitchWheel (3, 0x2012), { 0x2012 / 16383.0f } },
        { "bend on another channel", KsControl::knob, M::pitchWheel (3, 0), M::pitchWheel (4, 0x2012), {} },
        { "pressure of any value", KsControl::knob, M::channelPressureChange (1, 0), M::channelPressureChange (1, 127), { 1.0f } },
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

TEST (MidiController, LearningWaitsThroughTimingTrafficAndButtonsLearnTheirVelocity)
{
    ControllerRig rig;
    MidiController controller (*rig.data);
    auto* control = dynamic_cast<MidiControl*> (controller.createControl (KsControl::button));
    control->toggleLearnMode();

    const juce::uint8 fullTimeCode[] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xf7 };
    const M background[] = { M::midiClock(), M (0xfe), M (0xff), M::quarterFrame (1, 2), M::songPositionPointer (16),
                             M (fullTimeCode, (int) sizeof (fullTimeCode)) };

    for (auto& m : background)
        controller.midiMessageReceived (nullptr, m);

    controller.timerCallback();
    EXPECT_TRUE (control->isLearning());

    controller.midiMessageReceived (nullptr, M::noteOn (1, 60, (juce::uint8) 100));
    controller.timerCallback();
    EXPECT_FALSE (control->isLearning());
    EXPECT_EQ (expectedMidi::of (control->getMidiData()), expectedMidi::of (M::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_TRUE (control->getTransform().getToggle());
    EXPECT_NEAR (control->getTransform().getMaxInpValue(), 100.0f / 127.0f, 1.0e-6);
}

TEST (MidiController, FeedbackKeepsTheKindAndChannelOfTheLearnedMessage)
{
    ControllerRig rig;

    struct Case
    {
        M learned;
        const char* expected;
    };

    const Case cases[] = {
        { M::controllerEvent (2, 7, 0), "feedback cc7 ch2" },
        { M::noteOn (1, 60, (juce::uint8) 100), "feedback note60 ch1" },
        { M::pitchWheel (1, 0), "feedback bend ch1" },
        { M::programChange (3, 1), "feedback program ch3" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        LearnedControl learned (rig, KsControl::knob, c.learned);
        EXPECT_EQ (expectedMidi::of (learned.control->createFeedbackMessage (0.5f)), expectedMidi::bytes (c.expected));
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
    EXPECT_EQ (expectedMidi::of (control->getMidiData()), expectedMidi::of (M::controllerEvent (4, 11, 0)));
    EXPECT_EQ (control->getName(), "Fader");
}

// A control reloaded again and again (a snapshot of the controller, an undo)
// takes each stored message in place of the last, a long system-exclusive one
// included (a leak sanitizer run sees its storage freed).
TEST (MidiController, AReloadedControlReplacesItsStoredMessage)
{
    const Bytes longSysex { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0x01, 0x02, 0xf7 };
    const Bytes controllerMove { 0xb3, 0x0b, 0x40 };
    const struct
    {
        Bytes stored, expected;
    } loads[] = {
        { longSysex, longSysex },
        { controllerMove, controllerMove },
        { longSysex, longSysex },
        { { 0xb3 }, expectedMidi::of (M()) }, // too short: no message
        { longSysex, longSysex },
        { longSysex, longSysex },
    };

    ControllerRig rig;
    MidiController controller (*rig.data);
    auto* control = dynamic_cast<MidiControl*> (controller.createControl (KsControl::fader));
    ASSERT_NE (control, nullptr);

    for (auto& load : loads)
    {
        juce::ValueTree tree ("Control");
        tree.setProperty ("MidiData", juce::var (load.stored.data(), load.stored.size()), nullptr);
        control->loadState (tree);
        EXPECT_EQ (expectedMidi::of (control->getMidiData()), load.expected);
    }
}

//==============================================================================
// What arrives on the MIDI input thread only waits there; the message
// thread's drain hands every waiting message to the controls in one go, in
// the order the messages arrived.
TEST (MidiController, InputWaitsForTheMessageThreadAndKeepsItsOrder)
{
    MidiDeskRig rig;
    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    controller->setInputDevice (rig.inputId (0));
    EXPECT_EQ (controller->getTimerInterval(), 50);

    auto* volume = dynamic_cast<MidiControl*> (controller->createControl (KsControl::knob));
    auto* pan = dynamic_cast<MidiControl*> (controller->createControl (KsControl::knob));
    volume->learnFromMessage (M::controllerEvent (1, 7, 0));
    pan->learnFromMessage (M::controllerEvent (1, 10, 0));
    ThreadRecorder recorder;
    volume->addListener (&recorder);
    pan->addListener (&recorder);

    for (auto [number, value] : { std::pair { 7, 10 }, { 10, 20 }, { 7, 30 } })
        rig.inject ("Desk", M::controllerEvent (1, number, value));

    EXPECT_TRUE (recorder.moves.empty()) << "a control moved on the MIDI input thread";

    controller->timerCallback();
    ASSERT_EQ (recorder.moves.size(), 3u);
    const std::pair<KsControl*, int> expected[] = { { volume, 10 }, { pan, 20 }, { volume, 30 } };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (recorder.moves[i].control, expected[i].first);
        EXPECT_NEAR (recorder.moves[i].value, expected[i].second / 127.0f, 1.0e-6);
        EXPECT_EQ (recorder.moves[i].thread, std::this_thread::get_id());
    }

    // The controller's own timer drains on the message thread as well.
    recorder.moves.clear();
    rig.inject ("Desk", M::controllerEvent (1, 10, 64));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! recorder.moves.empty(); }));
    EXPECT_EQ (recorder.moves.front().thread, std::this_thread::get_id());

    volume->removeListener (&recorder);
    pan->removeListener (&recorder);
}

TEST (MidiController, ListensToTheChosenInputOrToAll)
{
    MidiDeskRig rig;

    struct Case
    {
        const char* what;
        int inputId;
        bool fromDesk, fromPads;
    };

    const Case cases[] = {
        { "the desk", rig.inputId (0), true, false },
        { "the pads", rig.inputId (1), false, true },
        { "every input", MidiController::allDevicesId, true, true },
        { "no input", 0, false, false },
        { "an id without a device", 999, false, false },
    };

    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    auto* control = dynamic_cast<MidiControl*> (controller->createControl (KsControl::knob));
    control->learnFromMessage (M::controllerEvent (1, 7, 0));
    ThreadRecorder recorder;
    control->addListener (&recorder);

    // One after the other on the same controller: each choice also lets go
    // of the one before.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        controller->setInputDevice (c.inputId);

        for (auto [input, expected] : { std::pair { "Desk", c.fromDesk }, { "Pads", c.fromPads } })
        {
            recorder.moves.clear();
            rig.inject (input, M::controllerEvent (1, 7, 100));
            controller->timerCallback();
            EXPECT_EQ (recorder.moves.size(), expected ? 1u : 0u) << input;
        }
    }

    control->removeListener (&recorder);
}

// Restoring the MIDI setup (a project load, the MIDI options) makes new device
// objects under the same ids: a controller on one input, or on all of them,
// keeps hearing them.
TEST (MidiController, KeepsListeningAcrossARebuiltMidiSetup)
{
    MidiDeskRig rig;
    juce::ValueTree saved ("MidiDevices");
    rig.handler().storeDeviceSetup (saved);

    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    auto* control = dynamic_cast<MidiControl*> (controller->createControl (KsControl::knob));
    control->learnFromMessage (M::controllerEvent (1, 7, 0));
    ThreadRecorder recorder;
    control->addListener (&recorder);

    for (const int inputId : { rig.inputId (0), (int) MidiController::allDevicesId })
    {
        controller->setInputDevice (inputId);

        for (int round = 0; round < 2; ++round)
        {
            rig.handler().restoreDeviceSetup (saved, false);
            recorder.moves.clear();
            rig.inject ("Desk", M::controllerEvent (1, 7, 100));
            controller->timerCallback();
            EXPECT_EQ (recorder.moves.size(), 1u) << "input " << inputId << ", round " << round;
        }
    }

    control->removeListener (&recorder);
}

// Feedback to one output leaves with that device's next audio block; to all
// outputs at once. An output id that names no device (any more) sends
// nothing, and a control learned from a message without a feedback form
// stays silent.
TEST (MidiController, FeedbackGoesToTheChosenOutputOnly)
{
    MidiDeskRig rig;
    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    auto* volume = dynamic_cast<MidiControl*> (controller->createControl (KsControl::knob));
    volume->learnFromMessage (M::controllerEvent (2, 7, 0));
    auto* pressure = dynamic_cast<MidiControl*> (controller->createControl (KsControl::knob));
    pressure->learnFromMessage (M::channelPressureChange (1, 0));

    const auto deskLights = rig.outputId (0);
    const auto sendAndRunBlock = [&] (KsControl* control)
    {
        rig.ports->clearSent();
        controller->sendFeedback (control, 0.5f);
        const auto beforeBlock = rig.ports->getNumSent ("Desk Lights") + rig.ports->getNumSent ("Stage");
        rig.runBlock();
        return beforeBlock;
    };

    const std::vector<Bytes> volumeAtHalf { expectedMidi::bytes ("feedback cc7 ch2") };

    controller->setOutputDevice (deskLights);
    EXPECT_EQ (sendAndRunBlock (volume), 0) << "sent before the audio block";
    EXPECT_EQ (rig.sentTo ("Desk Lights"), volumeAtHalf);
    EXPECT_TRUE (rig.sentTo ("Stage").empty());

    sendAndRunBlock (pressure);
    EXPECT_TRUE (rig.sentTo ("Desk Lights").empty()) << "a pressure control has no feedback to send";

    controller->setOutputDevice (MidiController::allDevicesId);
    EXPECT_EQ (sendAndRunBlock (volume), 2) << "all outputs are sent to at once";
    EXPECT_EQ (rig.sentTo ("Desk Lights"), volumeAtHalf);
    EXPECT_EQ (rig.sentTo ("Stage"), volumeAtHalf);

    controller->setOutputDevice (deskLights);
    controller->setOutputDevice (999);
    sendAndRunBlock (volume);
    EXPECT_TRUE (rig.sentTo ("Desk Lights").empty()) << "feedback went to the device chosen before";

    controller->setOutputDevice (deskLights);
    rig.handler().removeOutputDevice (rig.handler().getOutputDeviceList()->getDeviceById (deskLights));
    sendAndRunBlock (volume);
    EXPECT_TRUE (rig.sentTo ("Desk Lights").empty());
}

//==============================================================================
// The whole way: a controller moved on a MIDI input port drives a parameter of
// the project's VST3 gain plug-in through the active map, and the plug-in's
// own change comes back to the controller's output port.
TEST (MidiController, AControllerMoveReachesAPluginParameterAndThePluginAnswers)
{
    MidiDeskRig rig;
    ASSERT_NE (rig.device, nullptr);

    auto gain = rig.addGain (nullptr, 0.5f);
    ASSERT_NE (gain, nullptr);

    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    controller->setInputDevice (rig.inputId (0));
    controller->setOutputDevice (rig.outputId (0));

    auto* knob = controller->createControl (KsControl::knob);
    knob->toggleLearnMode();
    rig.ports->inject ("Desk", M::controllerEvent (1, 7, 0));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! knob->isLearning(); }));

    auto* assignment = rig.activeMap().addAssignment (knob, gain->getControllableId(), 0);
    ASSERT_NE (assignment, nullptr);
    assignment->getTransform()->setMaxOpValue (0.5f);

    auto* gainParameter = ControllerRig::parameter (*gain, 0);
    rig.ports->inject ("Desk", M::controllerEvent (1, 7, 127));
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (gainParameter->getValue() - 0.5f) < 1.0e-4f; }))
        << gainParameter->getValue();

    // The plug-in switches to its "Half" program (gain 0.5 of 0..2): 0.25,
    // which the assignment's range shows as the middle of the knob.
    rig.ports->clearSent();
    gain->getPluginInstance()->setCurrentProgram (1);
    const auto answered = runMessagesUntil ([&]
    {
        rig.runBlock();
        const auto sent = rig.sentTo ("Desk Lights");
        return ! sent.empty() && sent.back() == Bytes { 0xb0, 0x07, 0x40 };
    });
    EXPECT_TRUE (answered);
}
