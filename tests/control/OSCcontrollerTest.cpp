/*
 * Checks how an OSC controller and its controls treat addresses, incoming messages, learning,
 * pings, stored state and ports. The address tests build a bare control with its own owner, while
 * the others share a fixture that gives each test a fresh controller. The matching and learning
 * tests hand messages straight to the controller's receive callbacks and read from recorders what
 * reached the controls, so they need no socket. The last two tests open a real receiving port, and
 * the final one sends and listens through liblo's command-line tools.
 */
#include "ControlFixtures.h"
#include "ControllerRig.h"
#include "OscTools.h"
#include "control/osc/OSCcontroller.h"
#include "project/ProjectDialogs.h"

#include <gtest/gtest.h>

#include <juce_osc/juce_osc.h>

using namespace osctools;

namespace
{
// The controller gets a null pointer in place of the project's data, so these tests run without an
// audio engine. The one test that needs a manager makes its own ControllerRig.
struct OSCcontrollerTest : ::testing::Test
{
    OSCcontroller controller { nullptr };

    // The exponential curve is switched off so that listeners see the number that was sent: 0.25
    // in the message must arrive as 0.25. The address goes through setAddress and is therefore
    // cleaned, so a control with a wildcard address cannot be made here; that takes loadState. The
    // cast relies on an OSC controller creating OSC controls.
    OSCcontrol& addControl (const juce::String& address)
    {
        auto& control = *static_cast<OSCcontrol*> (controller.createControl (KsControl::fader));
        control.getTransform().setExpCurve (false);
        control.setAddress (address);
        return control;
    }

    int connectToSomeFreePort() { return osctools::connectToSomeFreePort (controller); }
};

// The address becomes a pattern, so wildcards are allowed here, unlike in a control's own address.
// The message has no arguments until the caller adds them.
juce::OSCMessage message (const juce::String& address)
{
    return juce::OSCMessage (juce::OSCAddressPattern (address));
}

} // namespace

//==============================================================================
TEST (OSCcontrolAddress, TypedTextIsCleanedIntoAPlainAddress)
{
    // Pattern characters are dropped first, and what is left must still be a valid address, or the
    // default replaces it. "/{x}?[1-2]" loses its braces, question mark and brackets and becomes
    // "/x1-2", whereas "/{x,y}" becomes "/x,y", whose comma is refused.
    const std::pair<const char*, const char*> cases[] = {
        { "mixer/fader1/", "/mixer/fader1" },
        { "", "/Kestrum" },
        { "/a*b", "/ab" },
        { "/{x}?[1-2]", "/x1-2" },
        { "/{x,y}", "/Kestrum" }, // "," is no address character
        { "/a b", "/Kestrum" }, // the parser refuses a space
        { "/a#b", "/Kestrum" },
        { "///", "/Kestrum" },
    };

    OSCcontroller owner (nullptr);
    OSCcontrol control (owner);

    for (const auto& [typed, expected] : cases)
    {
        // One control takes all the cases in turn, so a refused text must replace the address
        // before it: "/{x,y}" comes straight after "/x1-2" and has to give the default, not keep
        // "/x1-2".
        control.setAddress (typed);
        EXPECT_EQ (control.getAddress(), juce::String (expected)) << "typed: \"" << typed << "\"";
    }
}

TEST (OSCcontrolAddress, RawValueOfAMessage)
{
    auto withArgs = [] (std::initializer_list<juce::OSCArgument> arguments) {
        auto m = message ("/m");
        for (const auto& argument : arguments)
            m.addArgument (argument);
        return m;
    };

    EXPECT_FLOAT_EQ (OSCcontrol::rawValueOf (withArgs ({ 0.25f })), 0.25f);
    EXPECT_FLOAT_EQ (OSCcontrol::rawValueOf (withArgs ({ 0 })), 1.0f); // any int is a press
    // A string counts as the number it starts with: leading spaces are skipped, text after the
    // digits is ignored, and a string that starts with no number gives 0.
    EXPECT_FLOAT_EQ (OSCcontrol::rawValueOf (withArgs ({ juce::String ("42abc") })), 42.0f);
    EXPECT_FLOAT_EQ (OSCcontrol::rawValueOf (withArgs ({ juce::String ("  -3") })), -3.0f);
    EXPECT_FLOAT_EQ (OSCcontrol::rawValueOf (withArgs ({ juce::String ("x1") })), 0.0f);
    // A blob, an empty message and a message of two arguments all give 0. The last case shows that
    // the first of several arguments is not picked out, since that would give 0.5.
    EXPECT_FLOAT_EQ (OSCcontrol::rawValueOf (withArgs ({ juce::MemoryBlock (4, true) })), 0.0f);
    EXPECT_FLOAT_EQ (OSCcontrol::rawValueOf (withArgs ({})), 0.0f);
    EXPECT_FLOAT_EQ (OSCcontrol::rawValueOf (withArgs ({ 0.5f, 0.5f })), 0.0f);
}

TEST (OSCcontrolAddress, StoredAddressIsTakenAsItIsAndAMissingOneIsAnError)
{
    OSCcontroller owner (nullptr);
    OSCcontrol control (owner);

    juce::ValueTree stored ("Control");
    control.setAddress ("/mixer/fader1");
    control.saveState (stored);
    // The spelling of this property name is part of the stored format. The cases below load
    // through the same name, so changing it on one side alone would make a stored address count as
    // missing.
    EXPECT_EQ (stored.getProperty ("OSCAddressPatern").toString(), "/mixer/fader1");

    // Loading checks the text but does not repair it: "mixer/x" would gain its slash in
    // setAddress, yet here it ends as "/error". The void value stands for a tree without the
    // property.
    const std::pair<juce::var, const char*> cases[] = {
        { juce::var(), "/error" },
        { "/a b", "/error" },
        { "mixer/x", "/error" }, // not cleaned
        { "/mixer/*", "/mixer/*" }, // kept, wildcards and all
    };

    for (const auto& [text, expected] : cases)
    {
        juce::ValueTree tree ("Control");
        if (! text.isVoid())
            tree.setProperty ("OSCAddressPatern", text, nullptr);
        control.loadState (tree);
        EXPECT_EQ (control.getAddress(), juce::String (expected));
    }
}

//==============================================================================
TEST_F (OSCcontrollerTest, APatternReachesEveryControlItMatchesEvenPastAStoredWildcardAddress)
{
    // The wildcard has to come in through stored state, because setAddress would strip the
    // asterisk.
    juce::ValueTree stored ("Control");
    stored.setProperty ("OSCAddressPatern", "/mixer/*", nullptr);
    auto& wildcard = addControl ("/x");
    wildcard.loadState (stored);

    auto& fader1 = addControl ("/mixer/fader1");
    auto& fader2 = addControl ("/mixer/fader2");
    auto& deeper = addControl ("/mixer/fader1/fine");
    auto& other = addControl ("/other/fader1");

    // The controls are given pointers to these elements, so the vector has its full size from the
    // start and must not grow while they are registered. Recorder i belongs to control i in the
    // array below.
    std::vector<FeedbackRecorder> recorders (5);
    OSCcontrol* controls[] = { &wildcard, &fader1, &fader2, &deeper, &other };
    for (size_t i = 0; i < recorders.size(); ++i)
        controls[i]->addListener (&recorders[i]);

    auto m = message ("/mixer/*");
    m.addFloat32 (0.25f);
    controller.oscMessageReceived (m);

    // The wildcard control was added first and its text equals the incoming pattern, yet it gets
    // nothing and must not keep the later controls from being reached. The "*" stands for one part
    // of an address, so "/mixer/fader1/fine" is not matched either.
    EXPECT_TRUE (recorders[0].inputs.empty());
    EXPECT_EQ (recorders[1].inputs, std::vector<float> { 0.25f });
    EXPECT_EQ (recorders[2].inputs, std::vector<float> { 0.25f });
    EXPECT_TRUE (recorders[3].inputs.empty());
    EXPECT_TRUE (recorders[4].inputs.empty());

    // A bundle's messages arrive as if sent one by one, nested ones too.
    juce::OSCBundle inner;
    auto exact = message ("/mixer/fader2");
    exact.addFloat32 (0.75f);
    inner.addElement (exact);
    juce::OSCBundle outer;
    outer.addElement (inner);
    controller.oscBundleReceived (outer);
    EXPECT_EQ (recorders[2].inputs, (std::vector<float> { 0.25f, 0.75f }));
    EXPECT_EQ (recorders[1].inputs.size(), 1u);

    // The recorders are locals and die before the fixture's controller, so they are taken off the
    // controls first.
    for (size_t i = 0; i < recorders.size(); ++i)
        controls[i]->removeListener (&recorders[i]);
}

TEST_F (OSCcontrollerTest, LearningTakesAPlainAddressAndNamesTheControlButNeverAWildcard)
{
    auto& control = addControl ("/Kestrum");
    control.toggleLearnMode();

    // A wildcard message neither sets the address nor ends learning, so the control is still
    // waiting for the plain address sent next.
    controller.oscMessageReceived (message ("/mixer/*"));
    EXPECT_TRUE (control.isLearning());
    EXPECT_EQ (control.getAddress(), "/Kestrum");

    FeedbackRecorder recorder;
    control.addListener (&recorder);
    auto m = message ("/mixer/fader2");
    m.addFloat32 (0.5f);
    controller.oscMessageReceived (m);

    EXPECT_FALSE (control.isLearning());
    EXPECT_EQ (control.getAddress(), "/mixer/fader2");
    // The name is the last part of the learned address.
    EXPECT_EQ (control.getName(), "fader2");
    EXPECT_EQ (recorder.inputs, std::vector<float> { 0.5f }); // the learning message moves it too

    // Learning ended by itself with the message above, so this toggle switches it on again. With
    // renaming off, "/deck/play" changes the address while the name stays "fader2" instead of
    // becoming "play".
    control.toggleLearnMode();
    controller.setRenameOnLearn (false);
    controller.oscMessageReceived (message ("/deck/play"));
    EXPECT_EQ (control.getAddress(), "/deck/play");
    EXPECT_EQ (control.getName(), "fader2");
    control.removeListener (&recorder);
}

TEST_F (OSCcontrollerTest, PingArgumentFollowsThePingSendersType)
{
    // An argument type of 0 marks a case whose ping must have no arguments; the real OSC type tags
    // are letters and cannot be mistaken for it.
    struct Case { int type; float value; const char* typed; const char* address; juce::OSCType argument; float expected; };
    const Case cases[] = {
        { 2, 3.5f, "keepalive/", "/keepalive", juce::OSCTypes::int32, 4.0f },
        { 2, 2.5f, "/ping", "/ping", juce::OSCTypes::int32, 2.0f }, // ties to even
        { 1, 0.25f, "/ping", "/ping", juce::OSCTypes::float32, 0.25f },
        { 0, 1.0f, "/a b", "/", 0, 0.0f },
    };

    for (const auto& c : cases)
    {
        controller.getPingSender().setMessageType (c.type);
        controller.getPingSender().setStartValue (c.value);
        controller.setPingAddress (c.typed);

        const auto& ping = controller.getPingMessage();
        EXPECT_EQ (controller.getPingAddress(), juce::String (c.address));

        if (c.argument == 0)
        {
            EXPECT_TRUE (ping.isEmpty());
            continue;
        }

        ASSERT_EQ (ping.size(), 1);
        EXPECT_EQ (ping[0].getType(), c.argument);
        // The value is read with the getter of the type it holds, then compared as a float, so one
        // column of expected values serves both types.
        EXPECT_FLOAT_EQ (ping[0].isInt32() ? (float) ping[0].getInt32() : ping[0].getFloat32(), c.expected);
    }
}

TEST_F (OSCcontrollerTest, StoredStateRoundTripsAndBadPortsOrAddressesStayClosed)
{
    controller.setName ("Desk");
    controller.setPingAddress ("/alive");
    addControl ("/mixer/fader1");

    juce::ValueTree tree ("Controller");
    controller.saveState (tree);
    // A port must fit in 16 bits, so 70000 is too high and -1 too low; both load as 0, which
    // leaves the connection closed. The host address is valid, so the sender stays closed because
    // of its port alone.
    tree.setProperty ("OSCInPort", 70000, nullptr);
    tree.setProperty ("OSCOutPort", -1, nullptr);
    tree.setProperty ("OSChostIp", "127.0.0.1", nullptr);
    tree.setProperty ("OSCBindIp", "; rm -rf /", nullptr);

    OSCcontroller loaded (nullptr);
    loaded.loadState (tree, true);

    EXPECT_EQ (loaded.getName(), "Desk");
    EXPECT_EQ (loaded.getPingAddress(), "/alive");
    ASSERT_EQ (loaded.getNumControls(), 1);
    EXPECT_EQ (static_cast<OSCcontrol*> (loaded.getControl (0))->getAddress(), "/mixer/fader1");
    EXPECT_EQ (loaded.getReceivePort(), 0);
    EXPECT_EQ (loaded.getSendPort(), 0);
    EXPECT_EQ (loaded.getBindAddress(), OSCcontroller::loopbackAddress);
    EXPECT_FALSE (loaded.isReceiverConnected());
    EXPECT_FALSE (loaded.isSenderConnected());
}

TEST_F (OSCcontrollerTest, AControllerFileOfThisTypeLoadsThroughTheManager)
{
    ControllerRig rig;
    controller.setName ("Tablet");
    controller.setHostAddress ("127.0.0.1");
    controller.setSendPort (9000);
    addControl ("/deck/play");

    juce::TemporaryFile temp (".ctrl2");
    ASSERT_TRUE (controller.saveToFile (temp.getFile()));

    // The manager has to find the controller's type from the file itself, and the cast fails if it
    // made another kind.
    auto* loaded = dynamic_cast<OSCcontroller*> (rig.manager().loadControllerFromFile (temp.getFile()));
    ASSERT_NE (loaded, nullptr) << rig.alerts.joinIntoString ("; ");
    EXPECT_EQ (loaded->getName(), "Tablet");
    EXPECT_EQ (loaded->getSendPort(), 9000);
    ASSERT_EQ (loaded->getNumControls(), 1);
    EXPECT_EQ (static_cast<OSCcontrol*> (loaded->getControl (0))->getAddress(), "/deck/play");
}

TEST_F (OSCcontrollerTest, TheInputListensOnLoopbackOnlyUnlessWidenedAndRefusesAHeldPort)
{
    EXPECT_EQ (controller.getBindAddress(), "127.0.0.1");
    // Neither a host name nor an IPv6 address is accepted, and a refused text leaves the current
    // address in place.
    EXPECT_FALSE (controller.setBindAddress ("example.org"));
    EXPECT_FALSE (controller.setBindAddress ("::1"));
    EXPECT_EQ (controller.getBindAddress(), "127.0.0.1");
    EXPECT_TRUE (controller.setBindAddress ("0.0.0.0"));
    EXPECT_TRUE (controller.setBindAddress (""));
    EXPECT_EQ (controller.getBindAddress(), "127.0.0.1");

    const int port = connectToSomeFreePort();
    ASSERT_NE (port, 0);

    // JUCE's own sockets share their port; a second controller must not.
    // The user is told at once, once, by a notice that holds nothing.
    juce::StringArray told;
    // The notice function is shared by the whole program and its replacement refers to a local, so
    // the guard puts the old one back even when an ASSERT leaves the test early. The guard is
    // declared after the list and therefore runs before the list is destroyed.
    const auto previousNotice = ProjectDialogs::showNotice;
    ProjectDialogs::showNotice = [&] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };
    const juce::ScopeGuard restoreNotice { [&] { ProjectDialogs::showNotice = previousNotice; } };

    OSCcontroller second (nullptr);
    // The name is set before the port because setting the port tries to connect at once, and the
    // notice of the failure must contain the name.
    second.setName ("Tablet");
    second.setReceivePort (port);
    EXPECT_FALSE (second.isReceiverConnected());
    EXPECT_TRUE (second.getReceiverStatus().contains ("in use")) << second.getReceiverStatus();
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains ("Tablet") && told[0].contains (juce::String (port)) && told[0].contains ("in use")) << told[0];

    second.reconnect();
    EXPECT_EQ (told.size(), 1) << "the same failure again is not told again";

    // Once the port is free the input listens.
    controller.setReceivePort (0);
    // The second controller kept the port it was refused, so it can connect without being given
    // the number again. Success adds no notice.
    EXPECT_TRUE (second.connectReceiver()) << second.getReceiverStatus();
    EXPECT_EQ (told.size(), 1);
}

//==============================================================================
TEST_F (OSCcontrollerTest, OscsendMovesAControlAndItsFeedbackReachesOscdump)
{
    if (! haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    const int port = connectToSomeFreePort();
    ASSERT_NE (port, 0);

    auto& fader = addControl ("/mixer/fader1");
    FeedbackRecorder recorder;
    fader.addListener (&recorder);

    oscsend (port, { "/mixer/fader1", "f", "0.25" });
    // The message comes from another process over UDP, so the test runs the message loop until it
    // arrives instead of checking at once.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.inputs.empty(); }));
    EXPECT_EQ (recorder.inputs, std::vector<float> { 0.25f });

    // The search starts one above the controller's own input port, so that oscdump listens on a
    // different one.
    const int dumpPort = freeUdpPort (port + 1);
    OscDump dump (dumpPort);
    controller.setHostAddress ("127.0.0.1");
    controller.setSendPort (dumpPort);
    ASSERT_TRUE (controller.isSenderConnected());

    EXPECT_TRUE (dump.waitFor ("/mixer/fader1 f 0.5", [&] { fader.sendValue (0.5f); }));

    // Type 2 sends an integer, so 3.5 is rounded and must leave the socket as "i 4".
    controller.getPingSender().setMessageType (2);
    controller.getPingSender().setStartValue (3.5f);
    controller.setPingAddress ("/ping");
    EXPECT_TRUE (dump.waitFor ("/ping i 4", [&] { controller.sendPing(); }));

    fader.removeListener (&recorder);
}
