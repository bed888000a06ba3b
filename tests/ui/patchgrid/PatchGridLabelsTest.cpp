/*
 * Builds a patch grid view over a rig with real chains and plug-ins and checks its two label
 * areas: rows for outputs that feed the matrix, columns for inputs that receive from it. The areas
 * are read back as short texts of node names and cell counts, or by asking for the index of a
 * processor's channel, which counts the cells of the visible nodes before it. Changes to chains,
 * devices and bus layouts must shift those indices and resize the matrix with them. The last test
 * paints both areas and checks pixels at places taken from the nodes.
 */
#include "PatchGridRig.h"
#include "cues/audio/AudioCueEngine.h"
#include "engine/graph/ListenProcessor.h"
#include "processors/plugins/PluginManager.h"
#include "ui/routing/patchgrid/PatchGirdProcessorNode.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
using namespace AudioEngine;

// The visible nodes of an area in display order, as "name:cells" with the
// hardware as "hw", e.g. "hw:2 cues:2 listen:2 A:2".
juce::String describe (PatchGridLabelArea& area, PatchGridRig& rig)
{
    juce::StringArray parts;
    auto offset = 0;

    for (int i = 0; i < area.getNumNodes(); ++i)
    {
        auto* node = area.getNode (i);

        // A hidden node adds neither a text nor an offset, so the position check below also proves
        // that it leaves no gap.
        if (! node->isVisible())
            continue;

        // Each node starts where the one before it ended.
        EXPECT_EQ (node->getPositionAlongAxis(), offset) << "node " << node->getNodeId();
        offset += node->getExtent();

        const auto id = node->getNodeId();
        // The fixed ids are tested first because only the remaining ones are looked up as
        // processors. That lookup must succeed, as its result is used at once.
        juce::String name = id == (int) hardwareInputNodeId || id == (int) hardwareOutputNodeId ? "hw"
                          : id == (int) audioCueEngineNodeId                                       ? "cues"
                          : id == (int) listenBusNodeId                                            ? "listen"
                                                                                                   : rig.data->getProcessorById (id)->getName();
        parts.add (name + ":" + juce::String (node->getNumChannels()));
    }

    return parts.joinIntoString (" ");
}

int channelsOf (KsProcessorBase* p, bool outputs)
{
    // These totals cover all buses, not only the main one.
    return outputs ? p->getTotalNumOutputChannels() : p->getTotalNumInputChannels();
}
} // namespace

TEST (PatchGridLabels, RowsAndColumnsFollowTheRigInDisplayOrderWithoutMidiOrChainPlugins)
{
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto& view = rig.makeView();
    auto a = rig.addChain ("A", 2);
    auto b = rig.addChain ("B", 1);
    auto balance = rig.addFreePlugin (PatchGridRig::balanceType());
    ASSERT_NE (balance, nullptr) << "x42 balance (x42-plugins) is not installed";
    balance->setName ("Bal", false);
    auto c = rig.addChain ("C", 1);

    // Read from the running engine instead of written as numbers, so the expected rows follow its
    // channel counts.
    const auto cues = channelsOf (rig.core().getAudioCueEngine(), true);
    const auto listen = channelsOf (rig.core().getListenProcessor(), true);
    EXPECT_EQ (describe (view.getRowArea(), rig),
               "hw:2 cues:" + juce::String (cues) + " listen:" + juce::String (juce::jmax (0, listen))
                   + " A:2 B:2 C:2 Bal:2");
    EXPECT_EQ (describe (view.getColumnArea(), rig), "hw:2 A:2 B:2 C:2 Bal:2");

    // Sizes: 150-pixel label areas, 25-pixel cells, the matrix as large as
    // both label areas' lengths.
    EXPECT_EQ (view.getRowArea().getWidth(), 150);
    EXPECT_EQ (view.getColumnArea().getHeight(), 150);
    // Ten columns: 2 for the hardware, 2 for each of the three chains and 2 for the balance
    // plug-in, so 250 pixels.
    EXPECT_EQ (view.getColumnArea().getWidth(), 25 * 10);
    EXPECT_EQ (view.getXpointArea().getWidth(), view.getColumnArea().getWidth());
    EXPECT_EQ (view.getXpointArea().getHeight(), view.getRowArea().getHeight());

    // Counts the cells before A and adds 1 for its second channel. The listen node counts as at
    // least 1, since a node without channels still takes up one empty row, while the text above
    // gives its true channel count.
    EXPECT_EQ (view.getRowArea().getIndexOf (a->getProcessorId(), 1), 2 + cues + juce::jmax (1, listen) + 1);
    // Hardware takes columns 0 and 1 and A takes 2 and 3, so B starts at 4. The last index is 9,
    // so 10 finds no node.
    EXPECT_EQ (view.getColumnArea().getIndexOf (b->getProcessorId(), 0), 4);
    EXPECT_EQ (view.getColumnArea().getNodeAt (4)->getNodeId(), b->getProcessorId());
    EXPECT_EQ (view.getColumnArea().getNodeAt (10), nullptr);

    // The chains' plug-ins never become nodes; MIDI ports have none either.
    for (auto* area : { &view.getRowArea(), &view.getColumnArea() })
        for (int i = 0; i < area->getNumNodes(); ++i)
            EXPECT_EQ (dynamic_cast<PluginContainer*> (area->getNode (i)->getProcessor()) != nullptr
                           && dynamic_cast<PluginContainer*> (area->getNode (i)->getProcessor())->isInsideChain(),
                       false);

    // A reorder in the chains view: C, A, B.
    c->setViewOrder (0);
    a->setViewOrder (1);
    b->setViewOrder (2);
    // The nodes are put in the new order by this call. Only the chains trade places: the hardware
    // stays in front and the free plug-in at the end.
    view.sortNodes();
    EXPECT_EQ (describe (view.getColumnArea(), rig), "hw:2 C:2 A:2 B:2 Bal:2");
    EXPECT_TRUE (describe (view.getRowArea(), rig).endsWith ("C:2 A:2 B:2 Bal:2"));

    // A chain that leaves takes its row and column along.
    rig.chains().removeChain (a.get());
    // Neither a sort nor a refresh is called in between, so the node must have left by the time
    // the removal returns.
    EXPECT_EQ (describe (view.getColumnArea(), rig), "hw:2 C:2 B:2 Bal:2");
}

TEST (PatchGridLabels, HardwareRowsAndColumnsFollowTheDevicesChannels)
{
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto& view = rig.makeView();
    auto a = rig.addChain ("A");

    rig.core().addVirtualInput();
    rig.core().addVirtualOutput();
    rig.core().addVirtualOutput();
    PatchGridRig::settle();
    // Called after the device changes have settled, so that the nodes read the new channel counts:
    // 2 + 1 inputs make 3 rows, 2 + 2 outputs make 4 columns.
    view.refreshHardwareNodes();

    EXPECT_EQ (view.getRowArea().getHardwareNode()->getNumChannels(), 3);
    EXPECT_EQ (view.getRowArea().getIndexOf ((int) audioCueEngineNodeId, 0), 3);
    EXPECT_EQ (view.getColumnArea().getHardwareNode()->getNumChannels(), 4);
    // The chain existed before the outputs were added, so its first column has been pushed from 2
    // to 4; removing them below brings it back to 2.
    EXPECT_EQ (view.getColumnArea().getIndexOf (a->getProcessorId(), 0), 4);
    EXPECT_EQ (view.getXpointArea().getWidth(), view.getColumnArea().getWidth());

    rig.core().removeAllVirtualOutputs();
    PatchGridRig::settle();
    view.refreshHardwareNodes();
    EXPECT_EQ (view.getColumnArea().getIndexOf (a->getProcessorId(), 0), 2);
}

TEST (PatchGridLabels, ChannelTextsFollowTheBusRules)
{
    struct Case
    {
        const char* name;
        const char* bus;
        // The channel counts from 0 within its bus, and channels is the size of that bus. Numbers
        // in the expected texts count from 1.
        int busIndex, channel, channels;
        const char* expected;
    };

    // One channel gets no suffix, two get L and R, and more get a number of two digits: channel 8
    // of 12 becomes "09". A bus name goes in between only when the bus index is above 0.
    const Case cases[] = {
        { "Reverb", "Aux", 1, 0, 12, "Reverb Aux 01" },
        { "Reverb", "Aux", 1, 8, 12, "Reverb Aux 09" },
        { "Reverb", "Aux", 1, 11, 12, "Reverb Aux 12" },
        { "Reverb", "Main", 0, 2, 3, "Reverb 03" },   // the first bus adds no name
        { "Keys", "", 0, 0, 2, "Keys L" },
        { "Keys", "", 0, 1, 2, "Keys R" },
        { "Vox L", "", 0, 0, 2, "Vox L" },            // ends in L: no suffix on either
        { "Vox L", "", 0, 1, 2, "Vox L" },
        { "Mix R", "", 0, 0, 2, "Mix R L" },          // ends in R: only the first gets one
        { "Mix R", "", 0, 1, 2, "Mix R" },
        { "Kick", "", 0, 0, 1, "Kick" },
        { "Comp", "Sidechain", 1, 1, 2, "Comp Sidechain R" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PatchGridNode::makeChannelLabel (c.name, c.bus, c.busIndex, c.channel, c.channels), juce::String (c.expected))
            << c.name << " bus " << c.busIndex << " channel " << c.channel;
}

TEST (PatchGridLabels, RealNodesNameTheirChannels)
{
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto& view = rig.makeView();
    auto a = rig.addChain ("Drums");
    auto side = rig.addFreePlugin (testplugins::describe (testplugins::Kind::sidechain));
    ASSERT_NE (side, nullptr);
    side->setName ("Duck", true);

    auto& rows = view.getRowArea();
    auto& columns = view.getColumnArea();
    // Labels are asked for by the cell's index within its node, from 0, so 1 is the second input.
    // The same method serves the columns.
    EXPECT_EQ (rows.getHardwareNode()->getLabelOfRow (1), "In 2");
    EXPECT_EQ (columns.getHardwareNode()->getLabelOfRow (0), "Out 1");
    EXPECT_EQ (rows.findProcessorNode (a->getProcessorId())->getLabelOfRow (0), "Drums L");
    EXPECT_EQ (rows.findProcessorNode (a->getProcessorId())->getLabelOfRow (1), "Drums R");

    auto* duckColumns = columns.findProcessorNode (side->getProcessorId());
    // The cells of all input buses follow one another: 0 and 1 are the main pair, 2 and 3 the
    // sidechain, so index 2 is the left channel of the second bus.
    ASSERT_EQ (duckColumns->getNumChannels(), 4);
    EXPECT_EQ (duckColumns->getLabelOfRow (0), "Duck L");
    EXPECT_EQ (duckColumns->getLabelOfRow (2), "Duck Sidechain L");
    EXPECT_EQ (duckColumns->getLabelOfRow (3), "Duck Sidechain R");
}

TEST (PatchGridLabels, AProcessorWithoutOutputsKeepsOneEmptyRowAndHiddenNodesTakeNoSpace)
{
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto& view = rig.makeView();
    auto sink = rig.addChain ("Sink");
    auto after = rig.addChain ("After");

    juce::AudioProcessor::BusesLayout inputsOnly;
    inputsOnly.inputBuses.add (juce::AudioChannelSet::stereo());
    // Takes the output bus away while the view already exists, so the row node has to follow a
    // layout change and not just start out right.
    sink->changeBusesLayout (inputsOnly);
    ASSERT_EQ (sink->getTotalNumOutputChannels(), 0);

    auto& rows = view.getRowArea();
    auto* sinkRow = rows.findProcessorNode (sink->getProcessorId());
    EXPECT_EQ (sinkRow->getExtent(), 25);
    EXPECT_EQ (sinkRow->getLabelOfRow (0), "");
    // One row further, not the two that a stereo chain would take: the empty row still counts.
    EXPECT_EQ (rows.getIndexOf (after->getProcessorId(), 0), rows.getIndexOf (sink->getProcessorId(), 0) + 1);
    EXPECT_EQ (view.getXpointArea().getHeight(), rows.getHeight());

    // Taken before the cue rows are hidden, as the shift is measured against it. If the listen row
    // were at 4 with 2 cue rows above it, it would move to 2.
    const auto listenRow = rows.getIndexOf ((int) listenBusNodeId, 0);
    const auto cueRows = rig.core().getAudioCueEngine()->getTotalNumOutputChannels();
    view.setAudioCueOutputsVisible (false);
    // A hidden node has no index at all, so callers get -1 and not the place it used to have.
    EXPECT_EQ (rows.getIndexOf ((int) audioCueEngineNodeId, 0), -1);
    EXPECT_EQ (rows.getIndexOf ((int) listenBusNodeId, 0), listenRow - cueRows);
    EXPECT_EQ (rows.getNodeAt (listenRow - cueRows)->getNodeId(), (int) listenBusNodeId);
}

TEST (PatchGridLabels, NodesPaintTheirStripsEdgesAndNames)
{
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto& view = rig.makeView();
    auto a = rig.addChain ("A");
    a->setColour (0xff8040c0);
    a->setName ("Strings", true);

    auto& rows = view.getRowArea();
    auto& columns = view.getColumnArea();
    const auto rowImage = ui::paintComponent (rows);
    const auto columnImage = ui::paintComponent (columns);
    // The picture is for looking at; the checks below read the two images directly.
    ui::saveImage (ui::sideBySide ({ rowImage, columnImage }, juce::Colours::black), "patch-grid-labels.png");

    // The chain's place is taken from its nodes, so the pixel checks hold however many cue and
    // listen rows come before it.
    const auto chainTop = rows.findProcessorNode (a->getProcessorId())->getY();
    const auto chainLeft = columns.findProcessorNode (a->getProcessorId())->getX();
    // Columns carry their strip along the bottom, so its pixels are measured from the height: at
    // 150, h - 8 is row 142, inside the strip, and h - 24 is row 126, above it.
    const auto h = columnImage.getHeight();

    EXPECT_TRUE (ui::pixelIs (rowImage, 8, 12, UiColours::input));               // node 1's strip
    EXPECT_TRUE (ui::pixelIs (rowImage, 8, chainTop + 12, juce::Colour (0xff8040c0)));
    EXPECT_TRUE (ui::pixelIs (rowImage, 8, chainTop, juce::Colour (0xffd3d3d3))); // the top edge line
    EXPECT_TRUE (ui::pixelIs (rowImage, 146, chainTop + 12, UiColours::panelBackground));
    EXPECT_TRUE (ui::pixelIs (columnImage, 12, h - 8, UiColours::output));         // node 2's strip
    EXPECT_TRUE (ui::pixelIs (columnImage, chainLeft + 12, h - 8, juce::Colour (0xff8040c0)));
    EXPECT_TRUE (ui::pixelIs (columnImage, chainLeft, h - 8, juce::Colour (0xffd3d3d3))); // the left edge line by the strip
    EXPECT_TRUE (ui::pixelIs (columnImage, chainLeft + 12, h - 24, UiColours::panelBackground));

    // The names are written, readable on the node, inside each channel's cell.
    EXPECT_GE (ui::strongestContrast (rowImage, { 23, chainTop + 1, 100, 23 }, UiColours::panelBackground), 4.5);
    // The same area as for the row, turned upright: 23 wide and 100 high. It starts one pixel past
    // the edge line and ends within the 25-pixel cell, so neither that line nor a neighbour's name
    // can supply the contrast.
    EXPECT_GE (ui::strongestContrast (columnImage, { chainLeft + 1, 5, 23, 100 }, UiColours::panelBackground), 4.5);
}
