#pragma once

#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/midi/MidiSendCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "engine/mididevices/MidiOutputDevice.h"
#include "engine/mididevices/MidiOutputDeviceList.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "support/TestEngine.h"
#include "support/TestMidiPorts.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"
#include "ui/cues/pages/messages/MidiSendCueEditor.h"
#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

#include <thread>

// A data module on the suite's test device, whose blocks run when a test asks,
// with the suite's in-process MIDI ports as its devices (input "Keys",
// output "Stage"), the cue engine running, one cue list holding the Send MIDI
// cue the page edits, and the VST3 "Kestrum Test MIDI" plug-in in the graph.
struct MidiSendPageRig
{
    MidiSendPageRig()
    {
        saved = ProjectDialogs::askYesNoCancel;
        ProjectDialogs::askYesNoCancel = [this] (const juce::String& title, const juce::String&) {
            questions.add (title);
            return ProjectDialogs::Answer::cancel;
        };

        ports->addInput ("Keys");
        ports->addOutput ("Stage");
        core().useMidiPorts (ports);
        handler().createDevicesForAllPorts();
        core().resumeProcessing();

        manager().startProcessing();
        list = manager().addCueList();
        cue = new MidiSendCue();
        list->insertCue (cue, -1, false);
        ui::pumpMessages (30);
        save();
    }

    // Saves the project into the test's file, so that it has no unsaved
    // changes.
    void save()
    {
        const auto savedChooser = ProjectDialogs::chooseFileToSave;
        ProjectDialogs::chooseFileToSave = [this] (const juce::String&, const juce::File&, const juce::String&) { return projectFile.getFile(); };
        EXPECT_TRUE (data().getProject()->saveProject());
        ProjectDialogs::chooseFileToSave = savedChooser;
        EXPECT_FALSE (data().getProject()->hasUnsavedChanges());
    }

    ~MidiSendPageRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        manager().reset();
        core().suspendProcessing();
        ProjectDialogs::askYesNoCancel = saved;
        ui::pumpMessages (20);
    }

    AudioCore& core() { return engine.core(); }
    DataModule& data() { return *engine.data; }
    MidiHandler& handler() { return *core().getMidiHandler(); }
    CueListManager& manager() { return *data().getCueListManager(); }
    int stageId() { return handler().getOutputDeviceList()->getDevice (0)->getDeviceId(); }
    MidiInputDevice& keys() { return *handler().getInputDeviceList()->getDevice (0); }

    // The MIDI test plug-in as a free plug-in of the graph, let in to process.
    PluginContainer* addMidiPlugin()
    {
        std::shared_ptr<PluginContainer> plugin;
        data().addPlugin (plugin, testplugins::describe (testplugins::Kind::midi), 0, true, nullptr);
        EXPECT_NE (plugin, nullptr);

        if (plugin != nullptr)
            plugin->suspend (false);

        ui::pumpMessages (50); // the graph takes the node in on the message thread
        return plugin.get();
    }

    // MIDI arrives on a thread of its own, as from the platform's input.
    void playOnKeys (const juce::MidiMessage& message)
    {
        std::thread midi ([&] { ports->inject ("Keys", message); });
        midi.join();
    }

    // GO: the list fires its next cue, the cue engine runs it, and blocks run
    // until the port has heard that many messages.
    bool goUntilStageHears (int numMessages)
    {
        list->go();
        return runMessagesUntil ([&] {
            engine.device->runBlocks (1);
            return ports->getNumSent ("Stage") >= numMessages;
        });
    }

    // Closing the project: whether it asked to save first (the question is
    // answered Cancel, so nothing closes).
    bool closingAsksToSave()
    {
        questions.clear();
        data().getProject()->closeProject();
        return questions.contains ("Save Project?");
    }

    juce::TemporaryFile projectFile { ".ksp" };
    TestEngine engine { 0 };
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    CueList* list = nullptr;
    MidiSendCue* cue = nullptr; // owned by the list
    juce::StringArray questions;
    decltype (ProjectDialogs::askYesNoCancel) saved;
};

// The page painted over the cue editor's ground, as the frame shows it.
inline juce::Image paintOnPanel (juce::Component& page)
{
    return ui::paintInto (page.getWidth(), page.getHeight(), [&] (juce::Graphics& g) {
        g.fillAll (UiColours::panelBackground);
        page.paintEntireComponent (g, false);
    });
}

inline juce::String hexOf (const juce::MidiMessage* m)
{
    return m == nullptr ? juce::String ("none") : juce::String::toHexString (m->getRawData(), m->getRawDataSize(), 1);
}

// The main message and the extra ones, as hex, in the order the cue sends them.
inline juce::StringArray messagesOf (MidiSendCue& cue)
{
    juce::StringArray all { hexOf (cue.getMidiMessage()) };

    for (int i = 0; i < cue.getNumExtraMessages(); ++i)
        all.add (hexOf (cue.getExtraMessage (i)));

    return all;
}
