/*
 * Checks how wires are made, moved, dropped and painted in the graph view. The fixture shows one
 * free plug-in beside the hardware input, and its helpers give the screen points of pins, of an
 * empty spot and of a place where a wire can be grabbed. Its tests drag between two such points
 * and then ask the router what is connected; the wires on show follow the router's change
 * messages, so a new one is waited for. The last two tests paint a wire without showing a window,
 * one of them with free ends.
 */
#include "WireViewRig.h"
#include "ui/routing/wire/WireColours.h"

namespace
{
using namespace AudioEngine;

// Counts the router's change messages.
struct ChangeCounter : public juce::ChangeListener
{
    // Registers for its own lifetime, so it has to go before the broadcaster does. JUCE merges
    // pending change messages, so several changes may count as one; the tests ask for none or for
    // more than none, not for an exact number.
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// The connections the router holds that the list does not.
std::vector<Connection> added (const juce::Array<Connection>& before, const juce::Array<Connection>& now)
{
    // Finds additions alone; a connection that went missing has to be caught by comparing counts.
    std::vector<Connection> result;

    for (const auto& c : now)
        if (! before.contains (c))
            result.push_back (c);

    return result;
}

// A free gain plug-in's node shown in a real window, with the hardware input
// beside it.
struct ShownWires : public ::testing::Test
{
    void SetUp() override
    {
        KS_REQUIRE_DISPLAY();
        ASSERT_NE (rig.device, nullptr);
        plugin = rig.addFreePlugin();
        ASSERT_NE (plugin, nullptr);
        id = plugin->getProcessorId();
        rig.makeView (1000, 700);
        rig.show();
        rig.node (id).setTopLeftPosition (400, 250);
        rig.graph().updateConnectors();
    }

    IOpinComp& pin (int node, int channel, bool isInput)
    {
        auto* found = rig.node (node).findPin (channel, isInput);
        EXPECT_NE (found, nullptr) << node << " " << channel;
        return *found;
    }

    juce::Point<int> onScreen (int node, int channel, bool isInput) { return ui::screenCentreOf (pin (node, channel, isInput)); }

    // An empty spot of the view, on the screen.
    juce::Point<int> emptySpot() { return rig.graph().getScreenPosition() + juce::Point<int> (600, 550); }

    // The wire's screen point nearest to its destination (or source) end
    // that still grabs the wire rather than the pin below.
    juce::Point<int> grabPointNear (ConnectorComponent& wire, bool nearDestination)
    {
        // Wire ends are in the graph's coordinates; subtracting the wire's position makes them
        // local, as the loop and hitTest need them.
        const auto end = (nearDestination ? wire.getDestinationEnd() : wire.getSourceEnd()) - wire.getPosition().toFloat();
        juce::Point<int> best;
        float bestDistance = 1.0e9f;

        for (int y = 0; y < wire.getHeight(); ++y)
        {
            for (int x = 0; x < wire.getWidth(); ++x)
            {
                const auto d = juce::Point<float> ((float) x, (float) y).getDistanceFrom (end);

                // The 14 px keep the point off the pin. Of equally near pixels the strict
                // comparison keeps the one scanned first. If none qualifies, best stays at (0, 0),
                // the wire's top left corner.
                if (d > 14.0f && d < bestDistance && wire.hitTest (x, y))
                {
                    best = { x, y };
                    bestDistance = d;
                }
            }
        }

        return wire.getScreenPosition() + best;
    }

    WireViewRig rig;
    std::shared_ptr<PluginContainer> plugin;
    int id = 0;
};
} // namespace

TEST_F (ShownWires, APinDraggedOntoALegalPinMakesExactlyThatOneConnection)
{
    const auto before = rig.router().getConnections();
    ui::dragWithPointer (onScreen (hardwareInputNodeId, 1, false), onScreen (id, 0, true));

    const auto made = added (before, rig.router().getConnections());
    ASSERT_EQ (made.size(), 1u);
    EXPECT_EQ (made[0], (Connection { hardwareInputNodeId, 1, (std::uint32_t) id, 0 }));
    // The list of additions wouldn't show a connection lost in the same drag; the count does.
    EXPECT_EQ (rig.router().getNumConnections(), before.size() + 1);
    EXPECT_EQ (rig.graph().getDraggingConnector(), nullptr);

    // The wire comes with the router's message and ends on both pins' centres.
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.graph().getNumConnectors() == 1; }));
    auto& wire = *rig.graph().getConnector (0);
    // Pin centres are taken on the screen and brought into the graph's coordinates, in which the
    // wire gives its ends.
    const auto from = pin (hardwareInputNodeId, 1, false).getScreenBounds().getCentre() - rig.graph().getScreenPosition();
    const auto to = pin (id, 0, true).getScreenBounds().getCentre() - rig.graph().getScreenPosition();
    EXPECT_EQ (wire.getSourceEnd().roundToInt(), from);
    EXPECT_EQ (wire.getDestinationEnd().roundToInt(), to);

    const auto image = ui::paintComponent (wire);
    EXPECT_GT (ui::countInRow (image, image.getHeight() / 2, 0, image.getWidth(), WireColours::audio), 0);

    // Dragging the input pin back onto the same output adds nothing.
    ui::dragWithPointer (onScreen (id, 0, true), onScreen (hardwareInputNodeId, 1, false));
    // Started from the input, the drag still describes hardware input 1 into input 0, which exists
    // already.
    EXPECT_EQ (rig.router().getNumConnections(), before.size() + 1);
}

TEST_F (ShownWires, DropsThatConnectNothingChangeNothing)
{
    const auto before = rig.router().getConnections();
    ChangeCounter messages (rig.router());

    struct Case
    {
        const char* what;
        juce::Point<int> from, to;
    };

    // The points are worked out once, before the drags; they stay valid as long as no case moves a
    // node, and none should.
    const Case cases[] = {
        { "output pin onto empty space", onScreen (hardwareInputNodeId, 0, false), emptySpot() },
        { "input pin onto another input pin", onScreen (id, 0, true), onScreen (id, 1, true) },
        { "output pin onto another output pin", onScreen (hardwareInputNodeId, 0, false), onScreen (id, 0, false) },
    };

    for (const auto& c : cases)
    {
        ui::dragWithPointer (c.from, c.to);
        EXPECT_EQ (rig.router().getConnections(), before) << c.what;
        EXPECT_EQ (rig.graph().getDraggingConnector(), nullptr) << c.what;
        EXPECT_EQ (rig.graph().getNumConnectors(), 0) << c.what;
    }

    // Change messages are delivered later through the message loop, so a count of 0 means
    // something only once that has run.
    WireViewRig::settle();
    EXPECT_EQ (messages.count, 0);
}

TEST_F (ShownWires, TheFreeEndSnapsOnlyOntoPinsWhereTheConnectionWouldBeLegalAndNew)
{
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, (std::uint32_t) id, 0, 1, true));
    WireViewRig::settle();
    const auto origin = rig.graph().getScreenPosition().toFloat();

    struct Case
    {
        const char* what;
        int node, channel;
        bool isInput, snaps;
    };

    const Case cases[] = {
        { "a free input", id, 0, true, true },
        { "the input it already feeds", id, 1, true, false },
        { "an output", id, 0, false, false },
    };

    for (const auto& c : cases)
    {
        // Aiming 3 px right of the centre and 2 px below it tells the two results apart: a snapped
        // end sits on the centre, a free one stays with the pointer. On the centre itself both
        // would be the same point.
        const auto target = onScreen (c.node, c.channel, c.isInput) + juce::Point<int> (3, 2);
        juce::Point<float> freeEnd;
        ui::dragWithPointer (onScreen (hardwareInputNodeId, 0, false), target, 4,
                             [&]
                             {
                                 if (auto* dragged = rig.graph().getDraggingConnector())
                                     freeEnd = dragged->getDestinationEnd() + origin;
                             });

        const auto pinCentre = pin (c.node, c.channel, c.isInput).getScreenBounds().getCentre().toFloat();
        // If no wire was being dragged, freeEnd is still (0, 0) and one of these two lines fails.
        EXPECT_EQ (freeEnd == pinCentre, c.snaps) << c.what;
        EXPECT_EQ (freeEnd == target.toFloat(), ! c.snaps) << c.what;
    }
}

TEST_F (ShownWires, AWireGrabbedNearItsDestinationKeepsItsSourceAndMovesItsDestination)
{
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, (std::uint32_t) id, 0, 0, true));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.graph().getNumConnectors() == 1; }));

    // The end near the grab comes loose and the other stays put: the source remains hardware input
    // 0 while the destination goes from input 0 to input 1.
    ui::dragWithPointer (grabPointNear (*rig.graph().getConnector (0), true), onScreen (id, 1, true));
    EXPECT_FALSE (rig.router().isConnected (hardwareInputNodeId, 0, (std::uint32_t) id, 0));
    EXPECT_TRUE (rig.router().isConnected (hardwareInputNodeId, 0, (std::uint32_t) id, 1));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.graph().getNumConnectors() == 1; }));
    EXPECT_EQ (rig.graph().getConnector (0)->getDestinationChannel(), 1);

    // Near its source it keeps the destination instead.
    ui::dragWithPointer (grabPointNear (*rig.graph().getConnector (0), false), onScreen (hardwareInputNodeId, 1, false));
    EXPECT_FALSE (rig.router().isConnected (hardwareInputNodeId, 0, (std::uint32_t) id, 1));
    EXPECT_TRUE (rig.router().isConnected (hardwareInputNodeId, 1, (std::uint32_t) id, 1));
}

TEST_F (ShownWires, AGrabbedWireDroppedOnEmptySpaceIsGoneAndTheRouterSaysSo)
{
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, (std::uint32_t) id, 0, 0, true));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.graph().getNumConnectors() == 1; }));
    // Made once the wire is on show, so the message that brought the wire isn't counted and the
    // count speaks for the removal.
    ChangeCounter messages (rig.router());

    ui::dragWithPointer (grabPointNear (*rig.graph().getConnector (0), true), emptySpot());
    EXPECT_FALSE (rig.router().isConnected (hardwareInputNodeId, 0, (std::uint32_t) id, 0));
    EXPECT_EQ (rig.graph().getNumConnectors(), 0);
    EXPECT_EQ (rig.graph().getDraggingConnector(), nullptr);

    // Every other view of the routing hears that the connection went.
    ASSERT_TRUE (ui::pumpUntil ([&] { return messages.count > 0; }, 2000));
}

TEST (Wires, HitOnlyAwayFromTheirEndsAndAHorizontalOneIsEightPixelsHigh)
{
    WireViewRig rig;
    rig.makeView();
    ConnectorComponent wire (rig.router(), rig.graph());
    wire.setFreeSourcePosition (10.0f, 50.0f);
    wire.setFreeDestinationPosition (210.0f, 50.0f);
    // The bounds reach 4 px beyond the line on each side: x 10 - 4 = 6, y 50 - 4 = 46, width 200 +
    // 8 = 208, height 8.
    EXPECT_EQ (wire.getBounds(), juce::Rectangle<int> (6, 46, 208, 8));

    // Local x of the source end is 4, of the destination 204; y 4.
    const std::pair<int, bool> cases[] = { { 4, false }, { 10, false }, { 11, false }, { 13, true },
                                           { 100, true }, { 196, true }, { 198, false }, { 204, false } };

    // The distance from the nearer end decides: x 11 is 7 px from the source and misses, 13 is 9
    // px away and hits; at the other end 196 is 8 px away and hits, 198 is 6 px away and misses.
    // That leaves the space around the ends to the pins.
    for (auto [x, hit] : cases)
        EXPECT_EQ (wire.hitTest (x, 4), hit) << x;


    // Straight: the line runs along the middle row.
    const auto image = ui::paintComponent (wire);
    // Row 4 of the 8 carries the line over more than 150 of its 208 px, while the stretch checked
    // in the top row is empty: the wire can be hit over a greater height than it is drawn.
    EXPECT_GT (ui::countInRow (image, 4, 0, 208, WireColours::audio), 150);
    EXPECT_EQ (ui::countInRow (image, 0, 0, 90, WireColours::audio), 0);
}

TEST (Wires, AMidiConnectionIsDrawnInTheMidiColour)
{
    WireViewRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto a = rig.addFreePlugin (testplugins::Kind::midi);
    auto b = rig.addFreePlugin (testplugins::Kind::midi);
    ASSERT_NE (b, nullptr);
    rig.makeView();
    ASSERT_TRUE (rig.router().addConnection ((std::uint32_t) a->getProcessorId(), (std::uint32_t) b->getProcessorId(),
                                             midiChannelIndex, midiChannelIndex, true));
    WireViewRig::settle();
    ASSERT_EQ (rig.graph().getNumConnectors(), 1);

    auto& wire = *rig.graph().getConnector (0);
    const auto image = ui::paintComponent (wire);
    int midi = 0, audio = 0;

    // The wire's path depends on where the two nodes lie, so the whole image is counted row by
    // row. Not one pixel in the audio colour may turn up.
    for (int y = 0; y < image.getHeight(); ++y)
    {
        midi += ui::countInRow (image, y, 0, image.getWidth(), WireColours::midi);
        audio += ui::countInRow (image, y, 0, image.getWidth(), WireColours::audio);
    }

    EXPECT_GT (midi, 20);
    EXPECT_EQ (audio, 0);
}
