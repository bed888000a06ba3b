/*
 * Checks the MIDI and OSC settings panels, with a look at the input editors: what they show, what
 * OK, Cancel, Save and Reconnect do to the bound controller, and which panel each protocol offers.
 * A typical test adds a controller to the rig's manager, fills a panel with loadFromController,
 * sets widgets without notification and then presses a button, so that a change in the controller
 * can be laid to that button. runInWindow does this through a real modal window and hands back the
 * panel's result, while OscPeer supplies an OSC controller with a working input whose moves are
 * recorded. The rig comes first in each test that uses one, because peers, panels and windows
 * refer to what it holds and have to go before it.
 */
#include "../ControllerEditorRig.h"
#include "control/MidiDeskRig.h"
#include "control/OscTools.h"
#include "control/midi/MidiController.h"
#include "control/osc/OSCcontroller.h"
#include "support/BuildPaths.h"
#include "support/TemporarySettings.h"
#include "ui/controllers/inputs/MidiControllerInputEditor.h"
#include "ui/controllers/inputs/MidiControllerSettings.h"
#include "ui/controllers/inputs/OSCcontrollerInputEditor.h"
#include "ui/controllers/inputs/OSCcontrollerSettings.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Gives the ids in the order of the list, so comparing the result checks the order of the entries
// as well as their presence.
juce::Array<int> itemIds (juce::ComboBox& box)
{
    juce::Array<int> ids;

    for (int i = 0; i < box.getNumItems(); ++i)
        ids.add (box.getItemId (i));

    return ids;
}

// The panel in a real window, run modally until the action presses a button.
int runInWindow (juce::Component& panel, std::function<void (juce::Component&)> action)
{
    // The action is handed over before the loop starts, because runModalLoop blocks until the
    // modal state ends and nothing after it could press the button. The value it returns is the
    // one the modal state ended with, so a test reads 1 for OK and 0 for Cancel.
    ui::TestWindow shown (panel);
    ui::whenModal (std::move (action));
    return shown.window.runModalLoop();
}

// An OSC controller of the manager listening on some free loopback port and
// sending to a host on another.
struct OscPeer
{
    // The input has to be connected first, since the port to send to is asked for from inputPort +
    // 1 and so stays apart from the port listened on. A failed connection does not stop the
    // constructor; it leaves inputPort at 0 for the test to check.
    explicit OscPeer (ControllerRig& rig)
    {
        controller = new OSCcontroller (rig.data.get());
        rig.manager().addController (controller);
        inputPort = osctools::connectToSomeFreePort (*controller);
        controller->setHostAddress ("127.0.0.1");
        controller->setSendPort (osctools::freeUdpPort (inputPort + 1));
        fader = dynamic_cast<OSCcontrol*> (controller->createControl (KsControl::fader));
        fader->setAddress ("/fader");
        fader->addListener (&moves);
    }

    // The recorder is a member and dies with the peer, while the fader lives on in the controller,
    // which would otherwise call a dead listener. The fader is used here, so its controller must
    // still exist when the peer goes.
    ~OscPeer() { fader->removeListener (&moves); }

    // Tells whether a message sent to the input port from outside moves the fader. Old moves are
    // cleared first so that an earlier one cannot pass for the answer; the value received is not
    // compared, and a wait that runs out gives false. It needs oscsend, so callers check haveLiblo
    // beforehand.
    bool inputAnswers()
    {
        moves.inputs.clear();
        osctools::oscsend (inputPort, { "/fader", "f", "0.25" });
        return ui::pumpUntil ([&] { return ! moves.inputs.empty(); });
    }

    OSCcontroller* controller = nullptr;
    OSCcontrol* fader = nullptr;
    FeedbackRecorder moves;
    // Stays 0 when no port could be connected; the tests assert that it is not before relying on
    // the peer.
    int inputPort = 0;
};
} // namespace

// The devices on offer are the engine's enabled ones between "no device" and
// "all"; OK writes name, input and output to the bound controller and ends
// with 1, Cancel ends with 0 and writes nothing.
TEST (MidiControllerSettings, OffersTheDevicesAndAppliesOnlyOnOk)
{
    KS_REQUIRE_DISPLAY();
    MidiDeskRig rig;
    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    controller->setName ("Desk");

    MidiControllerSettings panel (*rig.data, true);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    // Nothing has been loaded yet, so the panel shows its own default name although a controller
    // called "Desk" exists.
    EXPECT_EQ (panel.getControllerName(), "New Midi Controller");
    EXPECT_EQ (itemIds (panel.cmbMidiInput), juce::Array<int> ({ -1, rig.inputId (0), rig.inputId (1), 10001 }));
    EXPECT_EQ (itemIds (panel.cmbMidiOutput), juce::Array<int> ({ -1, rig.outputId (0), rig.outputId (1), 10001 }));
    EXPECT_EQ (panel.cmbMidiInput.getItemText (1), "Desk");
    // 0 is no entry of the list, whose ids start at -1 and go on with the devices; a ComboBox
    // keeps 0 for "nothing selected".
    EXPECT_EQ (panel.getInputDeviceId(), 0);

    struct Case
    {
        const char* button;
        int result;
        const char* name;
        int input, output;
    };

    // Cancel comes first because both rows share one controller: its expected values are the
    // untouched ones, which the OK row then overwrites for good.
    const Case cases[] = {
        { "Cancel", 0, "Desk", 0, 0 },
        { "OK", 1, "Lights", rig.inputId (1), rig.outputId (0) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        // Loading again at each turn drops what the previous row left in the fields, so every row
        // starts from what the controller holds.
        panel.loadFromController (controller->getName(), controller->getInputDeviceId(), controller->getOutputDeviceId(), controller);
        panel.controllerName.setText ("Lights", juce::dontSendNotification);
        panel.cmbMidiInput.setSelectedId (rig.inputId (1), juce::dontSendNotification);
        panel.cmbMidiOutput.setSelectedId (rig.outputId (0), juce::dontSendNotification);

        EXPECT_EQ (runInWindow (panel, [&] (juce::Component& modal) { ui::pressButton (modal, c.button); }), c.result);
        EXPECT_EQ (controller->getName(), c.name);
        EXPECT_EQ (controller->getInputDeviceId(), c.input);
        EXPECT_EQ (controller->getOutputDeviceId(), c.output);
    }
}

// Blanks before the number are skipped and whatever follows the digits is dropped, so "9000abc"
// gives 9000, and text without a number gives 0. The range is not looked at here: -5 and 70000
// come back as they are, and it is applyToController that refuses such a port.
TEST (OSCcontrollerSettings, ReadsPortsAsTheLeadingNumber)
{
    const std::pair<const char*, int> cases[] = { { "9000abc", 9000 }, { " 8000", 8000 }, { "abc", 0 }, { "", 0 }, { "-5", -5 }, { "70000", 70000 } };

    for (auto [text, port] : cases)
        EXPECT_EQ (OSCcontrollerSettings::readPort (text), port) << text;
}

// Its look, its defaults, and a controller whose ping sends an integer.
TEST (OSCcontrollerSettings, PaintsItsPingBoxAndLoadsTheController)
{
    ControllerEditorRig rig;
    OSCcontrollerSettings panel (*rig.data, false);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 400, 500));
    EXPECT_EQ (panel.inputPortEdit.getText(), "8000");
    EXPECT_EQ (panel.outputPortEdit.getText(), "8001");
    EXPECT_EQ (panel.controllerName.getText(), "New OSC Controller");
    EXPECT_EQ (panel.listenEdit.getBounds(), juce::Rectangle<int> (10, 192, 380, 24));
    EXPECT_EQ (panel.statusLine.getBounds(), juce::Rectangle<int> (10, 385, 380, 22));
    // Follows from the false given to the constructor.
    EXPECT_FALSE (panel.saveButton.isVisible());

    const auto image = ui::paintComponent (panel);
    // The first and last samples lie 2 px from the left edge and show the background; the middle
    // one, 10 px from the right edge of the 400 px panel, falls in the ping box.
    // ShowBothPanelsAndTheOscInputEditor looks for the same box pixel on the screen, so moving the
    // box means changing both tests.
    EXPECT_TRUE (ui::coloursMatch (image.getPixelAt (2, 2), juce::Colour (0xff2d2a2a)));
    EXPECT_TRUE (ui::coloursMatch (image.getPixelAt (390, 262), juce::Colour (0xff3c3c3c)));
    EXPECT_TRUE (ui::coloursMatch (image.getPixelAt (2, 300), juce::Colour (0xff2d2a2a)));

    auto* controller = new OSCcontroller (rig.data.get());
    rig.manager().addController (controller);
    // Type 2 is the integer parameter, so after loading its button alone may be on among the
    // three.
    controller->getPingSender().setMessageType (2);
    panel.loadFromController ("Desk", "127.0.0.1", 9000, 9001, controller);
    EXPECT_TRUE (panel.pingParameterInt.getToggleState());
    EXPECT_FALSE (panel.pingParameterFloat.getToggleState());
    EXPECT_FALSE (panel.pingParameterNone.getToggleState());
    EXPECT_EQ (panel.listenEdit.getText(), ""); // loopback: this computer only
    EXPECT_EQ (panel.getInputPort(), 9000);
}

// The settings of a controller whose input port another holds say so as they
// open, in a line that fits, with the reason in its tooltip; those of one
// that listens say that. Once the other lets the port go, the controller takes
// it by itself and its open settings say so.
TEST (OSCcontrollerSettings, OpenForAControllerTheyShowWhetherItListens)
{
    ControllerEditorRig rig;
    OscPeer peer (rig);
    ASSERT_NE (peer.inputPort, 0);
    auto* deaf = new OSCcontroller (rig.data.get());
    rig.manager().addController (deaf);
    // The peer already holds this port, so opening it fails within the call and the state can be
    // asserted straight away.
    deaf->setReceivePort (peer.inputPort);
    ASSERT_FALSE (deaf->isReceiverConnected());

    // The deaf controller was given neither host nor send port here, unlike the peer's, which is
    // why the two lines differ in their output part too.
    const std::pair<OSCcontroller*, juce::String> cases[] = {
        { deaf, "Not listening on port " + juce::String (peer.inputPort) + ", output not connected" },
        { peer.controller, "Listening on port " + juce::String (peer.inputPort) + ", output connected" },
    };

    for (const auto& [controller, shown] : cases)
    {
        OSCcontrollerSettings panel (*rig.data, true);
        panel.loadFromController (controller->getName(), controller->getHostAddress(), controller->getReceivePort(),
                                  controller->getSendPort(), controller);
        EXPECT_EQ (panel.statusLine.getText(), shown);
        EXPECT_EQ (panel.statusLine.getTooltip(), controller->getReceiverStatus());
        EXPECT_TRUE (ui::labelTextFits (panel.statusLine)) << shown;
    }

    EXPECT_TRUE (deaf->getReceiverStatus().contains ("in use")) << deaf->getReceiverStatus();

    // This panel is opened while the port is still taken and stays open, because the point is that
    // its line changes without being loaded again.
    OSCcontrollerSettings panel (*rig.data, true);
    panel.loadFromController (deaf->getName(), {}, peer.inputPort, 0, deaf);
    // Port 0 makes the peer let go of its input, which frees the port for the waiting controller.
    peer.controller->setReceivePort (0);
    // Nothing here asks the controller to reconnect; it tries again by itself every
    // receiverRetryMs, and the wait allows four such periods. The panel's line gets a wait of its
    // own below, as it may follow the connection a little later.
    EXPECT_TRUE (ui::pumpUntil ([&] { return deaf->isReceiverConnected(); }, 4 * OSCcontroller::receiverRetryMs))
        << deaf->getReceiverStatus();
    const auto listening = "Listening on port " + juce::String (peer.inputPort) + ", output not connected";
    EXPECT_TRUE (ui::pumpUntil ([&] { return panel.statusLine.getText() == listening; })) << panel.statusLine.getText();
}

// A refused field keeps everything as it was and is named; an open listen
// address is taken and the input reopens on it.
TEST (OSCcontrollerSettings, RefusedFieldsChangeNothingAndAreNamed)
{
    ControllerEditorRig rig;
    TemporarySettings settings;
    auto* controller = new OSCcontroller (rig.data.get());
    rig.manager().addController (controller);
    controller->setName ("Desk");
    controller->setSendPort (9001);
    const auto port = osctools::connectToSomeFreePort (*controller);
    ASSERT_NE (port, 0);

    struct Case
    {
        const char *input, *output, *listen;
        const char* named; // empty: taken
    };

    // "%" leaves the input port as loaded, since the real number is known only at run time. Each
    // refused row has one bad field beside good ones, for example 70000, above the highest port
    // 65535, next to the held input port. The rows share one controller, so the accepted row has
    // to stay last: it renames the controller and moves its listen address, which the refused rows
    // expect unchanged.
    const Case cases[] = {
        { "abc", "9001", "", "Input Port" },
        { "%", "70000", "", "Output Port" },
        { "0", "9001", "", "Input Port" },
        { "%", "9001", "example.com", "Listen on" },
        { "%", "9001", "::1", "Listen on" },
        { "%", "9001", "0.0.0.0", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " " + c.output + " " + c.listen);
        OSCcontrollerSettings panel (*rig.data, true);
        panel.loadFromController ("Desk", "127.0.0.1", controller->getReceivePort(), controller->getSendPort(), controller);
        panel.controllerName.setText ("Renamed", juce::dontSendNotification);

        if (juce::String (c.input) != "%")
            panel.inputPortEdit.setText (c.input, juce::dontSendNotification);

        panel.outputPortEdit.setText (c.output, juce::dontSendNotification);
        panel.listenEdit.setText (c.listen, juce::dontSendNotification);
        const bool taken = juce::String (c.named).isEmpty();

        // The name is changed in every row, even though it is a good value, so a refusal that had
        // already written the good fields would show up as "Renamed" below.
        EXPECT_EQ (panel.applyToController (controller), taken);

        if (! taken)
        {
            EXPECT_TRUE (panel.statusLine.getText().startsWith (c.named)) << panel.statusLine.getText();
            EXPECT_EQ (controller->getName(), "Desk");
            EXPECT_EQ (controller->getReceivePort(), port);
            EXPECT_EQ (controller->getSendPort(), 9001);
            EXPECT_EQ (controller->getBindAddress(), OSCcontroller::loopbackAddress);
        }
        else
        {
            EXPECT_EQ (controller->getName(), "Renamed");
            EXPECT_EQ (controller->getBindAddress(), "0.0.0.0");
            EXPECT_TRUE (controller->isReceiverConnected());
            EXPECT_TRUE (panel.statusLine.getText().isNotEmpty());
        }
    }
}

// Only the output port changed: the input keeps answering on its old port
// while the pings go to the new one, five a second at 200 ms; moving the
// interval restarts a running ping at once, and Cancel keeps it.
TEST (OSCcontrollerSettings, ANewOutputPortMovesOnlyTheSenderAndItsPings)
{
    KS_REQUIRE_DISPLAY();

    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "needs oscsend and oscdump (liblo-tools)";

    ControllerEditorRig rig;
    OscPeer peer (rig);
    ASSERT_NE (peer.inputPort, 0);
    auto* controller = peer.controller;
    const auto newPort = osctools::freeUdpPort (controller->getSendPort() + 1);
    osctools::OscDump dump (newPort);

    OSCcontrollerSettings panel (*rig.data, true);
    panel.loadFromController (controller->getName(), controller->getHostAddress(), controller->getReceivePort(),
                              controller->getSendPort(), controller);
    // From here to pingSlider the widgets are set without notification, so the controller hears of
    // the new port and the ping only through OK.
    panel.outputPortEdit.setText (juce::String (newPort), juce::dontSendNotification);
    panel.pingEdit.setText ("/ping", juce::dontSendNotification);
    panel.pingParameterFloat.setToggleState (true, juce::dontSendNotification);
    panel.pingValueSlider.setValue (0.5, juce::dontSendNotification);
    panel.enablePing.setToggleState (true, juce::dontSendNotification);
    panel.pingSlider.setValue (200.0, juce::dontSendNotification);

    EXPECT_EQ (runInWindow (panel, [] (juce::Component& modal) { ui::pressButton (modal, "OK"); }), 1);
    EXPECT_EQ (controller->getReceivePort(), peer.inputPort);
    EXPECT_EQ (controller->getSendPort(), newPort);
    EXPECT_TRUE (peer.inputAnswers());
    EXPECT_TRUE (panel.statusLine.getText().contains ("output connected")) << panel.statusLine.getText();

    ASSERT_TRUE (dump.waitFor ("/ping f 0.5"));
    // Counting starts after the first ping has arrived, which keeps the start of the sender and of
    // the dump out of the measurement.
    const auto before = dump.lines().size();
    ui::pumpMessages (2000);
    // One ping per 200 ms makes about 10 lines in the 2 seconds, or 5 a second. The bounds of 3
    // and 7 accept 6 to 14 lines, which leaves room for timer jitter on a busy machine.
    const auto perSecond = (dump.lines().size() - before) / 2.0;
    EXPECT_GE (perSecond, 3.0);
    EXPECT_LE (perSecond, 7.0);

    // Sent with notification this time, so the slider's own callback runs before the call returns
    // and the interval reaches the controller without OK.
    panel.pingSlider.setValue (300.0, juce::sendNotificationSync);
    EXPECT_EQ (controller->getPingSender().getInterval(), 300);
    // getInterval is the stored setting and getTimerInterval that of the running timer; comparing
    // both shows that the ping was really restarted and not just noted for later.
    EXPECT_EQ (controller->getPingSender().getTimerInterval(), 300);
    EXPECT_EQ (runInWindow (panel, [] (juce::Component& modal) { ui::pressButton (modal, "Cancel"); }), 0);
    EXPECT_EQ (controller->getPingSender().getInterval(), 300);
    // Cancel left the ping running, so it is stopped before the peer and the dump go away.
    controller->getPingSender().stop();
}

// A controller removed while its panel is open (a remote command): OK,
// Reconnect and Save reach nothing, and OK still closes.
TEST (OSCcontrollerSettings, AControllerRemovedMeanwhileTakesNothing)
{
    KS_REQUIRE_DISPLAY();
    ControllerEditorRig rig;
    auto* controller = new OSCcontroller (rig.data.get());
    rig.manager().addController (controller);
    OSCcontrollerSettings panel (*rig.data, true);
    panel.loadFromController ("Desk", "127.0.0.1", 9000, 9001, controller);
    // The test does not use its own pointer after this; the panel has to find out for itself that
    // its controller has gone.
    controller->removeFromManager();

    panel.connectButton.triggerClick();
    panel.saveButton.triggerClick();
    // triggerClick only posts the click, so the messages must run for both buttons to act before
    // the modal window opens.
    ui::pumpMessages (50);
    EXPECT_EQ (runInWindow (panel, [] (juce::Component& modal) { ui::pressButton (modal, "OK"); }), 1);
}

// Both panels and the OSC input editor in real windows under the program's
// look, for the eye.
TEST (ControllerSettingsWindows, ShowBothPanelsAndTheOscInputEditor)
{
    KS_REQUIRE_DISPLAY();
    MidiDeskRig rig;
    // Declared before the windows that use it, so that it is destroyed after them; the same holds
    // for the panels they show.
    HalvornLookAndFeel look;
    auto* osc = new OSCcontroller (rig.data.get());
    rig.manager().addController (osc);
    osc->setHostAddress ("192.168.1.20");
    auto* control = dynamic_cast<OSCcontrol*> (osc->createControl (KsControl::fader));
    control->setAddress ("/Mixer/Fader1");

    MidiControllerSettings midiPanel (*rig.data, true);
    // Bound to no controller, the panel simply shows the values passed in.
    midiPanel.loadFromController ("Keys", rig.inputId (0), rig.outputId (1), nullptr);
    OSCcontrollerSettings oscPanel (*rig.data, true);
    oscPanel.loadFromController ("Lighting Desk", "192.168.1.20", 8000, 8001, osc);
    OSCcontrollerInputEditor inputEditor;
    inputEditor.setControl (control);
    inputEditor.setSize (600, 140); // its widgets take the top; the screen is 1024 high

    // The 400 px wide panels stand side by side: the first runs from x 20 to 420 and the second
    // starts at 440. The 500 px high one ends at about y 540, which leaves the input editor free
    // from 600 on.
    ui::TestWindow midiWindow (midiPanel, &look, { 20, 40 });
    ui::TestWindow oscWindow (oscPanel, &look, { 440, 40 });
    ui::TestWindow inputWindow (inputEditor, &look, { 20, 600 });

    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("controller-settings.png");
    // Taken after the windows are made, because the panel has no final place on the screen before
    // that.
    const auto pingBox = oscPanel.getScreenPosition() + juce::Point<int> (390, 262);
    // The shot counts as showing the panel once the ping box has its colour there, with a small
    // tolerance of 6.
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image) {
        return ui::coloursMatch (image.getPixelAt (pingBox.x, pingBox.y), juce::Colour (0xff3c3c3c), 6);
    });
    EXPECT_TRUE (shot.isValid());
    EXPECT_TRUE (png.existsAsFile());
}

// The program installs its editors behind the model's hooks by protocol: each
// controller offers the panel of its kind, filled from it, with "Save To File".
TEST (ControllerEditorHooks, EachControllerOffersTheEditorsOfItsProtocol)
{
    ControllerEditorRig rig;
    auto* midi = new MidiController (*rig.data);
    auto* osc = new OSCcontroller (rig.data.get());

    // The casts give both pointers one type, without which the braced list could not be looped
    // over.
    for (auto* c : { (KsController*) midi, (KsController*) osc })
    {
        rig.manager().addController (c);
        // The name must be set before the editors are made, since the settings panel is filled at
        // its creation and "Desk MIDI" or "Desk OSC" is expected in it.
        c->setName ("Desk " + c->getProtocolName());
        SCOPED_TRACE (c->getProtocolName());
        // The caller owns what the two create functions return, so the editors are deleted at the
        // end of each turn, while their controller still exists.
        std::unique_ptr<juce::Component> input (c->createInputEditor());
        std::unique_ptr<juce::Component> settings (c->createSettingsEditor());
        const bool isMidi = c == midi;

        // Each cast is compared with isMidi rather than just tested, so an editor of the wrong
        // protocol fails as surely as none at all.
        EXPECT_EQ (dynamic_cast<MidiControllerInputEditor*> (input.get()) != nullptr, isMidi);
        EXPECT_EQ (dynamic_cast<OSCcontrollerInputEditor*> (input.get()) != nullptr, ! isMidi);

        if (isMidi)
        {
            auto* panel = dynamic_cast<MidiControllerSettings*> (settings.get());
            ASSERT_NE (panel, nullptr);
            EXPECT_EQ (panel->getControllerName(), "Desk MIDI");
            EXPECT_TRUE (panel->saveButton.isVisible());
        }
        else
        {
            auto* panel = dynamic_cast<OSCcontrollerSettings*> (settings.get());
            ASSERT_NE (panel, nullptr);
            EXPECT_EQ (panel->controllerName.getText(), "Desk OSC");
            EXPECT_TRUE (panel->saveButton.isVisible());
        }
    }
}

// Reconnect uses what the controller holds, not what is typed but not yet
// taken with OK, and shows how the connection went.
TEST (OSCcontrollerSettings, ReconnectUsesTheHeldPortsAndShowsTheOutcome)
{
    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "needs oscsend (liblo-tools)";

    ControllerEditorRig rig;
    OscPeer peer (rig);
    ASSERT_NE (peer.inputPort, 0);
    OSCcontrollerSettings panel (*rig.data, true);
    panel.loadFromController ("Desk", "127.0.0.1", peer.inputPort, peer.controller->getSendPort(), peer.controller);
    // One above the held port, so a Reconnect that took the typed text would move the input:
    // getReceivePort would differ and inputAnswers, which sends to the old port, would get no
    // answer.
    panel.inputPortEdit.setText (juce::String (peer.inputPort + 1), juce::dontSendNotification);

    panel.connectButton.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel.statusLine.getText().isNotEmpty(); }));
    EXPECT_TRUE (panel.statusLine.getText().contains ("output connected")) << panel.statusLine.getText();
    EXPECT_EQ (peer.controller->getReceivePort(), peer.inputPort);
    EXPECT_TRUE (peer.inputAnswers());
}
