/*
 * Runs the two editor pages of a route cue against a rigged project and checks that what is picked
 * in them is stored in the cue, while the live side keeps its own values. The rig wires a
 * processor between two ports first; choosing that processor in the page copies its wiring and
 * MIDI properties into the cue, and the menu, thru and mute checks start from that copy. Menu
 * choices mostly go straight to the page's result handlers, and one test opens the menus with real
 * clicks. Saving the project before an edit clears the unsaved mark, so the mark seen afterwards
 * belongs to that edit.
 */
#include "ProcessorCuePagesRig.h"
#include "cues/midi/MidiRouteCue.h"
#include "ui/cues/pages/processors/MidiRouteEditor.h"
#include "ui/cues/pages/processors/MidiRouteKeyFilter.h"

// The two pages of a MIDI route cue on the VST3 test MIDI plug-in and the
// suite's in-process MIDI ports: a new cue, what choosing a processor
// captures, the three menus on the stored patch and channels (one real click
// each), thru, the recall switches, the key-zone and filter tabs on the cue's
// own properties, and a note learn that outlives neither its page nor its cue.
namespace
{
using AudioEngine::midiChannelIndex;
// Node ids in the patch, which double as item ids in the menus: the first two are used as sources,
// the last two as destinations. That is why the tests cast them to int when they stand for a menu
// result.
constexpr std::uint32_t keys = 10, pads = 11, synth = 64, lights = 65;
const juce::ModifierKeys plain, shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier);

// The default member initialisers run before the constructor body, so "Arp" is added to the
// project before "Lead".
struct MidiPagesRig : ProcessorCuePagesRig
{
    // "Lead" fed by "Keys" and feeding "Synth" in the live routing.
    MidiPagesRig()
    {
        lead = addFreePlugin ("Lead", testplugins::Kind::midi);
        // gtest's fatal ASSERT macros cannot be used in a constructor, so a failed load is only
        // recorded here and the null check below keeps the patching from dereferencing it.
        EXPECT_NE (lead, nullptr);

        if (lead != nullptr)
            patchKeysThroughToSynth (*lead);
    }

    // Needs a loaded "Lead"; the cast matches the unsigned node ids of the patch.
    std::uint32_t leadId() const { return (std::uint32_t) lead->getProcessorId(); }

    // Asks the patch about three known candidates in a fixed order, so the result does not depend
    // on the order in which sources were connected: Keys added after Arp still gives "10" first. A
    // source outside these three would not be listed.
    juce::StringArray sourcesOf (MidiRouteCue& cue, std::uint32_t node)
    {
        juce::StringArray found;

        for (auto from : { keys, pads, (std::uint32_t) other->getProcessorId() })
            if (cue.getMidiPatch().isConnected (from, midiChannelIndex, node, midiChannelIndex))
                found.add (juce::String (from));

        return found;
    }

    void chooseLead (MidiRouteEditor& page)
    {
        // Combo item ids are processor ids. The synchronous notification makes the page capture
        // into the cue before this returns, so a test may read the cue's properties on the next
        // line.
        namedIn<juce::ComboBox> (page, "comboPlugin").setSelectedId (lead->getProcessorId(), juce::sendNotificationSync);
    }

    PluginContainer* lead = nullptr;
    PluginContainer* other = addFreePlugin ("Arp", testplugins::Kind::midi);
};
} // namespace

// With no processor chosen there is no node whose connections or channels a menu could edit, so
// the labels must stay inert under real clicks too.
TEST (MidiRouteCuePage, ANewCueShowsNoProcessorAndOpensNoMenu)
{
    KS_REQUIRE_DISPLAY();
    MidiPagesRig rig;
    MidiRouteCue cue;
    MidiRouteEditor page (&cue, &rig.data());
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    ui::TestWindow window (page);
    EXPECT_EQ (namedIn<juce::ComboBox> (page, "comboPlugin").getText(), "");
    EXPECT_EQ (namedIn<juce::Label> (page, "midiInputLabel").getBounds(), juce::Rectangle<int> (0, 63, 360, 24));
    EXPECT_EQ (namedIn<juce::Label> (page, "midiOutputLabel").getBounds(), juce::Rectangle<int> (0, 129, 141, 24));
    EXPECT_EQ (namedIn<juce::Button> (page, "btnGetSettings").getBounds(), juce::Rectangle<int> (240, 48, 152, 24));

    for (auto* name : { "midiInputLabel", "midiOutputLabel" })
    {
        EXPECT_FALSE (namedIn<juce::Label> (page, name).isEnabled()) << name;
        EXPECT_EQ (namedIn<juce::Label> (page, name).getText(), "Not Connected") << name;
    }

    // "All" is how an empty channel list reads.
    EXPECT_EQ (namedIn<juce::Label> (page, "ChLabel").getText(), "All");

    for (auto* name : { "recallPatchBtn", "recallMuteBtn", "recallModBtn", "recallFilterBtn", "recallZonesBtn" })
        EXPECT_TRUE (namedIn<juce::Button> (page, name).getToggleState()) << name;

    for (auto* name : { "midiInputLabel", "midiOutputLabel", "ChLabel" })
    {
        const auto at = namedIn<juce::Label> (page, name).getScreenPosition() + juce::Point<int> (20, 12);
        ui::clickAt (at.x, at.y);
        // Gives a menu time to open, since without the wait the count below would be zero even if
        // one was on its way.
        ui::pumpMessages (150);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << name;
        // Should a menu have opened after all, it is closed here so that it cannot swallow the
        // click on the next label.
        juce::PopupMenu::dismissAllActiveMenus();
    }
}

TEST (MidiRouteCuePage, ChoosingTheProcessorCapturesItsPortsAndTheMenusEditOnlyTheCue)
{
    MidiPagesRig rig;
    MidiRouteCue cue;
    MidiRouteEditor page (&cue, &rig.data());
    // Taken before the page captures anything, so the comparison at the end covers the capture as
    // well as every menu step.
    const auto liveBefore = rig.router().getConnections();
    rig.saveProject();
    rig.chooseLead (page);
    rig.settle();

    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    EXPECT_EQ (namedIn<juce::Label> (page, "midiInputLabel").getText(), "Keys");
    EXPECT_EQ (namedIn<juce::Label> (page, "midiOutputLabel").getText(), "Synth");
    EXPECT_TRUE (namedIn<juce::Label> (page, "midiInputLabel").isEnabled());
    // The star marks what is connected now. "Lead" itself is not offered, only the ports and the
    // other plug-in.
    EXPECT_EQ (itemTexts (page.createInputMenu()),
               juce::StringArray ({ "Not Connected", "Keys *", "Pads", "Arp MIDI Output " }));
    EXPECT_EQ (itemTexts (page.createOutputMenu()),
               juce::StringArray ({ "Not Connected", "Synth *", "Lights", "Arp MIDI Input " }));

    const auto lead = rig.leadId();
    const auto arp = juce::String (rig.other->getProcessorId());
    // The steps share one cue, each starting from what the one before left; the first starts from
    // the captured { "10" }. A plain choice of Pads therefore gives { "11" } in the first step,
    // but in the third, with "10" and "11" connected, it only takes "11" away.
    const std::tuple<int, juce::ModifierKeys, juce::StringArray> inputSteps[] = {
        { (int) pads, plain, { "11" } }, // a plain choice replaces the one source
        { (int) keys, shift, { "10", "11" } }, // Shift adds
        { (int) pads, plain, { "10" } }, // with two, a choice toggles
        { rig.other->getProcessorId(), ctrl, { "10", arp } },
        { (int) keys, plain, { arp } },
        { (int) keys, ctrl, { "10", arp } },
        { -1, plain, {} }, // "Not Connected" takes every source away
    };

    for (const auto& [item, held, expected] : inputSteps)
    {
        rig.saveProject();
        // The modifiers are passed as an argument, so no key has to be held down for the step.
        page.handleInputMenuResult (item, held);
        EXPECT_EQ (rig.sourcesOf (cue, lead), expected) << item;
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << item;
    }

    EXPECT_EQ (namedIn<juce::Label> (page, "midiInputLabel").getText(), "Not Connected");

    auto& patch = cue.getMidiPatch();
    // Synth is still connected from the capture, so adding Lights makes two.
    page.handleOutputMenuResult ((int) lights, shift);
    EXPECT_EQ (patch.getNumDestinationsOf (lead, midiChannelIndex), 2);
    EXPECT_EQ (namedIn<juce::Label> (page, "midiOutputLabel").getText(), "Split to 2 targets");
    // With two targets a plain choice toggles: Synth was connected and goes, Lights stays.
    page.handleOutputMenuResult ((int) synth, plain);
    EXPECT_FALSE (patch.isConnected (lead, midiChannelIndex, synth, midiChannelIndex));
    EXPECT_TRUE (patch.isConnected (lead, midiChannelIndex, lights, midiChannelIndex));
    // The same choice with one target left replaces it, so Lights goes and Synth returns.
    page.handleOutputMenuResult ((int) synth, plain);
    EXPECT_EQ (patch.getNumDestinationsOf (lead, midiChannelIndex), 1);
    EXPECT_TRUE (patch.isConnected (lead, midiChannelIndex, synth, midiChannelIndex));
    // Ctrl brings the count back to two first, so that "Not Connected" has to clear more than one
    // target.
    page.handleOutputMenuResult ((int) lights, ctrl);
    page.handleOutputMenuResult (-1, plain);
    EXPECT_EQ (patch.getNumDestinationsOf (lead, midiChannelIndex), 0);
    EXPECT_EQ (namedIn<juce::Label> (page, "midiOutputLabel").getText(), "Not Connected");

    // A dismissed menu changes nothing; the live routing never changed.
    page.handleInputMenuResult (0, shift);
    // JUCE reports a dismissed menu as 0, which must be kept apart from -1, the result that
    // disconnects everything.
    EXPECT_EQ (rig.sourcesOf (cue, lead), juce::StringArray());
    EXPECT_EQ (rig.router().getConnections(), liveBefore);
}

TEST (MidiRouteCuePage, ChannelsThruMuteRecallSwitchesAndGettingTheSettingsAgain)
{
    MidiPagesRig rig;
    // Has to come before the processor is chosen, because thru is copied into the cue at that
    // moment.
    rig.lead->getMidiProperties().setMidiThru (true);
    MidiRouteCue cue;
    MidiRouteEditor page (&cue, &rig.data());
    rig.chooseLead (page);
    auto& properties = cue.getMidiProperties();
    EXPECT_TRUE (properties.isMidiThru());

    // Steps again build on each other: Shift gathers 1 and then 3, a plain 5 replaces both, and 99
    // is the "All" item, which empties the list instead of storing a channel.
    const std::tuple<int, juce::ModifierKeys, juce::Array<int>, const char*> channelSteps[] = {
        { 1, shift, { 1 }, "1" },
        { 3, shift, { 1, 3 }, "All" },
        { 5, plain, { 5 }, "5" },
        { 99, plain, {}, "All" },
    };

    for (const auto& [item, held, expected, menuTick] : channelSteps)
    {
        rig.saveProject();
        page.handleChannelMenuResult (item, held);
        EXPECT_EQ (properties.getMidiChannels(), expected) << item;
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << item;
    }

    EXPECT_TRUE (itemTexts (page.createChannelMenu()).contains ("All *"));
    // The steps above changed the cue's copy of the channels and left those of the processor
    // alone.
    EXPECT_TRUE (rig.lead->getMidiProperties().getMidiChannels().isEmpty());

    // Thru going off raises the stored panic flag, so that notes let
    // through are released when the cue turns thru off.
    rig.saveProject();
    auto& thru = namedIn<juce::Button> (page, "midiThruCheck");
    thru.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (properties.isMidiThru());
    EXPECT_TRUE (properties.isPanicRequested());
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    // The processor keeps its thru; this is also what lets the later capture bring thru back.
    EXPECT_TRUE (rig.lead->getMidiProperties().isMidiThru());

    // Mute: the button shows the stored mute and does not toggle itself.
    auto& mute = namedIn<juce::Button> (page, "midiMuteButton");
    // triggerClick() posts the click as a message, so nothing has changed until the loop below has
    // run.
    mute.triggerClick();
    ui::pumpUntil ([&] { return properties.isMidiMuted(); });
    EXPECT_TRUE (properties.isMidiMuted());
    rig.settle();
    EXPECT_TRUE (mute.getToggleState());
    EXPECT_FALSE (rig.lead->isMidiMuted());

    // Getters rather than values, so that each flag is read after its own switch has moved. The
    // switches start on, which matters because setToggleState() notifies only when the state
    // really changes.
    const std::pair<const char*, std::function<bool()>> switches[] = {
        { "recallPatchBtn", [&] { return cue.getRecallPatch(); } },
        { "recallMuteBtn", [&] { return cue.getRecallMute(); } },
        { "recallModBtn", [&] { return cue.getRecallModifiers(); } },
        { "recallFilterBtn", [&] { return cue.getRecallFilters(); } },
        { "recallZonesBtn", [&] { return cue.getRecallZones(); } },
    };

    for (const auto& [name, flag] : switches)
    {
        rig.saveProject();
        namedIn<juce::Button> (page, name).setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE (flag()) << name;
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << name;
    }

    // "Get Current Settings" captures the processor again.
    rig.lead->getMidiProperties().selectMidiChannel (7, true, true);
    namedIn<juce::Button> (page, "btnGetSettings").triggerClick();
    ui::pumpUntil ([&] { return properties.getMidiChannels() == juce::Array<int> { 7 }; });
    EXPECT_EQ (properties.getMidiChannels(), juce::Array<int> { 7 });
    // The capture overwrites edits made in the page: thru was switched off and mute on in the cue
    // above, and both go back to what the processor has.
    EXPECT_TRUE (properties.isMidiThru());
    EXPECT_FALSE (properties.isMidiMuted());
    rig.settle();
    EXPECT_EQ (namedIn<juce::Label> (page, "ChLabel").getText(), "7");
    EXPECT_EQ (namedIn<juce::Label> (page, "midiInputLabel").getText(), "Keys");
}

TEST (MidiRouteCuePage, AProcessorWithoutMidiShowsNotSupported)
{
    MidiPagesRig rig;
    auto* gain = rig.addFreePlugin ("Gain");
    ASSERT_NE (gain, nullptr);
    // The premise of the test: a plug-in with a MIDI input would not show the text expected below.
    ASSERT_FALSE (gain->hasMidiInputPin());
    MidiRouteCue cue;
    MidiRouteEditor page (&cue, &rig.data());
    namedIn<juce::ComboBox> (page, "comboPlugin").setSelectedId (gain->getProcessorId(), juce::sendNotificationSync);

    for (auto* name : { "midiInputLabel", "midiOutputLabel" })
    {
        EXPECT_EQ (namedIn<juce::Label> (page, name).getText(), "Not supported") << name;
        EXPECT_FALSE (namedIn<juce::Label> (page, name).isEnabled()) << name;
    }
}

TEST (MidiRouteCuePage, EachLabelOpensItsMenuOnARealClick)
{
    KS_REQUIRE_DISPLAY();
    MidiPagesRig rig;
    MidiRouteCue cue;
    MidiRouteEditor page (&cue, &rig.data());
    ui::TestWindow window (page);
    rig.chooseLead (page);
    rig.settle();

    // The answer is arranged before the click, so that it is ready when the menu opens.
    auto clickAndAnswer = [&page] (const char* label, int item, juce::ModifierKeys held) {
        answerMenu (item, held);
        // The left end: the channel label lies over the input label's middle.
        const auto at = namedIn<juce::Label> (page, label).getScreenPosition() + juce::Point<int> (20, 12);
        ui::clickAt (at.x, at.y);
    };

    clickAndAnswer ("midiInputLabel", (int) pads, shift);
    // Keys came with the capture, and Shift adds Pads beside it.
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue.getMidiPatch().getNumSourcesOf (rig.leadId(), midiChannelIndex) == 2; }));
    // JUCE keeps the current modifiers in one global, so a Shift left there could turn the later
    // plain choices into additions.
    juce::ModifierKeys::currentModifiers = {};
    ASSERT_TRUE (ui::pumpUntil ([&] { return namedIn<juce::Label> (page, "midiInputLabel").getText() == "Summed from 2 sources"; }));

    clickAndAnswer ("midiOutputLabel", -1, plain);
    ASSERT_TRUE (ui::pumpUntil ([&] { return namedIn<juce::Label> (page, "midiOutputLabel").getText() == "Not Connected"; }));

    clickAndAnswer ("ChLabel", 9, plain);
    ASSERT_TRUE (ui::pumpUntil ([&] { return namedIn<juce::Label> (page, "ChLabel").getText() == "9"; }));
    EXPECT_EQ (cue.getMidiProperties().getMidiChannels(), juce::Array<int> { 9 });
}

TEST (MidiRouteKeyFilterPage, TabsOnTheCuesPropertiesAndTheRecallSwitches)
{
    MidiPagesRig rig;
    MidiRouteCue cue;
    MidiRouteKeyFilter page (&cue, &rig.data());
    // Counts the cue's own change messages from here on, to show below that a zone edit sends
    // none.
    ChangeCount cueMessages (cue);
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    // No window holds this page, so the layout is run by hand before the bounds are read.
    page.resized();
    EXPECT_EQ (page.getKeyZoneTab().getBounds(), juce::Rectangle<int> (0, 2, 294, 88));
    // The filter tab is reached as the parent of its button.
    EXPECT_EQ (childNamed<juce::Component> (page, "filterButton")->getParentComponent()->getBounds(),
               juce::Rectangle<int> (300, 2, 294, 88));
    EXPECT_EQ (namedIn<juce::Button> (page, "recallFilterBtn").getBounds(), juce::Rectangle<int> (300, 88, 64, 24));
    EXPECT_EQ (namedIn<juce::Button> (page, "recallZonesBtn").getBounds(), juce::Rectangle<int> (8, 88, 96, 24));

    // A zone edit in the tab reaches the cue's properties; the page follows
    // their message, with no message of the cue's own.
    rig.saveProject();
    namedIn<juce::Button> (page, "keyZoneButton").triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return namedIn<juce::Button> (page, "keyZoneButton").getToggleState(); }));
    EXPECT_TRUE (cue.getMidiProperties().getKeyZone().isEnabled());
    EXPECT_EQ (page.getKeyZoneTab().getHeight(), MidiTabBase::expandedHeight);
    // A page listening to the cue alone would miss this edit, so it has to listen to the MIDI
    // properties.
    EXPECT_EQ (cueMessages.take(), 0);
    EXPECT_TRUE (rig.project().hasUnsavedChanges());

    namedIn<juce::Button> (page, "filterButton").triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return namedIn<juce::Button> (page, "filterButton").getToggleState(); }));
    EXPECT_TRUE (cue.getMidiProperties().getFilter().isEnabled());

    for (auto* name : { "recallZonesBtn", "recallFilterBtn" })
    {
        rig.saveProject();
        // Both switches start on, so one click turns each off.
        namedIn<juce::Button> (page, name).triggerClick();
        rig.settle();
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << name;
    }

    EXPECT_FALSE (cue.getRecallZones());
    EXPECT_FALSE (cue.getRecallFilters());
    EXPECT_FALSE (namedIn<juce::Button> (page, "recallZonesBtn").getToggleState());

    // Still edited while not recalled.
    cue.getMidiProperties().getKeyZone().setLowerNote (48, true);
    rig.settle();
    // Octaves are numbered with note 60 as C4: 48 is 4 x 12, hence C3, and the untouched upper end
    // 127 is 10 x 12 + 7, hence G9.
    EXPECT_EQ (namedIn<juce::Label> (page, "labelActiveZone").getText(), "C3 - G9");
}

TEST (MidiRouteKeyFilterPage, ANoteLearnEndsWithItsPageOrItsCue)
{
    MidiPagesRig rig;

    // Another cue selected: the page goes, the cue stays and learns no more.
    {
        MidiRouteCue cue;
        auto page = std::make_unique<MidiRouteKeyFilter> (&cue, &rig.data());
        auto& zone = cue.getMidiProperties().getKeyZone();
        auto& setLower = namedIn<juce::Button> (*page, "keyZoneStartButton");
        setLower.triggerClick();
        rig.settle();
        rig.ports->inject ("Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        // Shows that an injected note does reach a learning zone; without this, the unchanged note
        // further down would prove nothing.
        ASSERT_TRUE (ui::pumpUntil ([&] { return zone.getLowerNote() == 60; }));

        setLower.triggerClick();
        rig.settle();
        EXPECT_EQ (setLower.getButtonText(), "Listening..");
        // Destroyed in the middle of a learn, with the cue still alive.
        page.reset();

        rig.ports->inject ("Keys", juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
        rig.settle();
        // The second note, 64, would be stored here if the learn had outlived its page.
        EXPECT_EQ (zone.getLowerNote(), 60);
    }

    // The page still learning, the cue deleted under it, then the page.
    {
        // Both are held by pointer so that the cue can be destroyed first, the reverse of the
        // block above.
        auto cue = std::make_unique<MidiRouteCue>();
        auto page = std::make_unique<MidiRouteKeyFilter> (cue.get(), &rig.data());
        namedIn<juce::Button> (*page, "keyZoneEndButton").triggerClick();
        rig.settle();
        EXPECT_EQ (namedIn<juce::Button> (*page, "keyZoneEndButton").getButtonText(), "Listening..");
        cue.reset();
        // Read with no message loop run in between: the page has to drop the learn while the cue
        // is being destroyed, not in a later callback.
        EXPECT_EQ (namedIn<juce::Button> (*page, "keyZoneEndButton").getButtonText(), "Set Upper");
        page.reset();
        // Nothing is left to compare. The note is sent so that a listener still registered for
        // either object would be called now, after both are gone.
        rig.ports->inject ("Keys", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
        rig.settle();
    }
}
