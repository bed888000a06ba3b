#pragma once

#include "ControllerRig.h"
#include "ExpectedMidiBytes.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "engine/mididevices/MidiOutputDevice.h"
#include "engine/mididevices/MidiOutputDeviceList.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestMidiPorts.h"

#include <thread>

// The controller rig on the test suite's audio device, whose blocks run only
// when a test asks, with the engine's MIDI devices on the suite's in-process
// ports: the inputs "Desk" and "Pads", the outputs "Desk Lights" and "Stage".
struct MidiDeskRig : ControllerRig
{
    MidiDeskRig()
    {
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
        const auto error = core().initialise (2, 2, nullptr, false, "Test Device");
        EXPECT_TRUE (error.isEmpty()) << error;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        device = TestAudioDevice::getLastOpened();

        ports->addInput ("Desk");
        ports->addInput ("Pads");
        ports->addOutput ("Desk Lights");
        ports->addOutput ("Stage");
        core().useMidiPorts (ports);
        handler().createDevicesForAllPorts();
        core().resumeProcessing();

        // The graph takes in the new device nodes asynchronously: once a
        // message queued for each output leaves with a block, they run.
        const juce::MidiMessage probe (0xfe);

        for (auto& output : *handler().getOutputDeviceList())
            output->pushAuxMidi (&probe);

        const auto running = runMessagesUntil ([this]
        {
            runBlock();
            return ports->getNumSent ("Desk Lights") > 0 && ports->getNumSent ("Stage") > 0;
        });
        EXPECT_TRUE (running) << "the MIDI output devices do not run with the audio blocks";
        ports->clearSent();
    }

    ~MidiDeskRig() { core().suspendProcessing(); }

    AudioCore& core() { return *data->getAudioCore(); }
    MidiHandler& handler() { return *core().getMidiHandler(); }

    int inputId (int index) { return handler().getInputDeviceList()->getDevice (index)->getDeviceId(); }
    int outputId (int index) { return handler().getOutputDeviceList()->getDevice (index)->getDeviceId(); }

    // From a thread of its own, as the platform's MIDI input thread delivers.
    void inject (const juce::String& input, const juce::MidiMessage& message)
    {
        std::thread midi ([&] { ports->inject (input, message); });
        midi.join();
    }

    void runBlock() { device->runBlocks (1); }

    std::vector<expectedMidi::Bytes> sentTo (const juce::String& output) const
    {
        std::vector<expectedMidi::Bytes> result;

        for (auto& s : ports->getSent (output))
            result.push_back (expectedMidi::of (s.message));

        return result;
    }

    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    TestAudioDevice* device = nullptr;
};
