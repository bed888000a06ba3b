/*
 * Checks the panel base through a log: a panel made for the test adds one text per hook, and most
 * steps compare the whole list, so a missing, extra or swapped hook shows up. Selection changes
 * stay pending until the rig delivers them or a synchronous message is sent, and emptying the log
 * between steps ties each list to one step. The last test needs no panel: it paints a separator
 * bar into an image and reads single pixels, the label and the contrast.
 */
#include "../PluginWindowRig.h"
#include "ui/panels/IOBandSeperator.h"
#include "ui/panels/PluginEditorBase.h"
#include "ui/toolkit/looks/UiColours.h"

#include <utility>

using ui::pixelIs;

// The panel base on a window manager over the VST3 test gain plug-ins and
// real chains: which processor a panel holds as the selection changes, and
// the order of its hooks.
namespace
{
    // A panel that writes down each hook as it runs.
    struct RecordingPanel : PluginEditorBase
    {
        // The flag is set only after the base constructor has run, so it is not yet in place while
        // the base sets itself up. The tests make their panels before they select anything.
        RecordingPanel (PluginWindowManager& manager, DataModule& data, bool anyProcessor)
            : PluginEditorBase (&manager, &data)
        {
            showAnyProcessor = anyProcessor;
        }

        // The name is read while the hook runs, so the text also tells when the pointer changes:
        // "stop A" means A is still held at that moment, "selected B" that B has already taken its
        // place.
        void showProcessor() override { calls.add ("show " + held()); }
        void clearProcessor() override { calls.add ("clear"); }
        void startListening() override { calls.add ("start " + held()); }
        void stopListening() override { calls.add ("stop " + held()); }
        void processorSelected() override { calls.add ("selected " + held()); }

        // Logs first and then hands on to the base, so a hook that the base's update runs lands
        // behind "update" in the list.
        void update() override
        {
            calls.add ("update");
            PluginEditorBase::update();
        }

        // Counts the listener entries: each one hears a change once.
        void processorChanged (KsProcessorBase*) override { ++changes; }

        juce::String held() const { return processor != nullptr ? processor->getName() : "none"; }

        // Leaves an empty log behind, so the next comparison sees only the hooks that ran since
        // this one.
        juce::StringArray takeCalls() { return std::exchange (calls, {}); }

        juce::StringArray calls;
        int changes = 0;
    };

    struct PanelBaseRig : PluginWindowRig
    {
        // Delivers the selection's change as the message loop would.
        void deliver() { selection().dispatchPendingMessages(); }
    };
} // namespace

TEST (PluginEditorBase, HoldsTheFirstSelectedProcessorAndListensToItOnly)
{
    PanelBaseRig rig;
    auto* a = rig.addFreePlugin ("A");
    auto* b = rig.addFreePlugin ("B");
    ASSERT_TRUE (a != nullptr && b != nullptr);
    RecordingPanel panel (*rig.manager, rig.data(), false);

    rig.selection().selectOnly (a);
    rig.selection().addToSelection (b);
    // Both selection calls are still pending here and arrive as one message, hence a single round
    // of hooks below, for A as the first selected.
    rig.deliver();
    EXPECT_EQ (panel.getProcessor(), a);
    EXPECT_EQ (panel.getPlugin(), a);
    EXPECT_EQ (panel.takeCalls(), juce::StringArray ({ "selected A", "start A", "update", "show A" }));

    rig.selection().deselect (a);
    rig.deliver();
    EXPECT_EQ (panel.getProcessor(), b);
    EXPECT_EQ (panel.takeCalls(), juce::StringArray ({ "stop A", "selected B", "start B", "update", "show B" }));

    // The same processor again: released, registered once more, shown once.
    rig.selection().sendSynchronousChangeMessage();
    EXPECT_EQ (panel.takeCalls(), juce::StringArray ({ "stop B", "selected B", "start B", "update", "show B" }));
    // A second entry on B or a leftover one on A would each bring the count to 2.
    b->sendProcessorChanged();
    a->sendProcessorChanged();
    EXPECT_EQ (panel.changes, 1) << "one listener entry, on B only";

    // Another broadcaster's message changes nothing.
    juce::ChangeBroadcaster other;
    panel.changeListenerCallback (&other);
    EXPECT_EQ (panel.getProcessor(), b);
    EXPECT_TRUE (panel.calls.isEmpty());

    // A reloaded plug-in is shown afresh; a chain's list changes are ignored.
    b->sendPluginListChanged (ksProcessorListener::pluginReloaded);
    b->sendPluginListChanged (ksProcessorListener::pluginOrderChanged);
    EXPECT_EQ (panel.takeCalls(), juce::StringArray ({ "show B" }));

    rig.selection().deselectAll();
    rig.deliver();
    EXPECT_EQ (panel.getProcessor(), nullptr);
    // With nothing selected there is no "start", and "clear" takes the place of "show".
    EXPECT_EQ (panel.takeCalls(), juce::StringArray ({ "stop B", "selected none", "update", "clear" }));
    b->sendProcessorChanged();
    EXPECT_EQ (panel.changes, 1) << "no longer a listener of B";
}

TEST (PluginEditorBase, APluginsOnlyPanelHoldsAChainButShowsItsEmptyState)
{
    PanelBaseRig rig;
    auto chain = rig.makeChain ("Drums");
    auto* plugin = rig.addPlugin (*chain, testplugins::Kind::gain, "Comp");
    ASSERT_NE (plugin, nullptr);
    RecordingPanel pluginsOnly (*rig.manager, rig.data(), false);
    RecordingPanel any (*rig.manager, rig.data(), true);

    rig.selection().selectOnly (chain.get());
    rig.deliver();
    EXPECT_EQ (pluginsOnly.getProcessor(), chain.get());
    EXPECT_EQ (pluginsOnly.getPlugin(), nullptr);
    EXPECT_EQ (pluginsOnly.takeCalls(), juce::StringArray ({ "selected Drums", "start Drums", "update", "clear" }));
    EXPECT_EQ (any.takeCalls(), juce::StringArray ({ "selected Drums", "start Drums", "update", "show Drums" }));

    rig.selection().selectOnly (plugin);
    rig.deliver();
    // The stop comes first although this panel never showed the chain: holding it was enough to be
    // its listener.
    EXPECT_EQ (pluginsOnly.takeCalls(), juce::StringArray ({ "stop Drums", "selected Comp", "start Comp", "update", "show Comp" }));
}

// A removed plug-in or chain leaves every panel before removal returns: no
// panel keeps a pointer to it or stays in its listener list.
TEST (PluginEditorBase, NoPanelHoldsARemovedPluginOrChain)
{
    PanelBaseRig rig;
    RecordingPanel panel (*rig.manager, rig.data(), true);
    auto* free = rig.addFreePlugin ("Free");
    ASSERT_NE (free, nullptr);

    rig.selection().selectOnly (free);
    rig.deliver();
    ASSERT_EQ (panel.getProcessor(), free);
    rig.data().removePluginContainer (rig.data().getPluginManager()->getSharedPlugin (free), false);
    // No deliver() in between: the pointer must be gone by the time the removal returns, not after
    // the next message.
    EXPECT_EQ (panel.getProcessor(), nullptr);

    auto chain = rig.makeChain ("Keys");
    auto* inside = rig.addPlugin (*chain, testplugins::Kind::gain, "Piano");
    ASSERT_NE (inside, nullptr);

    // The casts give both entries the one type a braced list needs. The chain comes last so that
    // it is the held processor when it is removed below.
    for (KsProcessorBase* selected : { (KsProcessorBase*) inside, (KsProcessorBase*) chain.get() })
    {
        rig.selection().selectOnly (selected);
        rig.deliver();
        ASSERT_EQ (panel.getProcessor(), selected);
    }

    panel.calls.clear();
    rig.chains().removeChain (chain.get());
    EXPECT_EQ (panel.getProcessor(), nullptr);
    // Its plug-ins leave the (already empty) selection again afterwards.
    const auto calls = panel.takeCalls().joinIntoString (", ");
    EXPECT_TRUE (calls.startsWith ("stop Keys, selected none, update, clear")) << calls;
    EXPECT_FALSE (calls.contains ("show")) << calls;

    // Starts the count afresh, as the removal itself may have sent changes.
    panel.changes = 0;
    chain->sendProcessorChanged();
    EXPECT_EQ (panel.changes, 0);
}

//==============================================================================
TEST (IOBandSeperator, RunsFromItsColourToABrighterOneInsideABlackOutline)
{
    struct Case
    {
        juce::Colour colour;
        // Expected near the lower end of the gradient: at a height of 50, row 48 is the last one
        // inside the outline, as row 1 is the first.
        juce::Colour atRow48;
    };

    const Case table[] = {
        { UiColours::input, juce::Colour (56, 175, 252) },
        { UiColours::output, juce::Colour (252, 173, 56) },
    };

    for (const auto& c : table)
    {
        IOBandSeperator bar ("Inputs");
        EXPECT_EQ (bar.getWidth(), 600);
        EXPECT_EQ (bar.getHeight(), 16);
        bar.setTitle ("Outputs", c.colour);
        bar.setSize (600, 50);

        const auto image = ui::paintComponent (bar);
        EXPECT_TRUE (pixelIs (image, 300, 1, c.colour, 1)) << c.colour.toString();
        EXPECT_TRUE (pixelIs (image, 300, 48, c.atRow48, 1)) << c.colour.toString();
        // Over a coloured bar the outline only has to be clearly darker than the fill, under 0.6
        // of its brightness; pure black is asked of the uncoloured bar below.
        EXPECT_LT (image.getPixelAt (300, 0).getBrightness(), 0.6f * c.colour.getBrightness()) << "the outline";

        auto* title = ui::findChild<juce::Label> (bar);
        ASSERT_NE (title, nullptr);
        EXPECT_EQ (title->getName(), juce::String ("labelTitle"));
        EXPECT_EQ (title->getText(), juce::String ("Outputs"));
        EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (6, 0, 150, 16));
        EXPECT_GE (ui::strongestContrast (image, { 6, 0, 150, 16 }, c.colour), 4.5);
    }

    // Never coloured: only the black outline, nothing inside it.
    IOBandSeperator plain ("Inputs");
    plain.setSize (600, 50);
    const auto image = ui::paintComponent (plain);
    const auto outline = image.getPixelAt (300, 0);
    EXPECT_GT (outline.getAlpha(), 0);
    // A sum of 0 means that each component is 0. Alpha is tested separately, because an unpainted
    // pixel reads as black too.
    EXPECT_EQ (outline.getRed() + outline.getGreen() + outline.getBlue(), 0);
    EXPECT_EQ (image.getPixelAt (300, 25).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (300, 48).getAlpha(), 0);
}
