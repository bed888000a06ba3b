#pragma once

#include "../PluginWindowRig.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "engine/mididevices/MidiOutputDeviceList.h"
#include "processors/midi/MidiProperties.h"
#include "support/ChangeCount.h"
#include "support/TestMidiPorts.h"


// The plug-in window rig with the suite's in-process MIDI ports as the MIDI
// devices: inputs "Keys" (node 10) and "Pads" (node 11), outputs "Synth"
// (node 64) and "Lights" (node 65). The test device runs a block only when
// asked (runBlocks), so what reaches an output is known block by block.
struct MidiPanelRig : PluginWindowRig
{
    MidiPanelRig()
    {
        ports->addInput ("Keys");
        ports->addInput ("Pads");
        ports->addOutput ("Synth");
        ports->addOutput ("Lights");
        core().useMidiPorts (ports);
        core().getMidiHandler()->createDevicesForAllPorts();
        data().getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::midi));
        core().resumeProcessing();
    }

    AudioEngine::Router& router() { return *core().getRouter(); }

    // Notes on "Keys" reach the plug-in (let in to process, as a plug-in the
    // user adds is) and what it sends goes to "Synth".
    void patchKeysThroughToSynth (KsProcessorBase& processor)
    {
        processor.suspend (false);
        const auto id = (std::uint32_t) processor.getProcessorId();
        EXPECT_TRUE (router().connectMidi (10, id, true, true));
        EXPECT_TRUE (router().addConnection (id, 64, AudioEngine::midiChannelIndex, AudioEngine::midiChannelIndex, true));
        ui::pumpMessages (50); // the graph is rebuilt on the message thread
    }

    // Injects the note on "Keys", runs two blocks and answers the notes (not
    // the plug-in's own controllers) that left through "Synth".
    juce::Array<int> playNote (int note)
    {
        ports->clearSent();
        ports->inject ("Keys", juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
        engine.device->runBlocks (2);
        juce::Array<int> notes;

        for (const auto& sent : ports->getSent ("Synth"))
            if (sent.message.isNoteOn())
                notes.add (sent.message.getNoteNumber());

        return notes;
    }

    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
};
