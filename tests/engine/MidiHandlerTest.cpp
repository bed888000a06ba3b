#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/midi/MidiHandler.h"
#include "project/DataModule.h"
#include "storage/AppSettings.h"
#include "support/TestMidiPorts.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <set>

namespace
{
using M = juce::MidiMessage;

// The settings folder lies below XDG_CONFIG_HOME (or ~/.config), so this
// binary gets folders of its own before main starts any thread: test
// processes that run side by side must not share "DefaultMidiDeviceSetup.xml",
// nor touch the real user's files.
struct PrivateHomeFolder
{
    PrivateHomeFolder()
    {
        if (mkdtemp (folder) != nullptr)
        {
            setenv ("HOME", folder, 1);
            setenv ("XDG_CONFIG_HOME", folder, 1);
        }
    }

    ~PrivateHomeFolder() { juce::File (folder).deleteRecursively(); }

    char folder[32] = "/tmp/kestrum-midi-home-XXXXXX";
} privateHomeFolder;

juce::File defaultSetupFile() { return MidiHandler::getSettingsFile ("DefaultMidiDeviceSetup.xml"); }

// The default file and every copy of it kept aside.
void removeDefaultSetupFiles()
{
    for (const auto& file : defaultSetupFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false,
                                                                                 "DefaultMidiDeviceSetup*"))
        file.deleteRecursively();
}

// A handler on the router of a whole (device-less) engine, with the test
// suite's ports, and no user default file to start from.
struct HandlerRig
{
    HandlerRig()
    {
        removeDefaultSetupFiles();
        ports->addInput ("Keys");
        ports->addInput ("Pads");
        ports->addOutput ("Synth");
    }

    ~HandlerRig() { removeDefaultSetupFiles(); }

    AudioEngine::Router& router() { return *data->getAudioCore()->getRouter(); }

    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    MidiHandler handler { data->getAudioCore()->getRouter(), ports };
};

std::vector<int> idsOf (const MidiInputDeviceList& list)
{
    std::vector<int> ids;

    for (auto& d : list)
        ids.push_back (d->getDeviceId());

    return ids;
}

std::vector<int> idsOf (const MidiOutputDeviceList& list)
{
    std::vector<int> ids;

    for (auto& d : list)
        ids.push_back (d->getDeviceId());

    return ids;
}

bool isNodeOf (AudioEngine::Router& router, const MidiDeviceProcessor& device)
{
    return router.getProcessorForNodeId ((std::uint32_t) device.getDeviceId()).get() == &device;
}

juce::ValueTree parse (const juce::String& xml)
{
    return juce::ValueTree::fromXml (xml);
}
} // namespace

TEST (MidiHandler, FirstStartWithoutDefaultFileMakesOneDevicePerPort)
{
    HandlerRig rig;
    rig.handler.resetDeviceSetup();

    auto& inputs = *rig.handler.getInputDeviceList();
    auto& outputs = *rig.handler.getOutputDeviceList();
    EXPECT_EQ (idsOf (inputs), (std::vector<int> { 10, 11 }));
    EXPECT_EQ (idsOf (outputs), (std::vector<int> { 64 }));
    EXPECT_EQ (inputs.getDevice (0)->getUserLabel(), "Keys");
    EXPECT_EQ (inputs.getDevice (1)->getUserLabel(), "Pads");
    EXPECT_EQ (outputs.getDevice (0)->getUserLabel(), "Synth");

    for (auto& d : inputs)
    {
        EXPECT_TRUE (d->isEnabled());
        EXPECT_TRUE (d->hasPort());
        EXPECT_TRUE (isNodeOf (rig.router(), *d));
    }

    EXPECT_TRUE (outputs.getDevice (0)->isPortOpen());
    EXPECT_TRUE (isNodeOf (rig.router(), *outputs.getDevice (0)));
}

TEST (MidiHandler, FreeIdsSkipEveryIdInUse)
{
    HandlerRig rig;

    for (int id : { 10, 11, 13 })
        rig.handler.createInputDevice (MidiDeviceProcessor::noPort, id, "In", true);

    EXPECT_EQ (rig.handler.getFreeInputId (10), 12);
    EXPECT_EQ (rig.handler.getFreeInputId (13), 14);

    // A graph node that is not a MIDI device holds its id too.
    rig.router().addNode (std::make_shared<TestProcessor>(), 12);
    EXPECT_EQ (rig.handler.getFreeInputId (10), 14);
}

// Past 54 inputs the input ids reach the outputs' range, and further on the
// listen bus (158) and the audio-cue engine (159): every device still gets an
// id of its own and a graph node.
TEST (MidiHandler, ManyDevicesNeverShareAnId)
{
    HandlerRig rig;
    rig.handler.addNewOutputDevice();
    rig.handler.addNewOutputDevice();

    for (int i = 0; i < 160; ++i)
        rig.handler.addNewInputDevice();

    for (int i = 0; i < 10; ++i)
        rig.handler.addNewOutputDevice();

    std::set<int> ids;
    auto check = [&] (const MidiDeviceProcessor& d)
    {
        EXPECT_TRUE (ids.insert (d.getDeviceId()).second) << d.getDeviceId();
        EXPECT_TRUE (isNodeOf (rig.router(), d)) << d.getDeviceId();
    };

    for (auto& d : *rig.handler.getInputDeviceList())
        check (*d);

    for (auto& d : *rig.handler.getOutputDeviceList())
        check (*d);

    EXPECT_EQ (ids.size(), 172u);
    EXPECT_EQ (ids.count (158), 0u);
    EXPECT_EQ (ids.count (159), 0u);
    EXPECT_EQ (ids.count (MidiHandler::allDevicesId), 0u);
    EXPECT_NE (rig.router().getProcessorForNodeId (158), nullptr);
}

TEST (MidiHandler, RestoreResolvesThruIdsAndKeepsMissingPorts)
{
    HandlerRig rig;
    rig.handler.restoreDeviceSetup (parse (R"(
        <MidiDevices>
          <MidiInputDevices>
            <InputDevice ID="10" HWname="Pads" HWindex="3" UserLabel="Drums" ThruDeviceId="64" Enabled="1"/>
            <InputDevice ID="11" HWname="Gone" HWindex="0" UserLabel="Old" ThruDeviceId="80" Enabled="1"/>
            <InputDevice ID="12" HWname="No Device" HWindex="-1" UserLabel="Spare" ThruDeviceId="-1" Enabled="0"/>
          </MidiInputDevices>
          <MidiOutputDevices>
            <OutputDevice ID="64" HWname="Synth" HWindex="5" UserLabel="Lead" Enabled="1"/>
          </MidiOutputDevices>
        </MidiDevices>)"), true);

    auto& inputs = *rig.handler.getInputDeviceList();
    ASSERT_EQ (inputs.getNumDevices(), 3);

    // Matched by name, whatever index was saved.
    auto drums = inputs.getDevice (0);
    EXPECT_EQ (drums->getHardwareIndex(), 1);
    EXPECT_EQ (drums->getHardwareName(), "Pads");
    EXPECT_EQ (drums->getThruDeviceText(), "Lead");

    auto old = inputs.getDevice (1);
    EXPECT_EQ (old->getHardwareIndex(), MidiDeviceProcessor::portMissing);
    EXPECT_EQ (old->getThruDeviceText(), "Device Missing");
    EXPECT_TRUE (isNodeOf (rig.router(), *old)); // its routing has somewhere to stay

    auto spare = inputs.getDevice (2);
    EXPECT_EQ (spare->getHardwareIndex(), MidiDeviceProcessor::noPort);
    EXPECT_FALSE (spare->isEnabled());
    EXPECT_EQ (spare->getThruDeviceText(), "Not Connected");

    // Saving a missing port records it as missing.
    juce::ValueTree saved ("MidiDevices");
    rig.handler.storeDeviceSetup (saved);
    auto oldEntry = saved.getChildWithName ("MidiInputDevices").getChild (1);
    EXPECT_EQ (oldEntry["HWname"].toString(), "No Device");
    EXPECT_EQ ((int) oldEntry["HWindex"], -2);
    EXPECT_EQ ((int) oldEntry["ThruDeviceId"], -2);
    EXPECT_EQ (oldEntry["ThruDeviceName"].toString(), "Device Missing");

    // Only inputs: the outputs stay, and the thru ids resolve against them.
    rig.handler.restoreDeviceSetup (parse (R"(
        <MidiDevices><MidiInputDevices>
          <InputDevice ID="20" HWname="Keys" HWindex="0" UserLabel="K" ThruDeviceId="64" Enabled="1"/>
        </MidiInputDevices></MidiDevices>)"), false);
    EXPECT_EQ (idsOf (*rig.handler.getOutputDeviceList()), (std::vector<int> { 64 }));
    ASSERT_EQ (inputs.getNumDevices(), 1);
    EXPECT_EQ (inputs.getDevice (0)->getThruDeviceText(), "Lead");
    EXPECT_FALSE (rig.router().hasNode (10));
}

// Damaged setups lose nothing: entries without a usable id, or with one that
// is taken, still become devices with graph nodes, and a thru follows an
// output that had to take a new id.
TEST (MidiHandler, UnusableSavedIdsGetFreeOnes)
{
    HandlerRig rig;
    rig.handler.restoreDeviceSetup (parse (R"(
        <MidiDevices>
          <MidiInputDevices>
            <InputDevice HWname="Keys" HWindex="0" UserLabel="No id" ThruDeviceId="158" Enabled="1"/>
            <InputDevice ID="10" HWname="Keys" HWindex="0" UserLabel="First" ThruDeviceId="-1" Enabled="1"/>
            <InputDevice ID="10" HWname="Pads" HWindex="1" UserLabel="Twin" ThruDeviceId="-1" Enabled="1"/>
            <InputDevice ID="99999999999" HWname="Pads" HWindex="1" UserLabel="Huge" ThruDeviceId="-1" Enabled="1"/>
          </MidiInputDevices>
          <MidiOutputDevices>
            <OutputDevice ID="158" HWname="Synth" HWindex="0" UserLabel="On the listen bus" Enabled="1"/>
          </MidiOutputDevices>
        </MidiDevices>)"), false);

    std::set<int> ids;

    for (auto& d : *rig.handler.getInputDeviceList())
    {
        EXPECT_TRUE (ids.insert (d->getDeviceId()).second) << d->getUserLabel();
        EXPECT_TRUE (isNodeOf (rig.router(), *d)) << d->getUserLabel();
    }

    auto output = rig.handler.getOutputDeviceList()->getDevice (0);
    EXPECT_EQ (output->getDeviceId(), 64);
    EXPECT_TRUE (isNodeOf (rig.router(), *output));
    EXPECT_NE (rig.router().getProcessorForNodeId (158).get(), output.get()); // the listen bus stays
    EXPECT_EQ (rig.handler.getInputDeviceList()->getDevice (0)->getThruDeviceText(), "On the listen bus");
    EXPECT_EQ (ids.size(), 4u);
}

TEST (MidiHandler, TwoPortsOfTheSameNameBothMatchTheFirst)
{
    HandlerRig rig;
    rig.ports->addInput ("Keys"); // a second "Keys", index 2
    EXPECT_EQ (rig.handler.findInputPortByName ("Keys"), 0);
    EXPECT_EQ (rig.handler.findInputPortByName ("keys"), -2);
    EXPECT_EQ (rig.handler.findInputPortByName (""), -2);
    EXPECT_EQ (rig.handler.findOutputPortByName ("Synth"), 0);
}

TEST (MidiHandler, DefaultFileRoundTripsByPortName)
{
    HandlerRig rig;
    rig.handler.createDevicesForAllPorts();
    auto& inputs = *rig.handler.getInputDeviceList();
    auto& outputs = *rig.handler.getOutputDeviceList();
    auto keys = rig.handler.getInputDevice (10);
    auto pads = rig.handler.getInputDevice (11);
    ASSERT_TRUE (keys != nullptr && pads != nullptr);
    keys->setUserLabel ("Main keys");
    pads->setEnabled (false);
    pads->setThruDevice (outputs.getDevice (0), false);
    outputs.getDevice (0)->setUserLabel ("Lead synth");
    rig.handler.addNewOutputDevice();

    ASSERT_TRUE (rig.handler.saveDefaultSetup());
    const auto text = defaultSetupFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (text.contains ("<MidiDeviceSetup>"));

    // The ports come back in another order: devices find theirs by name.
    rig.handler.removeAllInputDevices();
    rig.handler.removeAllOutputDevices();
    rig.ports->removeInput ("Keys");
    rig.ports->addInput ("Keys");
    ASSERT_TRUE (rig.handler.loadDefaultSetup());

    ASSERT_EQ (inputs.getNumDevices(), 2);
    ASSERT_EQ (outputs.getNumDevices(), 2);
    EXPECT_EQ (idsOf (inputs), (std::vector<int> { 10, 11 }));
    EXPECT_EQ (idsOf (outputs), (std::vector<int> { 64, 65 }));
    EXPECT_EQ (inputs.getDevice (0)->getUserLabel(), "Main keys");
    EXPECT_EQ (inputs.getDevice (0)->getHardwareName(), "Keys");
    EXPECT_EQ (inputs.getDevice (0)->getHardwareIndex(), 1);
    EXPECT_TRUE (inputs.getDevice (0)->isEnabled());
    EXPECT_FALSE (inputs.getDevice (1)->isEnabled());
    EXPECT_EQ (inputs.getDevice (1)->getThruDevice(), outputs.getDevice (0));
    EXPECT_EQ (outputs.getDevice (0)->getUserLabel(), "Lead synth");
    EXPECT_EQ (outputs.getDevice (1)->getUserLabel(), "New Output Device");
    EXPECT_EQ (outputs.getDevice (1)->getHardwareIndex(), MidiDeviceProcessor::noPort);
}

TEST (MidiHandler, DamagedDefaultFileChangesNothingAndResetFallsBackToThePorts)
{
    const char* damaged[] = {
        "not xml at all <<<",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MidiDeviceSetup><MidiInputDevices><InputDevice ID=\"10\"",
        "<MidiDeviceSetup/>",
        "",
    };

    for (auto* text : damaged)
    {
        HandlerRig rig;
        rig.handler.addNewInputDevice();
        ASSERT_TRUE (defaultSetupFile().replaceWithText (text));

        EXPECT_FALSE (rig.handler.loadDefaultSetup()) << text;
        EXPECT_EQ (rig.handler.getInputDeviceList()->getNumDevices(), 1) << text;
        EXPECT_EQ (rig.handler.getInputDeviceList()->getDevice (0)->getUserLabel(), "New Input Device") << text;

        rig.handler.resetDeviceSetup();
        EXPECT_EQ (idsOf (*rig.handler.getInputDeviceList()), (std::vector<int> { 10, 11 })) << text;
        EXPECT_EQ (rig.handler.getInputDeviceList()->getDevice (0)->getUserLabel(), "Keys") << text;
    }
}

// A default file that is there but cannot be used (damaged, no device list, a
// pipe, a folder) is told of in the log the notice reads from and kept aside
// before anything is written in its place: "Use As Default" then writes a new
// file beside it. A pipe is never opened, so nothing waits for a writer.
TEST (MidiHandler, ARefusedDefaultFileIsToldOfAndKeptAside)
{
    enum class Kind { text, pipe, folder };
    const std::pair<Kind, const char*> cases[] = {
        { Kind::text, "<MidiDeviceSetup><MidiInputDevices><InputDevice ID=\"10\"" },
        { Kind::text, "<MidiDeviceSetup/>" },
        { Kind::pipe, "" },
        { Kind::folder, "" },
    };

    for (const auto& [kind, text] : cases)
    {
        SCOPED_TRACE (text);
        HandlerRig rig;
        const auto file = defaultSetupFile();

        if (kind == Kind::text)
            ASSERT_TRUE (file.replaceWithText (text));
        else if (kind == Kind::pipe)
            ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (file.getChildFile ("kept.txt").create());

        const auto log = juce::File::createTempFile ("log");
        {
            juce::FileLogger logger (log, {}, 0);
            debugLogger = &logger;
            EXPECT_FALSE (rig.handler.loadDefaultSetup());
            debugLogger = nullptr;
        }

        EXPECT_TRUE (log.loadFileAsString().contains ("DefaultMidiDeviceSetup.xml refused")) << log.loadFileAsString();
        log.deleteFile();

        const auto aside = file.getSiblingFile ("DefaultMidiDeviceSetup.refused.xml");
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (kind == Kind::text ? aside.loadFileAsString() == text
                                        : (kind == Kind::pipe ? aside.exists() && ! aside.isDirectory() : aside.getChildFile ("kept.txt").existsAsFile()));

        rig.handler.createDevicesForAllPorts();
        EXPECT_TRUE (rig.handler.saveDefaultSetup());
        EXPECT_TRUE (rig.handler.loadDefaultSetup());
        EXPECT_TRUE (aside.exists());
    }
}

TEST (MidiHandler, FailedSaveIsReportedAndLeavesNoHalfFile)
{
    HandlerRig rig;
    rig.handler.createDevicesForAllPorts();

    // A folder that cannot be replaced stands where the setup goes.
    ASSERT_TRUE (defaultSetupFile().getChildFile ("keep").create());
    EXPECT_FALSE (rig.handler.saveDefaultSetup());
    EXPECT_TRUE (defaultSetupFile().isDirectory());
    EXPECT_TRUE (defaultSetupFile().getChildFile ("keep").existsAsFile());
    EXPECT_EQ (defaultSetupFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "DefaultMidiDeviceSetup*").size(), 0);
}

TEST (MidiHandler, LookupsAndRemovals)
{
    HandlerRig rig;
    rig.handler.createDevicesForAllPorts();

    const struct { int id; const char* name; } names[] = {
        { -1, "Not Connected" }, { 0, "No Device Selected" }, { 11, "Pads" }, { 64, "Device Not Found" }, { 12, "Device Not Found" },
    };

    for (auto& n : names)
        EXPECT_EQ (rig.handler.getInputDeviceName (n.id), n.name) << n.id;

    EXPECT_EQ (rig.handler.getDeviceProcessor (64)->getUserLabel(), "Synth");
    EXPECT_EQ (rig.handler.getDeviceProcessor (10)->getUserLabel(), "Keys");
    EXPECT_EQ (rig.handler.getDeviceProcessor (12), nullptr);
    EXPECT_EQ (rig.handler.getOutputDeviceList()->getDeviceById (-1), nullptr);

    rig.handler.removeOutputDeviceAt (-1);
    rig.handler.removeOutputDeviceAt (1);
    EXPECT_EQ (rig.handler.getOutputDeviceList()->getNumDevices(), 1);

    // Removing a device closes its port at once and takes its node out.
    auto output = rig.handler.getOutputDeviceList()->getDevice (0);
    rig.handler.removeOutputDeviceAt (0);
    EXPECT_FALSE (output->isPortOpen());
    EXPECT_EQ (rig.ports->getNumOpenOutputs ("Synth"), 0);
    EXPECT_FALSE (rig.router().hasNode (64));

    rig.handler.removeInputDevice (rig.handler.getInputDeviceList()->getDevice (1));
    EXPECT_EQ (rig.ports->getNumOpenInputs ("Pads"), 0);
    EXPECT_FALSE (rig.router().hasNode (11));
}

TEST (MidiHandler, AllInputsAndAllOutputsMeanThosePresentNow)
{
    HandlerRig rig;
    rig.handler.createDevicesForAllPorts();

    struct Counter : MidiListener
    {
        std::atomic<int> n { 0 };
        void midiMessageReceived (MidiInputDevice*, const M&) override { ++n; }
    } counter;

    rig.handler.addListenerToAllInputs (&counter);
    auto later = rig.handler.createInputDevice (0, -1, "Later", true);
    EXPECT_TRUE (rig.handler.getInputDevice (10)->hasMidiListener (&counter));
    EXPECT_TRUE (rig.handler.getInputDevice (11)->hasMidiListener (&counter));
    EXPECT_FALSE (later->hasMidiListener (&counter));

    rig.handler.removeMidiListener (&counter);
    EXPECT_FALSE (rig.handler.getInputDevice (10)->hasMidiListener (&counter));

    // Every output with a port sends, enabled or not; one without sends nothing.
    rig.ports->addOutput ("Rack");
    rig.handler.createOutputDevice (1, -1, {}, false);
    rig.handler.addNewOutputDevice();
    rig.handler.sendToAllOutputs (M::noteOn (1, 60, (juce::uint8) 1));
    EXPECT_EQ (rig.ports->getNumSent ("Synth"), 1);
    EXPECT_EQ (rig.ports->getNumSent ("Rack"), 1);
}

TEST (MidiHandler, ChangeMessages)
{
    HandlerRig rig;

    struct Counter : juce::ChangeListener
    {
        int n = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter;

    rig.handler.addChangeListener (&counter);

    // A restore with notification answers at once; device creation in bulk
    // sends one message.
    rig.handler.restoreDeviceSetup (parse ("<MidiDevices><MidiOutputDevices/></MidiDevices>"), true);
    EXPECT_EQ (counter.n, 1);

    rig.handler.createDevicesForAllPorts();
    ASSERT_TRUE (runMessagesUntil ([&] { return counter.n == 2; }));

    // The lists' own change messages (the tables' edits) are relayed.
    rig.handler.getInputDeviceList()->sendChangeMessage();
    ASSERT_TRUE (runMessagesUntil ([&] { return counter.n == 3; }));
    rig.handler.removeChangeListener (&counter);
}

// The transport follows MIDI clock from a device id. Restoring or resetting
// the setup replaces the device objects; the clock must come through the new
// device of that id, or clock following stops without a word.
TEST (MidiHandler, ClockFollowingSurvivesRecreatedDevices)
{
    HandlerRig rig;
    rig.handler.createDevicesForAllPorts(); // "Keys" is device 10
    GraphProcessor transport;
    transport.setMidiClockActive (true);
    rig.handler.followInputDevice (&transport, 10);

    juce::ValueTree saved ("MidiDevices");
    rig.handler.storeDeviceSetup (saved);

    for (int round = 0; round < 2; ++round)
    {
        if (round == 0)
            rig.handler.restoreDeviceSetup (saved, false);
        else
            rig.handler.resetDeviceSetup();

        ASSERT_EQ (rig.ports->inject ("Keys", M::midiStart()), 1);
        EXPECT_TRUE (transport.isPlaying()) << "round " << round;
        rig.ports->inject ("Keys", M::midiStop());
        EXPECT_FALSE (transport.isPlaying()) << "round " << round;
    }

    // Following another id leaves the first device's clock behind.
    rig.handler.followInputDevice (&transport, 11);
    rig.ports->inject ("Keys", M::midiStart());
    EXPECT_FALSE (transport.isPlaying());
    rig.ports->inject ("Pads", M::midiStart());
    EXPECT_TRUE (transport.isPlaying());
    rig.handler.followInputDevice (&transport, MidiHandler::noDeviceId);

    // The engine's own clock setting goes the same way.
    auto& core = *rig.data->getAudioCore();
    auto& handler = *core.getMidiHandler();
    handler.createInputDevice (MidiDeviceProcessor::noPort, 30, "Clock", true);
    core.setMidiClockInputDevice (30);
    juce::ValueTree engineSetup ("MidiDevices");
    handler.storeDeviceSetup (engineSetup);
    handler.restoreDeviceSetup (engineSetup, false);
    ASSERT_NE (handler.getInputDeviceList()->getDeviceById (30), nullptr);
    EXPECT_TRUE (handler.getInputDeviceList()->getDeviceById (30)->hasMidiListener (core.getGraphProcessor()));
}

// Ports that deliver a message the moment they start, as a busy controller
// does while a project loads.
class BusyPorts : public MidiPortProvider
{
public:
    explicit BusyPorts (std::shared_ptr<TestMidiPorts> p) : ports (std::move (p)) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return ports->getAvailableInputs(); }
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return ports->getAvailableOutputs(); }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& id) override { return ports->openOutput (id); }

    std::unique_ptr<MidiInputPort> openInput (const juce::String& id, juce::MidiInputCallback* callback) override
    {
        struct Port : MidiInputPort
        {
            juce::String getName() const override { return port->getName(); }
            void stop() override { port->stop(); }

            void start() override
            {
                port->start();

                // Just after the start: the device's queue drops what is
                // stamped at or before its creation.
                juce::Thread::sleep (2);
                ports.inject (port->getName(), M::noteOn (1, 60, (juce::uint8) 100));
            }

            std::unique_ptr<MidiInputPort> port;
            TestMidiPorts& ports;

            Port (std::unique_ptr<MidiInputPort> p, TestMidiPorts& t) : port (std::move (p)), ports (t) {}
        };

        auto port = ports->openInput (id, callback);
        return port != nullptr ? std::make_unique<Port> (std::move (port), *ports) : nullptr;
    }

private:
    std::shared_ptr<TestMidiPorts> ports;
};

// A device restored as disabled takes in nothing, not even what arrives the
// moment its port starts: enabled later, it has no old note to play.
TEST (MidiHandler, ADeviceRestoredDisabledIsNeverLive)
{
    HandlerRig rig;
    MidiHandler handler (&rig.router(), std::make_shared<BusyPorts> (rig.ports));
    handler.restoreDeviceSetup (parse (R"(
        <MidiDevices><MidiInputDevices>
          <InputDevice ID="40" HWname="Keys" HWindex="0" UserLabel="Keys" ThruDeviceId="-1" Enabled="0"/>
          <InputDevice ID="41" HWname="Pads" HWindex="1" UserLabel="Pads" ThruDeviceId="-1" Enabled="1"/>
        </MidiInputDevices></MidiDevices>)"), false);

    auto firstBlockOf = [] (MidiInputDevice& device)
    {
        device.setEnabled (true);
        juce::AudioBuffer<float> audio (0, 256);
        juce::MidiBuffer midi;
        device.processBlock (audio, midi);
        return midi.getNumEvents();
    };

    EXPECT_EQ (firstBlockOf (*handler.getInputDeviceList()->getDeviceById (40)), 0);
    EXPECT_EQ (firstBlockOf (*handler.getInputDeviceList()->getDeviceById (41)), 1); // the fixture does deliver
}

namespace
{
// The (text, id) pairs a chooser offers, in order.
template <typename Chooser>
std::vector<std::pair<juce::String, int>> choicesOf (const Chooser& chooser)
{
    std::vector<std::pair<juce::String, int>> choices;

    if constexpr (std::is_same_v<Chooser, juce::ComboBox>)
    {
        for (int i = 0; i < chooser.getNumItems(); ++i)
            choices.emplace_back (chooser.getItemText (i), chooser.getItemId (i));
    }
    else
    {
        for (juce::PopupMenu::MenuItemIterator it (chooser); it.next();)
            choices.emplace_back (it.getItem().text, it.getItem().itemID);
    }

    return choices;
}
} // namespace

// Other windows offer only devices a user can tell apart and the graph can
// route: a disabled device, one without a label (its port failed to open
// before it got one) and one without a node id stay out of the combo boxes;
// the thru menu lists every enabled output, an unlabelled one too.
TEST (MidiHandler, DeviceChoosersLeaveOutWhatCannotBeChosen)
{
    HandlerRig rig;
    rig.ports->addInput ("Dead", false);
    rig.ports->addOutput ("Mute", false);
    auto& inputs = *rig.handler.getInputDeviceList();
    auto& outputs = *rig.handler.getOutputDeviceList();

    rig.handler.createInputDevice (0, 10, {}, true);          // "Keys"
    rig.handler.createInputDevice (1, 11, "Pads", false);     // disabled
    rig.handler.createInputDevice (2, 12, {}, true);          // failed port: no label
    auto loose = std::make_shared<MidiInputDevice> (rig.ports, MidiDeviceProcessor::noPort);
    loose->setUserLabel ("Loose");                            // never given an id
    inputs.addDevice (loose);
    rig.handler.createInputDevice (MidiDeviceProcessor::noPort, 14, "Spare", true);

    rig.handler.createOutputDevice (0, 64, {}, true);         // "Synth"
    rig.handler.createOutputDevice (1, 65, {}, true);         // failed port: no label
    rig.handler.createOutputDevice (MidiDeviceProcessor::noPort, 66, "Off", false);

    using Choices = std::vector<std::pair<juce::String, int>>;
    juce::ComboBox box;
    box.addItem ("stale", 99);
    inputs.fillComboBox (box, false);
    EXPECT_EQ (choicesOf (box), (Choices { { "No Device Selected", -1 }, { "Keys", 10 }, { "Spare", 14 } }));
    inputs.fillComboBox (box, true);
    EXPECT_EQ (choicesOf (box), (Choices { { "No Device Selected", -1 }, { "Keys", 10 }, { "Spare", 14 }, { "All input devices", 10001 } }));
    outputs.fillComboBox (box);
    EXPECT_EQ (choicesOf (box), (Choices { { "No Device Selected", -1 }, { "Synth", 64 }, { "All output devices", 10001 } }));

    juce::PopupMenu menu;
    menu.addItem (99, "stale");
    outputs.fillPopupMenu (menu);
    EXPECT_EQ (choicesOf (menu), (Choices { { "Not Connected", -1 }, { "Synth", 64 }, { "", 65 } }));
}

// A port counts as taken only by another device of the same list, never by
// the asking device itself.
TEST (MidiHandler, PortsUsedByOtherDevicesOfTheSameDirection)
{
    HandlerRig rig;
    rig.ports->addOutput ("Second");
    rig.handler.createInputDevice (0, 10, "A", true);
    rig.handler.createInputDevice (MidiDeviceProcessor::noPort, 11, "B", true);
    rig.handler.createOutputDevice (1, 64, "C", true);
    auto& inputs = *rig.handler.getInputDeviceList();
    auto& outputs = *rig.handler.getOutputDeviceList();

    const struct
    {
        const MidiInputDeviceList* inputList;
        int port, own;
        bool taken;
    } cases[] = {
        { &inputs, 0, 0, false },                          // A's own port
        { &inputs, 0, MidiDeviceProcessor::noPort, true }, // B asks for A's port
        { &inputs, 1, MidiDeviceProcessor::noPort, false }, // output C's port is another direction's
        { nullptr, 1, 1, false },                          // C's own port
        { nullptr, 0, 1, false },                          // input A's port is another direction's
        { nullptr, 1, MidiDeviceProcessor::noPort, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.inputList != nullptr ? c.inputList->isPortUsedByOther (c.port, c.own) : outputs.isPortUsedByOther (c.port, c.own),
                   c.taken)
            << (c.inputList != nullptr ? "inputs " : "outputs ") << c.port << " own " << c.own;
}
