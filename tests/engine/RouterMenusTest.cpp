/*
 * Checks the texts and popup menus through which the router shows connections and lets a user
 * change them. MenuRig opens a test device and registers three named processors; the tests then
 * connect nodes by id and either read a text, flatten a menu into plain items, or pass an item id
 * to the router as if it had been chosen. Item ids tie the two halves together: the same encoding
 * that fills a menu is decoded when its result is handled. The last test opens a real menu and
 * needs a display.
 */
#include "engine/AudioCore.h"
#include "engine/graph/PatchContainer.h"
#include "processors/KsProcessorBase.h"
#include "project/DataModule.h"
#include "support/MissingDependency.h"
#include "support/TestAudioDeviceType.h"

#include <gtest/gtest.h>

using namespace AudioEngine;

namespace
{
// Supplies just what the menus and texts need: a name, an id and two channels each way. No audio
// is run through it, so the processing overrides stay empty.
class NamedProcessor : public KsProcessorBase
{
public:
    NamedProcessor (DataModule& data, const juce::String& name, int id) : KsProcessorBase (data)
    {
        setPlayConfigDetails (2, 2, 48000.0, 512);
        setName (name, false);
        setProcessorId (id);
    }

    void prepareToPlay (double, int) override {}
    // This override would hide the base class's other overloads, such as the double-precision one;
    // the using declaration after it keeps them visible.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
};

// A device with 4 inputs and 4 outputs, and three stereo processors.
struct MenuRig
{
    // The device is opened and the message loop run before the nodes are added, so messages posted
    // during the opening are delivered first.
    MenuRig()
    {
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (4, 4));
        // An empty text means success. The ASSERT macros return from the function and cannot be
        // used in a constructor, so a failure here is reported but the test goes on.
        EXPECT_TRUE (core().initialise (4, 4, nullptr, false, "Test Device").isEmpty());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        for (auto [name, id] : { std::pair<const char*, int> { "Chain 1", 100 }, { "Chain 2", 200 }, { "Synth", 300 } })
            router().addNode (std::make_shared<NamedProcessor> (*data, name, id), (std::uint32_t) id);
    }

    // The modifier state is global. Resetting it here keeps a test that ends early with Shift set
    // from changing how later tests' menu choices are handled.
    ~MenuRig() { juce::ModifierKeys::currentModifiers = {}; }

    AudioCore& core() { return *data->getAudioCore(); }
    Router& router() { return *core().getRouter(); }

    // Initialised before the constructor body runs, which already reaches the core and the router
    // through it.
    DataModule::Ptr data { new DataModule (false) };
};

struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked, hasSubMenu;
};

// Walks only the top level, since the iterator does not enter submenus by default. Headers and
// separators are dropped, so front() is the first real entry and a lookup by text cannot hit a
// title.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& i = it.getItem();

        if (! i.isSectionHeader && ! i.isSeparator)
            items.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.subMenu != nullptr });
    }

    return items;
}

// Returns the first match, or null if there is none. The pointer leads into the given vector and
// is valid only as long as that vector lives.
const Item* find (const std::vector<Item>& items, const juce::String& text)
{
    for (auto& i : items)
        if (i.text == text)
            return &i;

    return nullptr;
}
} // namespace

TEST (RouterTexts, NamesTheSinglePeerOrCountsThem)
{
    // Numbers below 10 are padded to two digits; longer ones stay as they are.
    struct { int number; const char* text; } numbers[] = { { 1, "01" }, { 7, "07" }, { 9, "09" }, { 10, "10" }, { 123, "123" } };

    for (auto& n : numbers)
        EXPECT_EQ (Router::getChannelNumberText (n.number), n.text);

    MenuRig rig;
    auto& r = rig.router();
    EXPECT_EQ (r.getAudioConnectionText (100, 0, true, nullptr), "Not Connected");

    // The router takes both nodes first and then both channels, unlike
    // PatchContainer::addConnection, which pairs each node with its channel. Channels count from 0
    // here and from 1 in the texts, so source channel 1 reads "Out 02".
    ASSERT_TRUE (r.addConnection (100, 200, 1, 0, false));
    EXPECT_EQ (r.getAudioConnectionText (200, 0, true, nullptr), "Chain 1 Out 02");
    EXPECT_EQ (r.getAudioConnectionText (100, 1, false, nullptr), "Chain 2 In 01");

    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 200, 2, 0, false));
    EXPECT_EQ (r.getAudioConnectionText (200, 0, true, nullptr), "Summed from 2 sources");

    ASSERT_TRUE (r.addConnection (100, listenBusNodeId, 1, 0, false)); // not counted
    EXPECT_EQ (r.getAudioConnectionText (100, 1, false, nullptr), "Chain 2 In 01");
    ASSERT_TRUE (r.addConnection (100, hardwareOutputNodeId, 1, 3, false));
    ASSERT_TRUE (r.addConnection (100, 300, 1, 1, false));
    // Four connections leave this channel by now; without the listen bus, Chain 2, the hardware
    // output and Synth make 3.
    EXPECT_EQ (r.getAudioConnectionText (100, 1, false, nullptr), "Split to 3 destinations");

    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 300, 3, 0, false));
    // A hardware channel is shown without a node name and without padding: channel 3 becomes "In
    // 4".
    EXPECT_EQ (r.getAudioConnectionText (300, 0, true, nullptr), "In 4");

    for (auto target : { 200u, 300u, (std::uint32_t) listenBusNodeId })
        r.addConnection (100, target, midiChannelIndex, midiChannelIndex, false);

    // Three MIDI targets were requested, and again the listen bus is left out of the count.
    EXPECT_EQ (r.getMidiConnectionText (100, false, nullptr), "Split to 2 targets");
    EXPECT_EQ (r.getMidiConnectionText (300, true, nullptr), "Chain 1 MIDI Out");

    // A patch is shown instead of the live routing.
    PatchContainer patch;
    // The patch contradicts the live routing on purpose: input 0 of node 200 has two live sources
    // but none in the patch, and input 1 the reverse.
    patch.addConnection (300, 0, 200, 1);
    EXPECT_EQ (r.getAudioConnectionText (200, 1, true, &patch), "Synth Out 01");
    EXPECT_EQ (r.getAudioConnectionText (200, 0, true, &patch), "Not Connected");
}

TEST (RouterMenus, ItemsCarryNodeIndexAndChannelAndLoopsAreDisabled)
{
    MenuRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (200, 300, 0, 0, false)); // Chain 2 feeds Synth
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 300, 1, 1, false));

    juce::PopupMenu sources;
    r.addAudioConnectionItems (sources, 200, 0, true, nullptr, false);
    const auto items = itemsOf (sources);

    ASSERT_FALSE (items.empty());
    // "Not Connected" needs an id other than 0, because JUCE reports 0 for a menu dismissed
    // without a choice.
    EXPECT_EQ (items.front().id, -1);
    EXPECT_EQ (items.front().text, "Not Connected");
    ASSERT_NE (find (items, "In 3"), nullptr);
    // The node index is raised by one, so that index 0 with channel 0 does not give the id 0 of a
    // dismissed menu.
    EXPECT_EQ (find (items, "In 3")->id, Router::makeMenuItemId (r.getNodeIndex (hardwareInputNodeId) + 1, 2));
    EXPECT_TRUE (find (items, "Chain 1")->enabled);
    EXPECT_FALSE (find (items, "Synth")->enabled); // Synth already hangs on Chain 2
    EXPECT_EQ (find (items, "Chain 2"), nullptr);  // not itself

    juce::PopupMenu synthInputs;
    // With true as the last argument only hardware channels are offered: "In 2" is there, ticked
    // for the live connection, and Chain 1 is absent.
    r.addAudioConnectionItems (synthInputs, 300, 1, true, nullptr, true);
    const auto hardwareOnly = itemsOf (synthInputs);
    EXPECT_TRUE (find (hardwareOnly, "In 2")->ticked);
    EXPECT_EQ (find (hardwareOnly, "Chain 1"), nullptr);

    juce::PopupMenu destinations;
    r.addAudioConnectionItems (destinations, 300, 0, false, nullptr, false);
    // The same loop seen from the other end: Chain 2 already feeds Synth, so Synth must not feed
    // Chain 2.
    EXPECT_FALSE (find (itemsOf (destinations), "Chain 2")->enabled);

    // 77 is a marker that shows whether decoding wrote to the node. Neither 0 nor -1 stands for a
    // node, so it must survive both calls.
    std::uint32_t node = 77;
    int channel = 77;
    r.decodeMenuItemId (node, channel, 0);
    r.decodeMenuItemId (node, channel, -1);
    EXPECT_EQ (node, 77u);
    // The low 16 bits hold the channel, 3, and the part above them holds 2, the node index plus
    // one, which leads to the hardware output node.
    r.decodeMenuItemId (node, channel, 0x20003);
    EXPECT_EQ (node, (std::uint32_t) hardwareOutputNodeId);
    EXPECT_EQ (channel, 3);
    // An index beyond the existing nodes decodes to node 0.
    r.decodeMenuItemId (node, channel, Router::makeMenuItemId (999, 1));
    EXPECT_EQ (node, 0u);
}

TEST (RouterMenus, ChoicesReplaceOrToggleConnections)
{
    MenuRig rig;
    auto& r = rig.router();
    const auto chain2Index = r.getNodeIndex (200) + 1;
    const auto synthIndex = r.getNodeIndex (300) + 1;
    const auto outputsIndex = r.getNodeIndex (hardwareOutputNodeId) + 1;

    // One destination plus the listen bus: a plain choice replaces both.
    ASSERT_TRUE (r.addConnection (100, 200, 0, 0, false));
    ASSERT_TRUE (r.addConnection (100, listenBusNodeId, 0, 0, false));
    // Two connections exist, but the listen bus does not count towards toggle mode, so this choice
    // still replaces instead of adding.
    EXPECT_TRUE (r.handleOutputMenuResult (100, 0, Router::makeMenuItemId (synthIndex, 1)));
    EXPECT_EQ (r.getConnectionsFrom (100, 0).size(), 1);
    EXPECT_TRUE (r.isConnected (100, 0, 300, 1));

    // With Shift, a ticked destination is removed alone.
    ASSERT_TRUE (r.addConnection (100, hardwareOutputNodeId, 0, 2, false));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (r.handleOutputMenuResult (100, 0, Router::makeMenuItemId (outputsIndex, 2)));
    EXPECT_FALSE (r.isConnected (100, 0, hardwareOutputNodeId, 2));
    EXPECT_TRUE (r.isConnected (100, 0, 300, 1));
    juce::ModifierKeys::currentModifiers = {};

    // An input with two sources: a third is added (toggle mode).
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 300, 0, 0, false));
    ASSERT_TRUE (r.addConnection (200, 300, 1, 0, false));
    // No Shift is held here: two sources on the input are enough to make a choice add to them.
    EXPECT_TRUE (r.handleInputMenuResult (300, 0, Router::makeMenuItemId (chain2Index, 0)));
    EXPECT_EQ (r.getNumSources (300, 0), 3);

    // "Not Connected", dismissed menus and illegal choices.
    EXPECT_TRUE (r.handleInputMenuResult (300, 0, -1));
    // The -1 entry clears the three sources of input 0 only; the connection from node 100 to input
    // 1 of Synth stays and matters below.
    EXPECT_EQ (r.getNumSources (300, 0), 0);
    EXPECT_FALSE (r.handleOutputMenuResult (100, 0, 0));
    EXPECT_FALSE (r.handleInputMenuResult (100, 0, Router::makeMenuItemId (synthIndex, 0))); // Synth is fed by 100
}

TEST (RouterMenus, MenuShowsOnScreen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        KS_MISSING_DEPENDENCY() << "no display";

    MenuRig rig;
    juce::PopupMenu menu;
    rig.router().addAudioConnectionItems (menu, 100, 0, false, nullptr, false);

    // Menus close at once while the program has no focused window (there is
    // no window manager under Xvfb to give one focus), so a window is raised
    // first, as the application's own would be.
    juce::Component owner;
    owner.setBounds (50, 50, 300, 200);
    owner.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    owner.setVisible (true);
    owner.toFront (true);

    // Without a window manager the focus reaches the new window at some
    // point after it is raised; a menu shown before that closes at once. So
    // the menu is shown again (a few times at most) until it stays open.
    int result = 0;

    // 12345 marks a menu whose callback has not run. A menu that closes at once sets the result to
    // 0, which leads to another attempt, up to ten of about 400 ms each.
    for (int attempt = 0; attempt < 10 && result != 12345; ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        result = 12345;
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&owner),
                            [&result] (int chosen) { result = chosen; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    }

    EXPECT_EQ (result, 12345); // still open
    // The owner window and the menu's own window.
    EXPECT_GE (juce::Desktop::getInstance().getNumComponents(), 2);

    // The callback writes to a local variable, so the menu has to be closed and its callback
    // delivered before the test returns. Dismissal reports 0 through the message loop, hence the
    // run after it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (result, 0);
}
