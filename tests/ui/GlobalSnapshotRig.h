/*
 * Builds a working model for snapshot tests, with dialogs replaced by hooks so that nothing waits
 * for a person. The constructor wires the MIDI input, the known plug-in type and the snapshot
 * list; tests then act through the accessors and the add helpers. A test puts names in the queue
 * before the call that asks for one, and reads the titles of the requests back from `asked`.
 */
#pragma once

#include "../support/UiTestHarness.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/DataModule.h"
#include "project/ProjectRig.h"
#include "support/TestMidiPorts.h"
#include "support/TestPlugins.h"

#include <memory>

// A model with in-process MIDI ports, its global snapshot list, and chains of
// the VST3 gain test plug-in added on demand. Names asked for are answered
// from `names` (an empty queue answers Cancel); questions are answered by the
// scripted user.
struct GlobalSnapshotRig
{
    GlobalSnapshotRig()
    {
        // The port must exist before createDevicesForAllPorts, which makes devices for the ports
        // present at that call.
        ports->addInput ("Keys");
        core().useMidiPorts (ports);
        core().getMidiHandler()->createDevicesForAllPorts();
        chains().askYesNo = [] (const juce::String&, const juce::String&) { return true; };
        data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
        data->createGlobalSnapshotList (nullptr);
        // Set after the list is created, because list() dereferences it. The title is recorded
        // before the queue is checked, so a cancelled request shows up too.
        list().askForName = [this] (const juce::String& title, const juce::String&, juce::String& name) {
            asked.add (title);

            if (names.isEmpty())
                return false;

            name = names[0];
            names.remove (0);
            return true;
        };
    }

    ~GlobalSnapshotRig()
    {
        // Cleared in the destructor body, while the model, the ports and the name queue still
        // exist.
        list().clearAll();
        chains().removeAllChains();
    }

    AudioCore& core() { return *data->getAudioCore(); }
    ChainManager& chains() { return *core().getChainManager(); }
    GlobalSnapshotList& list() { return *data->getGlobalSnapshotList(); }

    GlobalSnapshot* addSnapshot (const juce::String& name) { return list().createSnapshotWithDialog (name); }

    std::shared_ptr<ProcessorChain> addChain (const juce::String& name)
    {
        auto chain = chains().createChain (name);
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        chain->changeBusesLayout (stereo);
        return chain;
    }

    std::shared_ptr<PluginContainer> addPlugin (const juce::String& name, ProcessorChain* chain)
    {
        // Stays null if no plug-in could be made, and the caller then gets null with nothing
        // inserted.
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, chain == nullptr, chain);

        if (plugin == nullptr)
            return nullptr;

        plugin->setName (name, false);

        if (chain != nullptr)
            chain->insertPlugin (plugin, -1);

        return plugin;
    }

    // Members are destroyed in reverse order, so the scripted user is there before the model and
    // outlives it.
    projecttest::ScriptedUser user;
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    DataModule::Ptr data { new DataModule (false) };
    juce::StringArray names, asked;
};

// A left click at (x, 4) on a tree row, as the tree hands it to the item.
inline juce::MouseEvent leftClickOn (juce::Component& tree, int x)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at ((float) x, 4.0f);
    const auto now = juce::Time::getCurrentTime();
    // Press and event share one place and time, with one click and no drag, so this reads as a
    // plain click.
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &tree, &tree, now, at, now, 1, false);
}
