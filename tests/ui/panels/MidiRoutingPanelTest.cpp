/*
 * Drives edPluginMidiRouting from outside: a test builds a PanelRig, selects a processor, then
 * passes item ids and modifier keys straight to the panel's menu-result handlers or works its
 * child buttons found by name. The outcome is read back from the router's connections, the
 * processor's MIDI properties and the label texts. Connections are checked as soon as a handler
 * returns, while the input and output labels get a settle() first, because they follow the model
 * through messages. The last two tests go further out, saving the project between edits and
 * running blocks on the test device.
 */
#include "MidiPanelRig.h"
#include "project/KsProject.h"
#include "ui/panels/MidiModifiersTab.h"
#include "ui/panels/edPluginMidiRouting.h"

// The MIDI panel on the VST3 test MIDI plug-in with the suite's in-process
// MIDI ports as devices: its empty state, the labels, the three menus and
// what each choice does to the routing model and the MIDI properties, thru,
// and the activity light.
namespace
{
using AudioEngine::midiChannelIndex;

// The panel is built from the manager, data and router that the base provides. As a member of the
// derived struct it is constructed after them and destroyed before them.
struct PanelRig : MidiPanelRig
{
    PanelRig() : panel (manager.get(), &data(), &router()) {}

    // Dispatches the selection's pending message before returning, so a test can check the panel
    // on the next line without pumping. Passing nullptr clears the selection.
    void select (KsProcessorBase* p)
    {
        if (p != nullptr)
            selection().selectOnly (p);
        else
            selection().deselectAll();

        selection().dispatchPendingMessages();
    }

    // Lets the routing model's and the properties' change messages arrive.
    void settle() { ui::pumpMessages (30); }

    juce::Label& label (const juce::String& name) { return *childNamed<juce::Label> (panel, name); }
    juce::Button& button (const juce::String& name) { return *childNamed<juce::Button> (panel, name); }

    // Directional: from is the source and to the destination. Both ends use the MIDI channel
    // index, so an audio connection between the same two nodes would not count. Ids may be those
    // of processors or of devices, such as 10 or 64 below.
    bool connected (std::uint32_t from, std::uint32_t to)
    {
        return router().isConnected (from, midiChannelIndex, to, midiChannelIndex);
    }

    edPluginMidiRouting panel;
};

// Marks a ticked item with " *", so one string comparison covers both text and tick: "Keys"
// becomes "Keys *" once connected. The iterator does not descend into submenus.
juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text + (it.getItem().isTicked ? " *" : ""));

    return texts;
}

// Passed to the handlers as the keys held during a choice, so no real key press is needed.
const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier);
} // namespace

TEST (MidiRoutingPanel, EmptyUntilAProcessorIsSelected)
{
    PanelRig rig;
    auto& panel = rig.panel;
    EXPECT_EQ (panel.getWidth(), 233);
    EXPECT_EQ (panel.getHeight(), 362);
    EXPECT_FALSE (panel.isEnabled());

    for (auto* name : { "midiInputLabel", "midiOutputLabel", "ChLabel" })
        EXPECT_EQ (rig.label (name).getText(), "--") << name;

    for (auto* name : { "modifiersButton", "keyZoneButton", "filterButton" })
        EXPECT_FALSE (rig.button (name).getToggleState()) << name;

    // The tabs keep their places in the panel, collapsed or not.
    EXPECT_EQ (childNamed<juce::Component> (panel, "filterButton")->getParentComponent()->getBounds(),
               juce::Rectangle<int> (2, 286, 229, 66));

    auto* plugin = rig.addFreePlugin ("Lead", testplugins::Kind::midi);
    ASSERT_NE (plugin, nullptr);
    // Muted before it is selected, so the button can show the state only if the panel reads it
    // from the processor on selection.
    plugin->setMidiMute (true);
    rig.select (plugin);
    EXPECT_TRUE (panel.isEnabled());
    EXPECT_EQ (rig.label ("midiInputLabel").getText(), "Not Connected");
    EXPECT_EQ (rig.label ("ChLabel").getText(), "All");
    EXPECT_TRUE (rig.button ("midiMuteButton").getToggleState());
    EXPECT_EQ (panel.getHeight(), 362);

    // Going back to no selection must restore the dashes, not leave the last plug-in's text
    // standing.
    rig.select (nullptr);
    EXPECT_FALSE (panel.isEnabled());
    EXPECT_EQ (rig.label ("midiInputLabel").getText(), "--");
}

TEST (MidiRoutingPanel, APlugInInsideAChainHasNoMidiPins)
{
    PanelRig rig;
    auto chain = rig.makeChain ("Band");
    auto* plugin = rig.addPlugin (*chain, testplugins::Kind::midi, "Inner");
    ASSERT_NE (plugin, nullptr);
    rig.select (plugin);

    auto& input = rig.label ("midiInputLabel");
    auto& output = rig.label ("midiOutputLabel");
    EXPECT_FALSE (input.isEnabled());
    EXPECT_FALSE (output.isEnabled());
    EXPECT_EQ (input.getText(), "Not Connected");

    // Calls the panel's callback directly. Selection alone left "Not Connected" in the labels;
    // this call makes the panel look at the pins again and replace the text.
    rig.panel.processorIOChanged (plugin);
    EXPECT_EQ (input.getText(), "Not supported");
    EXPECT_EQ (output.getText(), "Not supported");

    // The tabs still edit its MIDI properties.
    rig.button ("filterButton").triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before the filter's
    // state can be checked.
    rig.settle();
    EXPECT_TRUE (plugin->getMidiProperties().getFilter().isEnabled());
    EXPECT_TRUE (rig.button ("filterButton").getToggleState());
}

// Follows one plug-in's set of sources through the choices: 10 gives {10}, plain 11 gives {11},
// Shift 10 gives {10, 11}, plain 11 gives {10}, 0 leaves {10}, and -1 empties it. Each step relies
// on the set the previous one left, so the order matters.
TEST (MidiRoutingPanel, TheInputMenuReplacesAddsAndTogglesSources)
{
    PanelRig rig;
    auto* plugin = rig.addFreePlugin ("Lead", testplugins::Kind::midi);
    auto* other = rig.addFreePlugin ("Arp", testplugins::Kind::midi);
    ASSERT_TRUE (plugin != nullptr && other != nullptr);
    rig.select (plugin);
    const auto id = (std::uint32_t) plugin->getProcessorId();

    const auto items = itemTexts (rig.panel.createInputMenu());
    ASSERT_GE (items.size(), 3);
    EXPECT_EQ (items[0], "Not Connected");
    EXPECT_EQ (items[1], "Keys");
    EXPECT_EQ (items[2], "Pads");
    // contains() compares whole entries: the trailing space is part of the expected text, and a
    // ticked entry would not match.
    EXPECT_TRUE (items.contains ("Arp MIDI Output ")) << items.joinIntoString (", ");

    rig.panel.handleInputMenuResult (10, none);
    rig.settle();
    EXPECT_EQ (rig.label ("midiInputLabel").getText(), "Keys");
    // The menu is built afresh here, so its tick reflects the connection just made.
    EXPECT_TRUE (itemTexts (rig.panel.createInputMenu()).contains ("Keys *"));

    rig.panel.handleInputMenuResult (11, none); // a plain choice replaces
    EXPECT_FALSE (rig.connected (10, id));
    EXPECT_TRUE (rig.connected (11, id));

    rig.panel.handleInputMenuResult (10, shift); // Shift adds
    EXPECT_TRUE (rig.connected (10, id) && rig.connected (11, id));
    rig.settle();
    EXPECT_EQ (rig.label ("midiInputLabel").getText(), "Summed from 2 sources");

    // No modifier is held, as in the replacing choice above, but now two sources are connected and
    // 11 is one of them, so it is taken out and 10 stays.
    rig.panel.handleInputMenuResult (11, none); // among two, a choice removes
    EXPECT_TRUE (rig.connected (10, id));
    EXPECT_FALSE (rig.connected (11, id));

    rig.panel.handleInputMenuResult (0, none); // dismissed
    EXPECT_TRUE (rig.connected (10, id));

    rig.panel.handleInputMenuResult (-1, none);
    EXPECT_EQ (rig.router().getNumSources (id, midiChannelIndex), 0);
    // A source removed in mid-note can no longer deliver its note-off, hence the panic. The flag
    // is not cleared earlier in this test, so it shows that a request is pending, not which choice
    // made it.
    EXPECT_TRUE (plugin->isMidiPanicRequested());
    rig.settle();
    EXPECT_EQ (rig.label ("midiInputLabel").getText(), "Not Connected");
}

TEST (MidiRoutingPanel, TheOutputMenuOffersDevicesThenProcessors)
{
    PanelRig rig;
    auto* plugin = rig.addFreePlugin ("Lead", testplugins::Kind::midi);
    auto* other = rig.addFreePlugin ("Arp", testplugins::Kind::midi);
    ASSERT_TRUE (plugin != nullptr && other != nullptr);
    // Index 1 is the "Lights" output. It is disabled before the menu is created, so the menu has
    // to leave it out.
    auto lights = rig.core().getMidiHandler()->getOutputDeviceList()->getDevice (1);
    ASSERT_NE (lights, nullptr);
    lights->setEnabled (false);
    rig.select (plugin);
    const auto id = (std::uint32_t) plugin->getProcessorId();

    const auto items = itemTexts (rig.panel.createOutputMenu());
    ASSERT_GE (items.size(), 2);
    EXPECT_EQ (items[0], "Not Connected");
    EXPECT_EQ (items[1], "Synth");
    EXPECT_FALSE (items.contains ("Lights")) << "a disabled device is not offered";
    EXPECT_TRUE (items.contains ("Arp MIDI Input ")) << items.joinIntoString (", ");

    const auto otherId = (std::uint32_t) other->getProcessorId();
    // Connects the other plug-in only to give the next choice something to replace. The
    // destinations then run {Arp}, {64}, {64, Arp} with Ctrl, {Arp} and finally none.
    rig.panel.handleOutputMenuResult ((int) otherId, none);
    rig.panel.handleOutputMenuResult (64, none); // replaces
    EXPECT_TRUE (rig.connected (id, 64));
    EXPECT_FALSE (rig.connected (id, otherId));
    rig.settle();
    EXPECT_EQ (rig.label ("midiOutputLabel").getText(), "Synth");

    rig.panel.handleOutputMenuResult ((int) otherId, ctrl); // Ctrl adds
    EXPECT_TRUE (rig.connected (id, 64) && rig.connected (id, otherId));
    rig.panel.handleOutputMenuResult (64, none); // among two, toggles
    EXPECT_FALSE (rig.connected (id, 64));

    rig.panel.handleOutputMenuResult (-1, none);
    EXPECT_EQ (rig.router().getNumDestinations (id, midiChannelIndex), 0);
    rig.settle();
    EXPECT_EQ (rig.label ("midiOutputLabel").getText(), "Not Connected");
}

TEST (MidiRoutingPanel, ChannelsMuteAndThru)
{
    PanelRig rig;
    auto* plugin = rig.addFreePlugin ("Lead", testplugins::Kind::midi);
    ASSERT_NE (plugin, nullptr);
    rig.select (plugin);
    auto& props = plugin->getMidiProperties();

    struct Case
    {
        int choice;
        juce::ModifierKeys mods;
        juce::Array<int> channels;
        const char* text;
    };

    // The cases share one set of properties, so each starts from the channels the last one left.
    // Shift with 7 already present keeps { 5, 7 }: it neither duplicates the channel nor removes
    // it. Choice 99 empties the list, which reads as "All". Several channels are written with a
    // trailing space, a single one without.
    const Case cases[] = {
        { 5, none, { 5 }, "5" }, { 7, ctrl, { 5, 7 }, "5 7 " }, { 7, shift, { 5, 7 }, "5 7 " }, { 99, ctrl, {}, "All" },
    };

    for (const auto& c : cases)
    {
        // Cleared on each pass so that every choice has to request its own panic, even the third,
        // which leaves the channels as they were.
        props.clearPanicRequest();
        rig.panel.handleChannelMenuResult (c.choice, c.mods);
        EXPECT_EQ (props.getMidiChannels(), c.channels) << c.text;
        EXPECT_EQ (rig.label ("ChLabel").getText(), c.text);
        EXPECT_TRUE (props.isPanicRequested()) << c.text;
    }

    rig.panel.handleChannelMenuResult (3, none);
    // "All" takes index 0, so each channel's index here equals its number.
    const auto ticked = itemTexts (rig.panel.createChannelMenu());
    EXPECT_EQ (ticked[0], "All");
    EXPECT_EQ (ticked[3], "3 *");

    auto& thru = rig.button ("midiThruCheck");
    // The synchronous notification runs the panel's handler before returning, so no settle() is
    // needed. Only switching thru off leaves a release pending.
    thru.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (props.isMidiThru());
    EXPECT_FALSE (props.isThruReleasePending());
    thru.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (props.isMidiThru());
    EXPECT_TRUE (props.isThruReleasePending());

    auto& mute = rig.button ("midiMuteButton");
    mute.triggerClick();
    rig.settle();
    EXPECT_TRUE (plugin->isMidiMuted());
    EXPECT_TRUE (mute.getToggleState());
}

// The MIDI settings are saved with the plug-in: each one the user changes in
// the panel or its tabs makes the project ask before it closes.
TEST (MidiRoutingPanel, EverySettingChangedInThePanelMarksTheProjectChanged)
{
    PanelRig rig;
    auto* plugin = rig.addFreePlugin ("Lead", testplugins::Kind::midi);
    ASSERT_NE (plugin, nullptr);
    rig.select (plugin);
    // The channel-change menu is handled by the tab itself, not by the panel, so the test needs
    // the tab.
    auto* modifiers = ui::findChild<MidiModifiersTab> (rig.panel);
    ASSERT_NE (modifiers, nullptr);
    auto& project = *rig.data().getProject();
    const juce::TemporaryFile show (".rack2");

    // Nothing is undone between passes, so the edits build on each other: the key zone is reset
    // after it has been switched on, for example.
    const std::pair<const char*, std::function<void()>> edits[] = {
        { "channel", [&] { rig.panel.handleChannelMenuResult (3, none); } },
        { "thru", [&] { rig.button ("midiThruCheck").setToggleState (true, juce::sendNotificationSync); } },
        { "modifiers on", [&] { rig.button ("modifiersButton").triggerClick(); } },
        { "transpose", [&] { childNamed<juce::Slider> (rig.panel, "transposeSlider")->setValue (12.0, juce::sendNotificationSync); } },
        { "channel change", [&] { modifiers->handleChannelMenuResult (5); } },
        { "key zone on", [&] { rig.button ("keyZoneButton").triggerClick(); } },
        { "key zone reset", [&] { rig.button ("keyZoneClearButton").triggerClick(); } },
        { "filter on", [&] { rig.button ("filterButton").triggerClick(); } },
    };

    for (const auto& [what, edit] : edits)
    {
        // Delivers what setup or the previous edit left queued. A late change message arriving
        // after the save would mark the project changed and let the next edit pass without doing
        // anything.
        rig.settle();
        // Saving clears the unsaved state. If it fails the test stops, since the check after the
        // edit would prove nothing.
        ASSERT_TRUE (project.doSaveProject (show.getFile(), true, false));
        edit();
        rig.settle();
        EXPECT_TRUE (project.hasUnsavedChanges()) << what;
    }
}

TEST (MidiRoutingPanel, TheActivityLightFollowsIncomingNotes)
{
    PanelRig rig;
    auto* plugin = rig.addFreePlugin ("Lead", testplugins::Kind::midi);
    ASSERT_NE (plugin, nullptr);
    rig.patchKeysThroughToSynth (*plugin);
    rig.select (plugin);
    auto* light = childNamed<MIDILedMeter> (rig.panel, "midiIndicator");
    ASSERT_NE (light, nullptr);

    // The test MIDI plug-in's own output does not count: only what comes in.
    rig.engine.device->runBlocks (4);
    // Called by hand so that the counter is read at a known moment. The zero here is the baseline
    // that gives the later rise its meaning.
    light->update();
    EXPECT_EQ (light->getFadeCounter(), 0);

    rig.ports->inject ("Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // The injected note needs a block to carry it to the plug-in before the light is updated.
    rig.engine.device->runBlocks (1);
    light->update();
    EXPECT_GT (light->getFadeCounter(), 0);
}
