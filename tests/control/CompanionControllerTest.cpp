/*
 * Checks a Companion controller from two sides: first its defaults and its stored form, using
 * state alone, then live OSC traffic on its two ports. The live test sends with oscsend, listens
 * through OscDump and pumps the message loop so that what arrives is handled.
 */
#include "ControllerRig.h"
#include "OscTools.h"
#include "control/osc/CompanionController.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"

#include <gtest/gtest.h>

using namespace osctools;

TEST (CompanionController, TwentyFourToggleButtonsOnItsPortsAndStoredControlsReplaceThem)
{
    ControllerRig rig;
    CompanionController companion (rig.data.get());

    EXPECT_EQ (companion.getName(), "Companion");
    EXPECT_EQ (companion.getReceivePort(), 8010);
    EXPECT_EQ (companion.getSendPort(), 8011);
    EXPECT_EQ (companion.getHostAddress(), "127.0.0.1");
    EXPECT_EQ (companion.getBindAddress(), "127.0.0.1");
    ASSERT_EQ (companion.getNumControls(), 24);

    // The two ends stand for the range: controls count from 0 but names and addresses from 1, so
    // index 23 is Button24.
    for (int n : { 1, 24 })
    {
        auto* button = static_cast<OSCcontrol*> (companion.getControl (n - 1));
        EXPECT_EQ (button->getName(), "Generic Button " + juce::String (n));
        EXPECT_EQ (button->getAddress(), "/Kestrum/GenericButtons/Button" + juce::String (n));
        EXPECT_EQ (button->getControlStyle(), KsControl::button);
        EXPECT_TRUE (button->getTransform().getToggle());
    }

    juce::ValueTree tree ("Controller");
    companion.saveState (tree);
    auto controls = tree.getChildWithName ("Controls");
    // Ten differs from the built-in 24, so a load that kept those buttons, or added the stored
    // ones to them, would show.
    while (controls.getNumChildren() > 10)
        controls.removeChild (controls.getNumChildren() - 1, nullptr);

    auto* loaded = rig.manager().createControllerFromTree (tree, true);
    ASSERT_NE (dynamic_cast<CompanionController*> (loaded), nullptr);
    EXPECT_EQ (loaded->getNumControls(), 10);
}

TEST (CompanionController, ButtonsMoveFromCompanionAndTheTempoReachesIt)
{
    if (! haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    ControllerRig rig;
    CompanionController companion (rig.data.get());

    if (! companion.isReceiverConnected())
        GTEST_SKIP() << "legitimate skip: another program holds Companion's fixed port: " << companion.getReceiverStatus().toStdString();

    FeedbackRecorder fifth;
    companion.getControl (4)->addListener (&fifth);
    oscsend (8010, { "/Kestrum/GenericButtons/Button5", "i", "0" }); // any int is a press
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! fifth.inputs.empty(); }));
    EXPECT_EQ (fifth.inputs.front(), 1.0f);

    auto& graph = *rig.data->getAudioCore()->getGraphProcessor();
    OscDump dump (8011);
    ASSERT_TRUE (dump.waitFor ("/Kestrum/TempoChange f 128", [&] { graph.setTempo (128.0); }));

    // The transport alone changes no tempo, but Companion hears it again.
    pumpMessages (100); // the tempo messages still on their way
    // The count taken before play() is also the index of the first line after it: with 3 lines
    // heard, the new one is lines()[3].
    const auto heardBefore = dump.lines().size();
    graph.play();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dump.lines().size() > heardBefore; }, 5000));
    EXPECT_TRUE (dump.lines()[heardBefore].endsWith ("/Kestrum/TempoChange f 128.000000"));
    graph.stop();

    // The recorder is declared after the controller and so destroyed before it; it must leave the
    // control while both exist.
    companion.getControl (4)->removeListener (&fifth);
}
