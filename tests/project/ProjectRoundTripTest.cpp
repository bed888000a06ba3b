/*
 * Builds a show with a distinctive value in many kinds of project data, saves it, closes it, loads
 * the file and checks what came back. buildShow fills a ShowRig and returns the ids it made,
 * because the plug-ins, cues and controllers themselves are gone once the project closes. The
 * first test then looks the loaded objects up by those ids, compares the sound before and after,
 * and saves again. The two files are compared as trees: snapshots are sorted first, and
 * differences that a save makes by itself are filtered out. The second test edits a saved file to
 * carry older version numbers and measures the input gain the loaded plug-ins apply.
 */
#include "ProjectRig.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "control/osc/OSCcontrol.h"
#include "control/osc/OSCcontroller.h"
#include "control/midi/MidiControl.h"
#include "control/midi/MidiController.h"
#include "cues/CommentCue.h"
#include "cues/CueControlCue.h"
#include "cues/CueGroup.h"
#include "cues/processors/ProcessorStateCues.h"
#include "cues/processors/SnapshotCues.h"
#include "cues/TempoChangeCue.h"
#include "cues/CueTrigger.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "engine/mididevices/MidiOutputDevice.h"
#include "engine/mididevices/MidiOutputDeviceList.h"
#include "engine/graph/Router.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/midi/MidiProperties.h"
#include "project/files/ProjectStream.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestMidiPorts.h"

#include <gtest/gtest.h>

#include <regex>

using namespace projecttest;
using namespace AudioEngine;

namespace
{
// Where two stored trees part, as "path: what", so that a failure names the
// value that was lost rather than just the section.
void collectDifferences (const juce::ValueTree& a, const juce::ValueTree& b, const juce::String& path, juce::StringArray& out)
{
    // The caller passes an empty path, so the root reads "/KestrumProjectFile" and its ninth
    // child, if a GlobalSnapshot, "/KestrumProjectFile[8]/GlobalSnapshot". isRewrittenBySave
    // matches on this exact form, so a change to the format here has to be made there as well.
    const auto here = path + "/" + a.getType().toString();

    // Nodes of different types share no meaningful properties, so one line is reported and the
    // subtree is left alone instead of listing each value in it as lost or new.
    if (a.getType() != b.getType())
    {
        out.add (here + ": type became " + b.getType().toString());
        return;
    }

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);

        if (! b.hasProperty (name))
            out.add (here + "." + name.toString() + ": lost (" + a[name].toString() + ")");
        else if (a[name] != b[name])
            out.add (here + "." + name.toString() + ": " + a[name].toString() + " became " + b[name].toString());
    }

    // The loop above sees just what the first tree has; this second pass finds properties that
    // exist in the second tree alone.
    for (int i = 0; i < b.getNumProperties(); ++i)
        if (! a.hasProperty (b.getPropertyName (i)))
            out.add (here + "." + b.getPropertyName (i).toString() + ": appeared");

    // A differing count is reported once, and the children both sides have are still compared by
    // position. One child missing near the front therefore shifts the later ones and yields a run
    // of differences; the count line is the one to read first.
    if (a.getNumChildren() != b.getNumChildren())
        out.add (here + ": " + juce::String (a.getNumChildren()) + " children became " + juce::String (b.getNumChildren()));

    for (int i = 0; i < juce::jmin (a.getNumChildren(), b.getNumChildren()); ++i)
        collectDifferences (a.getChild (i), b.getChild (i), here + "[" + juce::String (i) + "]", out);
}

// What a save writes anew each time: the last state and each plug-in's present
// state are captured at the save, under fresh ids and times; and a loaded cue
// list names itself "Generic Cue" until the user names it.
bool isRewrittenBySave (const juce::String& difference)
{
    // Searched for anywhere in the text, so it matches a plug-in at whatever depth it is stored.
    // Just these two properties are excused: a difference in another property of PluginSnapshot
    // still fails the test.
    static const std::regex pluginState (R"(/Plugin\[\d+\]/PluginSnapshot\.(uId|updateTime):.*)");

    // The paths below contain the position of the snapshot among the root's children, so a new
    // section stored before it changes the 8 and the exceptions stop matching. In the last pattern
    // the two spaces are intended: an empty old value prints as nothing between ": " and " became
    // ".
    return std::regex_search (difference.toStdString(), pluginState)
        || difference.startsWith ("/KestrumProjectFile[8]/GlobalSnapshot.GSid:")
        || difference.startsWith ("/KestrumProjectFile[8]/GlobalSnapshot.GSupdateTime:")
        || difference.startsWith ("/KestrumProjectFile[8]/GlobalSnapshot[0]/Workspace.WorkspaceId:")
        || difference.endsWith ("/CueList.DefaultName:  became Generic Cue");
}

// A snapshot lists its patch sources in the router's node order and its
// plug-ins in the plug-in list's order, both of which follow the order the
// processors came into being: free plug-ins before chains after a load. That
// order means nothing to a snapshot, so snapshots are compared sorted.
struct ByKey
{
    std::function<juce::int64 (const juce::ValueTree&)> key;

    // ValueTree::sort wants a negative, zero or positive int. The keys are compared rather than
    // subtracted, since a 64-bit difference could be cut to the wrong sign when narrowed to int.
    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        return key (a) < key (b) ? -1 : (key (a) > key (b) ? 1 : 0);
    }
};

// Returns a sorted deep copy and leaves the given tree as it was. The copy is needed because a
// ValueTree is a handle to shared data, so sorting the argument directly would reorder the
// caller's tree too.
juce::ValueTree withSnapshotsSorted (const juce::ValueTree& root)
{
    auto tree = root.createCopy();
    // Joins node and channel into one number: node 3, channel 2 gives 30002, and node 4, channel 0
    // gives 40000. The order is by node first as long as channel numbers stay below 10000.
    const ByKey bySource { [] (const juce::ValueTree& t) { return (juce::int64) t["nodeId"] * 10000 + (int) t["channelId"]; } };
    const ByKey byPlugin { [] (const juce::ValueTree& t) { return (juce::int64) t["PluginId"]; } };

    // Walks down recursively; the lambda captures itself by reference, which works because sortIn
    // lives until the function returns. The tree is passed by value, but that copies the handle
    // and not the data, so the sorts take effect in the copy made above.
    std::function<void (juce::ValueTree, bool)> sortIn = [&] (juce::ValueTree t, bool inSnapshot)
    {
        // Once set, the flag stays set for the whole subtree. Plugins nodes are thus sorted inside
        // a snapshot only; elsewhere their order is left alone, so a change of order there still
        // shows up as a difference.
        inSnapshot = inSnapshot || t.hasType ("GlobalSnapshot");

        // The last argument keeps entries with equal keys in their stored order, so several
        // patches from one source channel are still compared in the order the file has them.
        if (t.hasType ("AudioPatch") || t.hasType ("MidiPatch"))
            t.sort (bySource, nullptr, true);
        else if (inSnapshot && t.hasType ("Plugins"))
            t.sort (byPlugin, nullptr, true);

        for (auto child : t)
            sortIn (child, inSnapshot);
    };

    sortIn (tree, false);
    return tree;
}

// A rig with something non-default in every section a project stores: the
// project's VST3 test plug-ins and a Debian LV2 plug-in, free and in a chain,
// routed from and to the hardware (a virtual output too) and between each
// other, audio and MIDI, a tempo, global snapshots, two cue lists, and an OSC
// and a MIDI controller with a map. It runs on the test suite's audio device
// and in-process MIDI ports.
struct ShowRig : ProjectRig
{
    ShowRig()
    {
        device = openTestDevice (core(), 4, 4);
        ports->addInput ("Desk");
        ports->addOutput ("Desk Lights");
        // The ports are added and handed to the core before devices are created for them;
        // createDevicesForAllPorts works from the ports that exist when it is called.
        core().useMidiPorts (ports);
        core().getMidiHandler()->createDevicesForAllPorts();
        core().resumeProcessing(); // as the program does once its device is open

        // The engine's own boxes: a project with virtual channels reopens
        // with the device "missing" them, which the engine tells in a box.
        core().showMessage = [this] (const juce::String& title, const juce::String&) { engineMessages.add (title); };
        // Each question is answered with no, and its title is kept next to the message titles, so
        // a test can look for a particular box in engineMessages.
        core().askYesNo = [this] (const juce::String& title, const juce::String&) { engineMessages.add (title); return false; };
        data->createGlobalSnapshotList (nullptr);

        juce::LV2PluginFormat lv2;
        // When the plug-in is not installed the list stays empty and lv2Type keeps its default,
        // with an empty fileOrIdentifier. The test checks for that before it builds the show.
        juce::OwnedArray<juce::PluginDescription> types;
        lv2.findAllTypesForFile (types, "http://gareus.org/oss/lv2/nodelay");

        if (! types.isEmpty())
            lv2Type = *types[0];

        auto& known = data->getPluginManager()->getKnownPlugins();
        known.addType (testplugins::describe (testplugins::Kind::latency));
        known.addType (testplugins::describe (testplugins::Kind::midi));
        known.addType (lv2Type);
    }

    // Runs before the base class and its data are destroyed, so processing is stopped and the
    // device closed while the core they belong to still exists.
    ~ShowRig()
    {
        core().suspendProcessing();
        core().closeAudioDevice();
    }

    AudioCore& core() { return *data->getAudioCore(); }
    Router& router() { return *core().getRouter(); }
    ControllerManager& controllers() { return *data->getControllerManager(); }
    GlobalSnapshotList& snapshots() { return *data->getGlobalSnapshotList(); }

    // Adds a plug-in outside any chain; the null last argument is where buildShow passes a chain.
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and null
    // comes back, which the caller has to expect.
    std::shared_ptr<PluginContainer> addFree (const juce::PluginDescription& type)
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, type, 0, true, nullptr);
        EXPECT_NE (plugin, nullptr) << type.name;

        if (plugin != nullptr)
            plugin->suspend (false); // placed in the graph suspended, as the user's additions are until they are set up

        return plugin;
    }

    static void setParameter (PluginContainer& plugin, int index, float value)
    {
        // Values are normalised to the range 0 to 1, as for any JUCE parameter. The host is
        // notified as well, so the change travels the same way as one made in a plug-in's editor.
        plugin.getPluginParameters()[index]->setValueNotifyingHost (value);
    }

    static float getParameter (PluginContainer& plugin, int index) { return plugin.getPluginParameters()[index]->getValue(); }

    // The rig's output on a channel once gain ramps, fades and the latency
    // plug-in's delay have passed: what the audience hears of it.
    static float settledOutput (int channel)
    {
        auto* device = TestAudioDevice::getLastOpened();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the graph rebuilds on a message
        device->runBlocks (100);
        return device->getLastOutputSample (channel);
    }

    PluginContainer* plugin (int id) { return data->getPluginManager()->getPluginById (id); }

    // The constructor adds one port in each direction, so device 0 is "Desk" here and "Desk
    // Lights" in the output list below.
    int midiInputId() { return core().getMidiHandler()->getInputDeviceList()->getDevice (0)->getDeviceId(); }
    int midiOutputId() { return core().getMidiHandler()->getOutputDeviceList()->getDevice (0)->getDeviceId(); }

    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    juce::StringArray engineMessages;
    TestAudioDevice* device = nullptr;
    juce::PluginDescription lv2Type;
};

// Plain numbers taken while the show is built, so they stay usable after the project closes and
// its objects are destroyed. A field left at 0 was not reached by buildShow.
struct Ids
{
    int lead = 0, delay = 0, midiSource = 0, chainedLv2 = 0, chain = 0, chainGain = 0, chainLatency = 0;
    int verse = 0, chorus = 0;
    int list = 0, comment = 0, tempoCue = 0, gainCue = 0, snapshotCue = 0, group = 0, groupChild = 0, secondList = 0;
    juce::uint32 controller = 0, midiController = 0;
    int midiInput = 0, midiOutput = 0;
    juce::int32 control = 0, map = 0;
};

// Fills the rig and returns the ids the test looks up later. The values are picked to be
// recognisable, and the test expects the same numbers, so a change here needs the matching change
// there. The order of steps counts: processors exist before they are connected, and snapshots,
// cues and assignments come after what they refer to.
Ids buildShow (ShowRig& rig)
{
    Ids ids;
    auto gainType = testplugins::describe (testplugins::Kind::gain);

    auto lead = rig.addFree (gainType);
    lead->setName ("Lead");
    // A first value only. It is raised to 0.75 between the two global snapshots below, and 0.75 is
    // what the loaded project has to show.
    lead->setInputGain (0.5f);
    ShowRig::setParameter (*lead, 0, 0.3f);
    ids.lead = lead->getProcessorId();
    lead->getPluginSnapshotList().createSnapshot ("Soft");
    lead->setMidiChannels (juce::Array<int> { 3, 4 });
    lead->getMidiProperties().getModifiers().setTranspose (-12, false, false);
    lead->setUseMinimalView (true);

    auto delay = rig.addFree (rig.lv2Type);
    ShowRig::setParameter (*delay, 0, 0.25f);
    delay->setOutputGain (1.5f);
    delay->setIsolated (true);
    delay->setAudioMute (true);
    delay->setMidiMute (true, false);
    ids.delay = delay->getProcessorId();

    auto chainGain = rig.addGainInChain();
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    rig.chain->changeBusesLayout (stereo);
    ShowRig::setParameter (*chainGain, 0, 0.8f);
    std::shared_ptr<PluginContainer> chainLatency;
    rig.data->addPlugin (chainLatency, testplugins::describe (testplugins::Kind::latency), 0, false, rig.chain.get());
    // Position -1 appends. The gain plug-in is already in the chain, so the two calls give gain,
    // latency, LV2, which the test reads back at positions 0, 1 and 2.
    rig.chain->insertPlugin (chainLatency, -1);
    ShowRig::setParameter (*chainLatency, 0, 0.1f);
    std::shared_ptr<PluginContainer> chainedLv2;
    rig.data->addPlugin (chainedLv2, rig.lv2Type, 0, false, rig.chain.get());
    rig.chain->insertPlugin (chainedLv2, -1);
    ShowRig::setParameter (*chainedLv2, 0, 0.75f);
    ids.chainedLv2 = chainedLv2->getProcessorId();
    rig.chain->getSnapshotList().createSnapshot ("Dry");
    rig.chain->setBypassed (true);
    rig.chain->setName ("Vocals");
    rig.chain->setColour (0xff2a9d8fu);
    rig.chain->setManualDelayMs (12.5f);
    rig.chain->setIsolated (true);
    ids.chain = rig.chain->getProcessorId();
    ids.chainGain = chainGain->getProcessorId();
    ids.chainLatency = chainLatency->getProcessorId();
    // Lets messages queued by the additions and the layout change run before the router is asked
    // to connect the new nodes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    auto& router = rig.router();
    // The arguments are source node, destination node, source channel, destination channel. The
    // first three calls form the path that the test listens to: hardware input 0, chain channel 0,
    // lead channel 1, hardware output 3.
    EXPECT_TRUE (router.addConnection (hardwareInputNodeId, (std::uint32_t) ids.chain, 0, 0, false));
    EXPECT_TRUE (router.addConnection ((std::uint32_t) ids.chain, (std::uint32_t) ids.lead, 0, 1, false));
    EXPECT_TRUE (router.addConnection ((std::uint32_t) ids.lead, hardwareOutputNodeId, 1, 3, false));
    EXPECT_TRUE (router.addConnection (hardwareInputNodeId, (std::uint32_t) ids.delay, 2, 0, false));
    EXPECT_TRUE (router.addConnection ((std::uint32_t) ids.delay, (std::uint32_t) ids.lead, 0, 0, false));

    auto midiSource = rig.addFree (testplugins::describe (testplugins::Kind::midi));
    ids.midiSource = midiSource->getProcessorId();
    EXPECT_TRUE (router.addConnection ((std::uint32_t) ids.midiSource, (std::uint32_t) ids.chain, midiChannelIndex, midiChannelIndex, false));
    ids.midiInput = rig.midiInputId();
    ids.midiOutput = rig.midiOutputId();
    // A MIDI input device is a node in the router too, addressed by its device id, so that id has
    // to survive the load for this connection to come back.
    EXPECT_TRUE (router.addConnection ((std::uint32_t) ids.midiInput, (std::uint32_t) ids.chain, midiChannelIndex, midiChannelIndex, false));

    rig.project().setDescription ("Saturday show");
    rig.project().setSetBypassWhenEnabled (true);
    rig.project().setUseSIPmode (true);
    rig.core().getGraphProcessor()->setTempoAndTimeSignature (97.0, 7, 8);
    rig.core().setOutputLabel (3, "Wedge");
    // The device has four outputs, numbered 0 to 3, so the first virtual output becomes channel 4.
    // It has to exist before the connection to it is made below.
    rig.core().addVirtualOutput();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (router.addConnection ((std::uint32_t) ids.lead, hardwareOutputNodeId, 0, 4, false)) << "to the virtual output";

    auto* verse = rig.snapshots().createSnapshotWithDialog ("Verse");
    // Changed between the two snapshots, so that "Verse" and "Chorus" are made from different
    // states of the rig. This is also the live value at the time of the save.
    lead->setInputGain (0.75f);
    auto* chorus = rig.snapshots().createSnapshotWithDialog ("Chorus");

    // The code below dereferences both, so a failure ends the build here and the remaining ids
    // stay 0.
    if (verse == nullptr || chorus == nullptr)
    {
        ADD_FAILURE() << "the global snapshots could not be made";
        return ids;
    }

    // Filters are set on "Verse" alone; the test also checks that "Chorus" does not filter the
    // delay, which would reveal filters applied to the wrong snapshot.
    verse->getFilter().setFiltered (GlobalSnapshotFilter::Keys::tempoSync, true);
    verse->getFilter().setProcessorFiltered (ids.delay, true);
    ids.verse = verse->getId();
    ids.chorus = chorus->getId();
    // Recalled so that a current snapshot exists when the project is saved. Without it, the later
    // check that no snapshot is current after loading would prove nothing.
    rig.snapshots().recallSnapshot (chorus);
    rig.snapshots().setTrigger (juce::MidiMessage::programChange (2, 5), verse);

    auto& cues = *rig.data->getCueListManager();
    cues.setShowControlEnabled (true);
    cues.setShowControlId (17);
    auto* list = cues.addCueList();
    list->setName ("Main");
    list->setListNumber ("2");
    list->setShowMode (true);
    ids.list = list->getUid();

    auto* comment = new CommentCue();
    comment->setComment ("house lights down");
    auto* tempo = new TempoChangeCue();
    tempo->setTempo (132.0f);
    tempo->setTimeSigUpper (3);
    auto* gainCue = new GainChangeCue();
    gainCue->setTargetProcessor (lead.get());
    gainCue->setInputGain (0.25f, false);
    gainCue->setOutputGain (2.0f, false);
    gainCue->setFadeTime (1500);
    auto* snapshotCue = new GlobalSnapshotCue();
    snapshotCue->setGlobalSnapshot (verse);
    auto* group = new CueGroup();
    group->setName ("Encore");
    auto* groupChild = new CommentCue();
    groupChild->setComment ("inside the group");
    // The child joins the group before the group joins the list, so the list receives the group
    // complete.
    group->insertCue (groupChild, 0, true);

    comment->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100));
    comment->getOscTrigger().setAddress ("/show/house");

    int index = 0;

    // The pointers have different types, so the list type is spelled out for the loop to treat
    // them all as Cue. They land at positions 0 to 4, the order of expectedCues in the test.
    for (Cue* cue : std::initializer_list<Cue*> { comment, tempo, gainCue, snapshotCue, group })
        list->insertCue (cue, index++, true);

    // Message and address were set before the insertion, but the triggers are switched on after
    // it, when the cue belongs to a list they can be registered with. The test asks the loaded
    // list whether the OSC trigger is registered.
    comment->getMidiTrigger().setActive (true);
    comment->getOscTrigger().setActive (true);
    ids.comment = comment->getUid();
    ids.tempoCue = tempo->getUid();
    ids.gainCue = gainCue->getUid();
    ids.snapshotCue = snapshotCue->getUid();
    ids.group = group->getUid();
    ids.groupChild = groupChild->getUid();

    auto* second = cues.addCueList();
    second->setName ("Effects");
    auto* stateCue = new PluginStateCue();
    stateCue->setTargetProcessor (delay.get());
    stateCue->setBypass (true, false);
    second->insertCue (stateCue, 0, true);
    auto* controlCue = new CueControlCue();
    controlCue->setControlAction (2);
    // Refers by uid to a list and a cue outside its own list, so the reference holds after loading
    // only if both uids come back unchanged.
    controlCue->setExternalListId (list->getUid());
    controlCue->setExternalCueId (gainCue->getUid());
    second->insertCue (controlCue, 1, true);
    auto* pluginSnapshotCue = new PluginSnapshotCue();
    pluginSnapshotCue->setTargetProcessor (lead.get());
    // Snapshot 0 is "Soft", made on the lead plug-in at the start; the cue therefore depends on
    // the plug-in's own snapshots being stored as well.
    pluginSnapshotCue->setSnapshot (lead->getPluginSnapshotList().getSnapshot (0));
    pluginSnapshotCue->setLoadChunks (true);
    second->insertCue (pluginSnapshotCue, 2, true);
    ids.secondList = second->getUid();

    auto* osc = new OSCcontroller (rig.data.get());
    osc->setName ("Desk");
    osc->setSendPort (9123);
    osc->setHostAddress ("127.0.0.1");
    rig.controllers().addController (osc);
    // The fader is created before the button, so it is control 0 and the button control 1 when the
    // test reads them back.
    auto* fader = static_cast<OSCcontrol*> (osc->createControl (KsControl::fader));
    fader->setAddress ("/desk/fader1");
    auto* button = osc->createControl (KsControl::button);
    ids.controller = osc->getUid();
    ids.control = fader->getId();

    auto* keys = new MidiController (*rig.data);
    keys->setName ("Keys");
    rig.controllers().addController (keys);
    keys->setInputDevice (ids.midiInput);
    keys->setOutputDevice (ids.midiOutput);
    auto* knob = static_cast<MidiControl*> (keys->createControl (KsControl::knob));
    knob->learnFromMessage (juce::MidiMessage::controllerEvent (1, 7, 64));
    ids.midiController = keys->getUid();

    auto* map = rig.controllers().addNewMap();
    map->setName ("Show Map");
    // One assignment goes to the lead plug-in and two go to the chain, from controls of two
    // different controllers. The test counts them the same way: three in the map, one on the lead,
    // two on the chain.
    EXPECT_NE (map->addAssignment (fader, lead->getControllableId(), 0), nullptr);
    EXPECT_NE (map->addAssignment (button, rig.chain->getControllableId(), KsProcessorBase::bypassParameter), nullptr);
    EXPECT_NE (map->addAssignment (knob, rig.chain->getControllableId(), KsProcessorBase::enableParameter), nullptr);
    rig.controllers().setActiveMap (map);
    ids.map = map->getMapId();

    // Runs what the last changes have queued, so that the test measures and saves a rig that has
    // settled.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return ids;
}
} // namespace

// Everything of a show comes back from its file as it was saved, with the same
// ids, and a second save of the loaded project writes the same file.
TEST (ProjectRoundTrip, EverySectionComesBackWithItsIdsAndValues)
{
    ShowRig rig;

    // Checked before buildShow, which needs this plug-in twice, free and in the chain, and
    // dereferences what it gets.
    if (rig.lv2Type.fileOrIdentifier.isEmpty())
        KS_MISSING_DEPENDENCY() << "x42-plugins (nodelay.lv2) is not installed";

    const auto ids = buildShow (rig);
    const auto heard = ShowRig::settledOutput (3);
    // Silence would make the comparison after loading pass for a rig that has lost its routing or
    // its gain, so a sound is required first.
    ASSERT_NE (heard, 0.0f);
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    const auto saved = readProject (show);

    // Called without a file this leaves an empty project, and the count of 0 proves it, so
    // whatever is found below was read from the file. Called with a file it closes and then opens
    // that file.
    ASSERT_TRUE (rig.project().closeProject());
    ASSERT_EQ (rig.numPlugins(), 0);
    ASSERT_TRUE (rig.project().closeProject (show));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (rig.user.asked.isEmpty()) << rig.user.asked.joinIntoString (", ");
    EXPECT_FALSE (rig.engineMessages.contains ("Different audio device"));

    // Plug-ins, with their ids, names, states and processor settings.
    auto* lead = rig.plugin (ids.lead);
    auto* delay = rig.plugin (ids.delay);
    auto* chainGain = rig.plugin (ids.chainGain);
    auto* chainLatency = rig.plugin (ids.chainLatency);
    ASSERT_TRUE (lead != nullptr && delay != nullptr && chainGain != nullptr && chainLatency != nullptr);
    // Three free plug-ins (lead, delay, MIDI source) and three in the chain (gain, latency, LV2).
    EXPECT_EQ (rig.numPlugins(), 6);
    EXPECT_EQ (lead->getName(), "Lead");
    EXPECT_NEAR (ShowRig::getParameter (*lead, 0), 0.3f, 1e-5f);
    EXPECT_EQ (lead->getMidiProperties().getMidiChannels(), juce::Array<int> ({ 3, 4 }));
    EXPECT_EQ (lead->getMidiProperties().getModifiers().getTranspose(), -12);
    EXPECT_TRUE (delay->isAudioMuted());
    EXPECT_TRUE (delay->isMidiMuted());
    EXPECT_TRUE (lead->getUseMinimalView());
    ASSERT_EQ (lead->getPluginSnapshotList().getNumSnapshots(), 1);
    EXPECT_EQ (lead->getPluginSnapshotList().getSnapshot (0)->getName(), "Soft");
    // The value set between the two global snapshots, not the 0.5 the plug-in was first given.
    EXPECT_FLOAT_EQ (lead->getInputGain(), 0.75f);
    EXPECT_NEAR (ShowRig::getParameter (*delay, 0), 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ (delay->getOutputGain(), 1.5f);
    EXPECT_TRUE (delay->isIsolated());
    EXPECT_EQ (delay->getPluginDescription().fileOrIdentifier, rig.lv2Type.fileOrIdentifier);
    EXPECT_NEAR (ShowRig::getParameter (*chainGain, 0), 0.8f, 1e-5f);
    EXPECT_NEAR (ShowRig::getParameter (*chainLatency, 0), 0.1f, 1e-5f);

    // The chain, its order and state.
    ASSERT_EQ (rig.numChains(), 1);
    auto* chain = rig.data->getAudioCore()->getChainManager()->getChain (0);
    EXPECT_EQ (chain->getProcessorId(), ids.chain);
    EXPECT_TRUE (chain->isBypassed());
    EXPECT_EQ (chain->getName(), "Vocals");
    EXPECT_EQ (chain->getColour(), 0xff2a9d8fu);
    EXPECT_FLOAT_EQ (chain->getManualDelayMs(), 12.5f);
    EXPECT_TRUE (chain->isIsolated());
    ASSERT_EQ (chain->getSnapshotList().getNumSnapshots(), 1);
    EXPECT_EQ (chain->getSnapshotList().getSnapshot (0)->getName(), "Dry");
    ASSERT_EQ (chain->getNumPlugins(), 3);
    EXPECT_EQ (chain->getPlugin (2)->getProcessorId(), ids.chainedLv2);
    EXPECT_NEAR (ShowRig::getParameter (*chain->getPlugin (2), 0), 0.75f, 1e-3f);
    EXPECT_EQ (chain->getPlugin (0)->getProcessorId(), ids.chainGain);
    EXPECT_EQ (chain->getPlugin (1)->getProcessorId(), ids.chainLatency);

    // Routing, to and from the hardware and between processors.
    auto& router = rig.router();
    // isConnected takes each node followed by its channel, while addConnection takes both nodes
    // and then both channels. The lead's connection is (lead, output, 1, 3) when made and (lead,
    // 1, output, 3) when checked.
    EXPECT_TRUE (router.isConnected (hardwareInputNodeId, 0, (std::uint32_t) ids.chain, 0));
    EXPECT_TRUE (router.isConnected ((std::uint32_t) ids.chain, 0, (std::uint32_t) ids.lead, 1));
    EXPECT_TRUE (router.isConnected ((std::uint32_t) ids.lead, 1, hardwareOutputNodeId, 3));
    EXPECT_TRUE (router.isConnected (hardwareInputNodeId, 2, (std::uint32_t) ids.delay, 0));
    EXPECT_TRUE (router.isConnected ((std::uint32_t) ids.delay, 0, (std::uint32_t) ids.lead, 0));
    EXPECT_TRUE (router.isConnected ((std::uint32_t) ids.midiSource, midiChannelIndex, (std::uint32_t) ids.chain, midiChannelIndex));
    EXPECT_TRUE (router.isConnected ((std::uint32_t) ids.midiInput, midiChannelIndex, (std::uint32_t) ids.chain, midiChannelIndex));

    // Project settings.
    EXPECT_EQ (rig.project().getDescription(), "Saturday show");
    EXPECT_TRUE (rig.project().getSetBypassWhenEnabled());
    EXPECT_TRUE (rig.project().getUseSIPmode());

    // Tempo.
    auto& transport = *rig.data->getAudioCore()->getGraphProcessor();
    EXPECT_DOUBLE_EQ (transport.getTempo(), 97.0);
    EXPECT_EQ (transport.getTimeSignatureNumerator(), 7);
    EXPECT_EQ (transport.getTimeSignatureDenominator(), 8);
    EXPECT_EQ (rig.data->getAudioCore()->getOutputLabels()[3], "Wedge");
    EXPECT_EQ (rig.data->getAudioCore()->getNumVirtualOutputs(), 1);
    EXPECT_TRUE (router.isConnected ((std::uint32_t) ids.lead, 0, hardwareOutputNodeId, 4));

    // Global snapshots, none shown as recalled.
    auto& snapshots = rig.snapshots();
    ASSERT_EQ (snapshots.getNumSnapshots(), 2);
    EXPECT_EQ (snapshots.getSnapshot (0)->getId(), ids.verse);
    EXPECT_EQ (snapshots.getSnapshot (0)->getName(), "Verse");
    EXPECT_TRUE (snapshots.getSnapshot (0)->getFilter().isFiltered (GlobalSnapshotFilter::Keys::tempoSync));
    EXPECT_TRUE (snapshots.getSnapshot (0)->getFilter().isProcessorFiltered (ids.delay));
    EXPECT_FALSE (snapshots.getSnapshot (1)->getFilter().isProcessorFiltered (ids.delay));
    EXPECT_EQ (snapshots.getSnapshot (1)->getId(), ids.chorus);
    EXPECT_EQ (snapshots.getCurrentSnapshot(), nullptr);
    ASSERT_EQ (snapshots.getNumTriggers(), 1);
    // Compares pointers: the loaded trigger has to refer to the very object in the loaded list,
    // not to a copy of it.
    EXPECT_EQ (snapshots.getTrigger (0)->getSnapshot(), snapshots.getSnapshot (0));
    EXPECT_TRUE (snapshots.getTrigger (0)->getMessage().isProgramChange());

    // Cue lists with their cues, in order, of their kinds.
    auto& cues = *rig.data->getCueListManager();
    ASSERT_EQ (cues.getNumCueLists(), 2);
    auto* list = cues.getCueList (0);
    EXPECT_EQ (list->getUid(), ids.list);
    EXPECT_EQ (list->getName(), "Main");
    EXPECT_EQ (list->getListNumber(), "2");
    EXPECT_TRUE (list->getShowMode());
    EXPECT_TRUE (cues.isShowControlEnabled());
    EXPECT_EQ (cues.getShowControlId(), 17);
    ASSERT_EQ (list->getNumChildren(), 5);
    // Pairs of uid and type id in the order buildShow inserted the cues, so the loop checks
    // identity, order and kind together.
    const std::pair<int, int> expectedCues[] = {
        { ids.comment, 27 }, { ids.tempoCue, 22 }, { ids.gainCue, GainChangeCue::typeIdValue }, { ids.snapshotCue, 18 }, { ids.group, 16 },
    };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (list->getChild (i)->getUid(), expectedCues[i].first) << i;
        EXPECT_EQ (list->getChild (i)->getTypeId(), expectedCues[i].second) << i;
    }

    auto& comment = *list->getChild (0);
    EXPECT_TRUE (comment.getMidiTrigger().isActive());
    EXPECT_TRUE (comment.getMidiTrigger().getMessage().isNoteOn());
    EXPECT_EQ (comment.getOscTrigger().getAddressText(), "/show/house");
    EXPECT_TRUE (list->isRegistered (&comment.getOscTrigger()));

    // A cue of the wrong kind has already failed on its type id in the loop above; the condition
    // just keeps the checks from dereferencing null.
    if (auto* gainCue = dynamic_cast<GainChangeCue*> (list->getChild (2)))
    {
        EXPECT_EQ (gainCue->getPluginId(), ids.lead);
        EXPECT_FLOAT_EQ (gainCue->getInputGain(), 0.25f);
        EXPECT_FLOAT_EQ (gainCue->getOutputGain(), 2.0f);
        EXPECT_EQ (gainCue->getFadeTime(), 1500);
    }

    auto* group = list->getChild (4);
    ASSERT_EQ (group->getNumChildren(), 1);
    EXPECT_EQ (static_cast<CueGroup*> (group)->getChild (0)->getUid(), ids.groupChild);
    EXPECT_EQ (cues.getCueList (1)->getUid(), ids.secondList);
    ASSERT_EQ (cues.getCueList (1)->getNumChildren(), 3);

    if (auto* controlCue = dynamic_cast<CueControlCue*> (cues.getCueList (1)->getChild (1)))
    {
        EXPECT_EQ (controlCue->getControlAction(), 2);
        EXPECT_EQ (controlCue->getExternalListId(), ids.list);
        EXPECT_EQ (controlCue->getExternalCueId(), ids.gainCue);
    }

    if (auto* pluginSnapshotCue = dynamic_cast<PluginSnapshotCue*> (cues.getCueList (1)->getChild (2)))
    {
        EXPECT_EQ (pluginSnapshotCue->getPluginId(), ids.lead);
        // The uid is compared with that of the snapshot the loaded plug-in holds, so both ends of
        // the reference must have come back with the same number.
        EXPECT_EQ (pluginSnapshotCue->getSnapshotId(), lead->getPluginSnapshotList().getSnapshot (0)->getUid());
        EXPECT_TRUE (pluginSnapshotCue->getLoadChunks());
    }

    // The controller, its control and the active map with its assignment.
    auto& controllers = rig.controllers();
    ASSERT_EQ (controllers.getNumControllers(), 2);
    auto* osc = dynamic_cast<OSCcontroller*> (controllers.getController (0));
    ASSERT_NE (osc, nullptr);
    EXPECT_EQ (osc->getUid(), ids.controller);
    EXPECT_EQ (osc->getName(), "Desk");
    EXPECT_EQ (osc->getSendPort(), 9123);
    ASSERT_EQ (osc->getNumControls(), 2);
    EXPECT_EQ (osc->getControl (0)->getId(), ids.control);
    EXPECT_EQ (static_cast<OSCcontrol*> (osc->getControl (0))->getAddress(), "/desk/fader1");
    ASSERT_NE (controllers.getActiveMap(), nullptr);
    EXPECT_EQ (controllers.getActiveMap()->getMapId(), ids.map);
    auto* keys = dynamic_cast<MidiController*> (controllers.getController (1));
    ASSERT_NE (keys, nullptr);
    EXPECT_EQ (keys->getUid(), ids.midiController);
    EXPECT_EQ (keys->getInputDeviceId(), ids.midiInput);
    EXPECT_EQ (keys->getOutputDeviceId(), ids.midiOutput);
    ASSERT_EQ (keys->getNumControls(), 1);
    // The knob learned controller 7 on channel 1 from a message with value 64. It is tried with
    // value 20, since a match has to depend on channel and controller and not on the value.
    EXPECT_TRUE (static_cast<MidiControl*> (keys->getControl (0))->matches (juce::MidiMessage::controllerEvent (1, 7, 20)));
    ASSERT_EQ (controllers.getActiveMap()->getNumAssignments(), 3);
    EXPECT_EQ (lead->getAssignments().size(), 1);
    EXPECT_EQ (chain->getAssignments().size(), 2);

    // The rig sounds as it did.
    EXPECT_FLOAT_EQ (ShowRig::settledOutput (3), heard);
    // Gives late messages time to arrive, as one of them could still mark the project as changed.
    // The question is asked before the second save, which would otherwise settle the matter
    // itself.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_FALSE (rig.project().hasUnsavedChanges()) << "a show just opened has nothing to save";

    // Nothing else was lost either: saving the loaded show writes what the
    // first save wrote.
    const auto again = rig.file ("Again.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (again, true, false));
    const auto resaved = readProject (again);
    juce::StringArray found, differences;
    // Both trees are sorted, as the order inside snapshots may differ after a load. What remains
    // is filtered below, and each unexplained difference becomes a line of the failure message.
    collectDifferences (withSnapshotsSorted (saved), withSnapshotsSorted (resaved), {}, found);

    for (const auto& difference : found)
        if (! isRewrittenBySave (difference))
            differences.add (difference);

    EXPECT_TRUE (differences.isEmpty()) << differences.joinIntoString ("\n");
}

// Projects of the versions that applied the input gain twice load with every
// plug-in doing so again, unless the file says otherwise: the plug-in then
// hears, and its input meter shows, the block after the input gain squared.
TEST (ProjectRoundTrip, OldProjectsKeepTheirCompatibilityGain)
{
    // The version decides only when the file has no value of its own. Version 2020.2.1 alone gives
    // true and 2020.3.0 gives false; a stored value wins in both directions, as the last two rows
    // show.
    const struct
    {
        const char* appVersion;
        juce::var stored; // void: the file has no "fixGainBug"
        bool expected;
    } cases[] = {
        { "2020.2.1", {}, true },
        { "2020.3.0", {}, false },
        { "2021.1", {}, false },
        { "2021.1", true, true },
        { "2020.2.1", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.appVersion) + " " + c.stored.toString());
        ProjectRig rig;
        auto free = rig.addFreeGain();
        // With the plug-in's own gain at unity, the output depends on the input gain alone: a
        // factor of 2 when applied once and 4 when applied twice.
        free->setInputGain (2.0f);
        ShowRig::setParameter (*free, 0, 0.5f); // unity
        const auto freeId = free->getProcessorId();
        const auto chainedId = rig.addGainInChain()->getProcessorId();
        // Gives up the test's share of the plug-in, so that it does not keep the old instance
        // alive across the close and the load.
        free.reset();

        const auto show = rig.file ("Old.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
        // The file is written by the present program and then altered, so it differs from a
        // current project in nothing but the version and this one property.
        auto root = readProject (show);
        root.setProperty ("appVersion", c.appVersion, nullptr);

        // Leaving the property out is not the same as storing false: for 2020.2.1 a missing value
        // leads to true, a stored false to false.
        if (c.stored.isVoid())
            root.removeProperty ("fixGainBug", nullptr);
        else
            root.setProperty ("fixGainBug", c.stored, nullptr);

        juce::String error;
        ASSERT_TRUE (SafeValueTreeFile::write (root, show, error)) << error;
        ASSERT_TRUE (rig.project().closeProject());
        ASSERT_TRUE (rig.project().closeProject (show));

        auto* loaded = rig.data->getPluginManager()->getPluginById (freeId);
        auto* chained = rig.data->getPluginManager()->getPluginById (chainedId);
        ASSERT_TRUE (loaded != nullptr && chained != nullptr);
        // Checked for a free plug-in and for one in a chain, since the setting has to reach both.
        EXPECT_EQ (loaded->getDoubleInputGain(), c.expected);
        EXPECT_EQ (chained->getDoubleInputGain(), c.expected);
        EXPECT_EQ (rig.project().getFixGainBug(), c.expected) << "written back as loaded";

        // JUCE processes in place, with inputs and outputs sharing the buffer, so it needs as many
        // channels as the larger of the two counts.
        juce::AudioBuffer<float> buffer (juce::jmax (loaded->getTotalNumInputChannels(), loaded->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        loaded->getLevel (0, true); // a meter that nobody reads is not kept

        for (int block = 0; block < 2; ++block) // the input gain ramps over the first
        {
            // Filled anew for each block, because processing has replaced the contents with its
            // output; without this the second block would apply the gain to an already amplified
            // signal.
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.1f, buffer.getNumSamples());

            loaded->processBlock (buffer, midi);
        }

        // The input is 0.1: applied twice the gain gives 0.1 x 2 x 2 = 0.4, applied once 0.2.
        // Sample 511 is the last of the second block, well after the ramp. The signal is constant,
        // so the meter has to show the same number.
        const auto expected = c.expected ? 0.4f : 0.2f;
        EXPECT_NEAR (buffer.getSample (0, 511), expected, 1e-5f);
        EXPECT_NEAR (loaded->getLevel (0, true), expected, 1e-5f);
    }
}
