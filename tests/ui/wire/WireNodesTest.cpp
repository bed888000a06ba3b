/*
 * Checks which nodes the wire view shows, where they stand and how they are built and painted,
 * from pin rows and labels to state buttons and frames. Each test sets up a rig with processors,
 * builds the view and compares its nodes with the engine's state. Changes in the engine reach the
 * view as messages, so a test lets the loop run with settle() or pumpUntil() before it looks
 * again. Painting is checked on images of single components, and a shown window is needed just for
 * the last test, which clicks.
 */
#include "WireViewRig.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiDeviceProcessor.h"
#include "processors/plugins/pluginSelection.h"
#include "ui/routing/wire/HardwareNode.h"
#include "ui/routing/wire/ProcessorView.h"
#include "ui/routing/wire/WireColours.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
using namespace AudioEngine;

// Keeps the pins' order, so one comparison with a list checks their number, labels and sequence
// from top to bottom.
std::vector<juce::String> labelsOf (const juce::OwnedArray<IOpinComp>& pins)
{
    std::vector<juce::String> labels;

    for (auto* pin : pins)
        labels.push_back (pin->getLabel());

    return labels;
}

// Gives nullptr both when no node has the id and when the node is of another type, such as a
// hardware node.
ProcessorView* processorViewOf (GraphView& graph, int id)
{
    return dynamic_cast<ProcessorView*> (graph.getNodeForId (id));
}
} // namespace

TEST (WireNodes, AFreshRigShowsTheFixedNodesInPlaceAndChainsButNotTheirPlugins)
{
    WireViewRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto before = rig.addChain ("Vocals", 2);
    rig.makeView();
    auto& graph = rig.graph();

    ASSERT_GE (graph.getNumNodes(), 4);
    // Asked by index, because rig.node() reports a missing id and then falls back to node 0, and
    // because the order of these two is part of the check.
    EXPECT_EQ (graph.getNode (0)->getNodeId(), (int) hardwareInputNodeId);
    EXPECT_EQ (graph.getNode (1)->getNodeId(), (int) hardwareOutputNodeId);

    const auto& input = rig.node (hardwareInputNodeId);
    const auto& cues = rig.node (audioCueEngineNodeId);
    const auto& listen = rig.node (listenBusNodeId);
    EXPECT_EQ (input.getPosition(), juce::Point<int> (5, 5));
    EXPECT_EQ (rig.node (hardwareOutputNodeId).getPosition(), juce::Point<int> (700, 5));
    // The left column is stacked from the real heights: each node starts 5 below the bottom of the
    // one above.
    EXPECT_EQ (cues.getPosition(), juce::Point<int> (5, input.getBottom() + 5));
    EXPECT_EQ (listen.getPosition(), juce::Point<int> (5, cues.getBottom() + 5));

    EXPECT_EQ (input.getSubtitle(), "Audio Hardware");
    EXPECT_EQ (rig.node (hardwareOutputNodeId).getSubtitle(), "Audio Hardware");
    EXPECT_EQ (cues.getSubtitle(), "From Audio Cues");
    EXPECT_EQ (listen.getSubtitle(), "From the Listen Bus");

    // The listen bus and the audio cues are only ever sources.
    for (const auto* source : { &cues, &listen })
    {
        EXPECT_TRUE (source->getInputPins().isEmpty()) << source->getNodeId();
        EXPECT_FALSE (source->getOutputPins().isEmpty()) << source->getNodeId();
    }

    EXPECT_GE (graph.getWidth(), 800);
    EXPECT_GE (graph.getHeight(), 600);

    // A chain made before the view and one made after both get a node; the
    // plug-ins inside them none.
    auto after = rig.addChain ("Keys", 1);
    // The chain made after the view gets its node through a change message, which is delivered
    // once the loop runs.
    WireViewRig::settle();

    for (auto* chain : { before.get(), after.get() })
    {
        auto* view = processorViewOf (graph, chain->getProcessorId());
        ASSERT_NE (view, nullptr) << chain->getName();
        EXPECT_EQ (view->getSubtitle(), "Chain");

        // The plug-ins are in the graph as processors with ids of their own, so the view has to
        // leave them out on purpose.
        for (int i = 0; i < chain->getNumPlugins(); ++i)
            EXPECT_EQ (graph.getNodeForId (chain->getPlugin (i)->getProcessorId()), nullptr);
    }

    // Connections into the listen bus are the listen function's: no wire.
    const auto chainId = (std::uint32_t) before->getProcessorId();
    ASSERT_TRUE (rig.router().addConnection (chainId, listenBusNodeId, 0, 0, true));
    ASSERT_TRUE (rig.router().addConnection (chainId, hardwareOutputNodeId, 0, 0, true));
    WireViewRig::settle();
    // Two connections were made from the same chain, and the one to the hardware output is the one
    // that gets a connector.
    ASSERT_EQ (graph.getNumConnectors(), 1);
    EXPECT_EQ (graph.getConnector (0)->getDestinationNode(), (int) hardwareOutputNodeId);

    const auto image = ui::paintComponent (graph);
    EXPECT_TRUE (ui::pixelIs (image, 400, 590, WireColours::background));
}

TEST (WireNodes, EnabledMidiDevicesGetNodesOnTheHandlersMessageAndLeaveWhenDisabled)
{
    WireViewRig rig;
    rig.makeView();
    auto& midi = *rig.core().getMidiHandler();
    auto keys = midi.createInputDevice (MidiDeviceProcessor::noPort, -1, "Keys", true);
    auto spare = midi.createInputDevice (MidiDeviceProcessor::noPort, -1, "Spare", false);
    auto lights = midi.createOutputDevice (MidiDeviceProcessor::noPort, -1, "Lights", true);

    // Nothing before the message arrives.
    EXPECT_EQ (rig.graph().getNodeForId (keys->getDeviceId()), nullptr);
    // Creating the devices does not touch the view at once; the handler's message, delivered here,
    // makes it look at them again.
    WireViewRig::settle();

    ASSERT_NE (rig.graph().getNodeForId (keys->getDeviceId()), nullptr);
    EXPECT_EQ (rig.graph().getNodeForId (keys->getDeviceId())->getSubtitle(), "MIDI Input");
    // Created in the same round as the other two but disabled, so it shows that being known to the
    // handler is not enough.
    EXPECT_EQ (rig.graph().getNodeForId (spare->getDeviceId()), nullptr);
    ASSERT_NE (rig.graph().getNodeForId (lights->getDeviceId()), nullptr);
    EXPECT_EQ (rig.graph().getNodeForId (lights->getDeviceId())->getSubtitle(), "MIDI Output");
    EXPECT_EQ (labelsOf (rig.graph().getNodeForId (keys->getDeviceId())->getOutputPins()), std::vector<juce::String> { "M" });

    keys->setEnabled (false);
    // The test posts the message itself after disabling the device. Posting is asynchronous, so
    // the node goes during settle() and not on this line.
    midi.sendChangeMessage();
    WireViewRig::settle();
    EXPECT_EQ (rig.graph().getNodeForId (keys->getDeviceId()), nullptr);
    EXPECT_NE (rig.graph().getNodeForId (lights->getDeviceId()), nullptr);
}

TEST (WireNodes, PinRowsLabelsAndHeightsFollowTheChannels)
{
    // Rows fall 26 x 0.65 apart, rounded half to even; three rows at least.
    const int rowY[] = { 17, 34, 51, 68, 85, 101 };

    // Row i is at 17 plus the rounded product of i and 16.9. Row 3 is 17 + 51 = 68. Row 5 is the
    // edge case: 84.5 rounds to the even 84 and gives 101, where rounding up would give 102.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (NodeBase::pinRowY (i), rowY[i]) << i;

    const std::pair<int, int> heights[] = { { 1, 92 }, { 3, 92 }, { 4, 109 }, { 5, 126 }, { 8, 176 } };

    // The height is the last row's top plus 41, that is the 26 of the pin and 15 below it: four
    // rows give 68 + 41 = 109, eight give 135 + 41 = 176. One row counts as three, so it gives 51
    // + 41 = 92.
    for (auto [rows, height] : heights)
        EXPECT_EQ (NodeBase::heightForRows (rows), height) << rows;

    WireViewRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto midi = rig.addFreePlugin (testplugins::Kind::midi);
    auto wide = rig.addFreePlugin (testplugins::Kind::gain);
    ASSERT_NE (midi, nullptr);
    ASSERT_NE (wide, nullptr);
    juce::AudioProcessor::BusesLayout eight;
    eight.inputBuses.add (juce::AudioChannelSet::discreteChannels (8));
    eight.outputBuses.add (juce::AudioChannelSet::discreteChannels (8));
    // Applied before the view exists, so the node is built with eight channels from the start; the
    // change to stereo further down tests the update.
    wide->applyBusesLayout (eight);
    rig.makeView();

    // 2 in, 2 out and MIDI on both sides.
    auto& midiNode = rig.node (midi->getProcessorId());
    // Audio pins are numbered from 1 and the MIDI pin comes after them.
    EXPECT_EQ (labelsOf (midiNode.getInputPins()), (std::vector<juce::String> { "1", "2", "M" }));
    EXPECT_EQ (labelsOf (midiNode.getOutputPins()), (std::vector<juce::String> { "1", "2", "M" }));
    EXPECT_EQ (midiNode.getBounds().getWidth(), 180);
    EXPECT_EQ (midiNode.getHeight(), 92);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (midiNode.getInputPins()[i]->getBounds(), juce::Rectangle<int> (0, rowY[i], 26, 26)) << i;
        // The output pins are flush with the right edge: 180 - 26 = 154. They share their rows
        // with the input pins.
        EXPECT_EQ (midiNode.getOutputPins()[i]->getBounds(), juce::Rectangle<int> (154, rowY[i], 26, 26)) << i;
    }

    auto& wideNode = rig.node (wide->getProcessorId());
    // The plug-in itself says whether it has a MIDI output, which adds a ninth pin. Index 7 is the
    // eighth audio pin in both cases.
    EXPECT_EQ (wideNode.getOutputPins().size(), wide->producesMidi() ? 9 : 8);
    EXPECT_EQ (wideNode.getHeight(), NodeBase::heightForRows (wideNode.getOutputPins().size()));
    EXPECT_EQ (wideNode.getOutputPins()[7]->getLabel(), "8");

    // A layout change reaches the node through the processor's notification.
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    wide->applyBusesLayout (stereo);
    // The reference taken before the change is used again below, so the node has to rebuild its
    // pins in place and must not be replaced by a new one.
    WireViewRig::settle();
    EXPECT_EQ (wideNode.getOutputPins()[1]->getLabel(), "2");
    EXPECT_LE (wideNode.getOutputPins().size(), 3);
    // Two or three pins both come to the minimum of three rows, so the height is 92 with or
    // without a MIDI pin.
    EXPECT_EQ (wideNode.getHeight(), 92);
}

TEST (WireNodes, PaintsBodiesPinsLabelsAndTheSelectedProcessorsFrame)
{
    WireViewRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto plugin = rig.addFreePlugin (testplugins::Kind::midi);
    ASSERT_NE (plugin, nullptr);
    rig.makeView();
    auto& node = rig.node (plugin->getProcessorId());

    auto image = ui::paintComponent (node);
    const auto centre = [] (IOpinComp* pin) { return pin->getBounds().getCentre(); };
    // Sampled at the centre of the pin, away from its edge, where colours may blend.
    EXPECT_TRUE (ui::pixelIs (image, centre (node.getInputPins()[0]).x, centre (node.getInputPins()[0]).y, UiColours::input));
    EXPECT_TRUE (ui::pixelIs (image, centre (node.getOutputPins()[0]).x, centre (node.getOutputPins()[0]).y, UiColours::output));
    EXPECT_TRUE (ui::pixelIs (image, centre (node.getInputPins().getLast()).x, centre (node.getInputPins().getLast()).y,
                              WireColours::midi));

    // The body between the label columns, away from text and buttons.
    EXPECT_TRUE (ui::pixelIs (image, 139, node.getHeight() - 4, WireColours::body));

    // Labels and titles are black on the body or on its darker columns.
    const auto column = WireColours::body.darker (0.4f);
    EXPECT_TRUE (ui::pixelIs (image, 3, node.getHeight() - 4, column));
    // Measured against the darker column colour, since the label stands there and not on the body.
    // Row 2 is the MIDI pin's, after the two audio channels.
    EXPECT_GE (ui::strongestContrast (image, { 5, NodeBase::pinRowY (2), 28, 26 }, column), 4.5) << "\"M\"";
    EXPECT_GE (ui::strongestContrast (image, { 41, 3, 98, 15 }, WireColours::body), 4.5) << "name";

    // Selected nodes lighten; the selected processor is framed.
    rig.graph().getSelection().selectOnly (&node);
    // Two selections are in play: the graph's holds nodes and lightens the body, the data module's
    // holds processors and draws the frame. Both are set, so that one image shows both effects.
    rig.data->getProcessorSelection()->selectOnly (plugin.get());
    WireViewRig::settle();
    EXPECT_TRUE (node.isSelected());
    image = ui::paintComponent (node);
    EXPECT_TRUE (ui::pixelIs (image, 139, node.getHeight() - 5, WireColours::selectedBody));
    EXPECT_TRUE (ui::pixelIs (image, 100, 2, UiColours::buttonOn));
    // The mirror image of the point at y 2 above: both are the third row of pixels from their
    // edge.
    EXPECT_TRUE (ui::pixelIs (image, 100, node.getHeight() - 3, UiColours::buttonOn));

    // Checks nothing; it leaves a picture of three nodes side by side to look at.
    ui::saveImage (ui::sideBySide ({ ui::paintComponent (rig.node (hardwareInputNodeId)), image,
                                     ui::paintComponent (rig.node (listenBusNodeId)) },
                                   WireColours::background),
                   "wire-nodes.png");
}

TEST (WireNodes, StateButtonsSitInTwoRowsAndShowOnlyWhatTheProcessorReports)
{
    WireViewRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto plugin = rig.addFreePlugin();
    auto chain = rig.addChain ("Bass");
    ASSERT_NE (plugin, nullptr);
    rig.makeView();

    struct Place
    {
        const char* name;
        juce::Point<int> plugin, chain; // (-1, -1): not shown
    };

    // Columns are 24 apart from x 42 and the rows are at 38 and 62, so buttons of 23 leave a gap
    // of one pixel. A hidden button gives up its place: a chain has no view button, so its isolate
    // button moves from 90 to 66.
    const Place places[] = {
        { "powerButton", { 42, 38 }, { 42, 38 } },       { "bypassButton", { 66, 38 }, { 66, 38 } },
        { "audioMuteButton", { 90, 38 }, { 90, 38 } },   { "midiMuteButton", { 114, 38 }, { 114, 38 } },
        { "optionsButton", { 42, 62 }, { 42, 62 } },     { "viewPluginButton", { 66, 62 }, { -1, -1 } },
        { "isolateButton", { 90, 62 }, { 66, 62 } },
    };

    auto& pluginNode = rig.node (plugin->getProcessorId());
    auto& chainNode = rig.node (chain->getProcessorId());

    for (const auto& p : places)
    {
        for (auto [node, where] : { std::pair<NodeBase*, juce::Point<int>> { &pluginNode, p.plugin }, { &chainNode, p.chain } })
        {
            auto* button = ui::findButton (*node, p.name);
            // A button that is not shown must still exist as a child of the node, so it is looked
            // up first and its visibility checked after.
            ASSERT_NE (button, nullptr) << p.name;

            if (where.x < 0)
            {
                EXPECT_FALSE (button->isVisible()) << p.name;
                continue;
            }

            EXPECT_TRUE (button->isVisible()) << p.name;
            EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (where.x, where.y, 23, 23)) << p.name;
        }
    }

    // A click asks the processor; the button changes only when it reports.
    auto* bypass = ui::findButton (pluginNode, "bypassButton");
    bypass->triggerClick();
    // JUCE's triggerClick() posts the click, so nothing has happened yet. The waits below follow
    // the way round: first the processor is bypassed, then its report switches the button on.
    EXPECT_FALSE (bypass->getToggleState());
    ASSERT_TRUE (ui::pumpUntil ([&] { return plugin->isBypassed(); }, 2000));
    ASSERT_TRUE (ui::pumpUntil ([&] { return bypass->getToggleState(); }, 2000));

    plugin->setAudioMute (true);
    // No click this time: the change starts at the processor, and the button has to follow it just
    // the same.
    ASSERT_TRUE (ui::pumpUntil ([&] { return ui::findButton (pluginNode, "audioMuteButton")->getToggleState(); }, 2000));

    // The chain's isolate takes its plug-ins along.
    ui::findButton (chainNode, "isolateButton")->triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return chain->isIsolated(); }, 2000));
    // Checked without a further wait, so the plug-ins must already be isolated by the time the
    // chain says it is.
    EXPECT_TRUE (chain->getPlugin (0)->isIsolated());
    ASSERT_TRUE (ui::pumpUntil ([&] { return ui::findButton (chainNode, "isolateButton")->getToggleState(); }, 2000));
}

TEST (WireNodes, PressingABoxSelectsItAloneAndItsProcessor)
{
    KS_REQUIRE_DISPLAY();
    WireViewRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto plugin = rig.addFreePlugin();
    ASSERT_NE (plugin, nullptr);
    rig.makeView();
    rig.show();
    auto& node = rig.node (plugin->getProcessorId());
    // Another node is selected first, so the press has to replace the selection and not add to it.
    rig.graph().getSelection().selectOnly (&rig.node (hardwareInputNodeId));

    // On the body beside the buttons, away from the pins.
    const auto p = node.getScreenPosition() + juce::Point<int> (150, node.getHeight() - 6);
    ui::clickAt (p.x, p.y);
    // The wait is for the node alone. The processor's selection is read straight after it, so both
    // have to change in the same handling of the press.
    ASSERT_TRUE (ui::pumpUntil ([&] { return node.isSelected(); }));
    EXPECT_EQ (rig.graph().getSelection().getNumSelected(), 1);
    EXPECT_TRUE (plugin->isSelected());
    EXPECT_EQ (rig.data->getProcessorSelection()->getNumSelected(), 1);
}
