/*
 * Tests the three collapsible MIDI tabs without the routing panel around them. Most checks attach
 * a tab to a bare MidiProperties object, work its controls and read the properties back; the
 * key-zone test uses a whole rig, because learning needs notes that pass through the device. A
 * control writes to the properties at once, but the tab's height and texts wait for refresh(),
 * which the tests call in the owner's place. Clicks made with triggerClick() are posted, so the
 * message loop is pumped before their effect is checked.
 */
#include "MidiPanelRig.h"
#include "ui/panels/MidiFilterEditor.h"
#include "ui/panels/MidiFilterTab.h"
#include "ui/panels/MidiKeyZoneTab.h"
#include "ui/panels/MidiModifiersTab.h"

// The modifier, key-zone and filter tabs on a processor's MIDI properties:
// their collapsed and open states, what each control writes, and learning
// the key zone from notes played on an input port.
namespace
{
// Uses EXPECT because a fatal ASSERT returns without a value and so cannot be used in a function
// that returns a reference.
template <typename T>
T& child (juce::Component& tab, const juce::String& name)
{
    auto* found = childNamed<T> (tab, name);
    EXPECT_NE (found, nullptr) << name;
    return *found;
}

juce::String text (juce::Component& tab, const juce::String& name)
{
    return child<juce::Label> (tab, name).getText();
}
} // namespace

// Covers both ends of a tab's life: 80 high when built and while its enabled section is attached,
// 30 high once the properties are taken away.
TEST (MidiTabs, WithoutPropertiesTheyCollapseSwitchedOff)
{
    KsProcessorBase::MidiProperties props;
    props.getModifiers().setEnabled (true, false, false);
    props.getKeyZone().setEnabled (true, false);
    props.getFilter().setEnabled (true, false);

    MidiModifiersTab modifiers;
    MidiKeyZoneTab keyZone;
    MidiFilterTab filter;
    const std::pair<MidiTabBase*, const char*> tabs[] = {
        { &modifiers, "modifiersButton" }, { &keyZone, "keyZoneButton" }, { &filter, "filterButton" }
    };

    for (auto [tab, toggle] : tabs)
    {
        EXPECT_EQ (tab->getWidth(), 233);
        EXPECT_EQ (tab->getHeight(), 80);
        tab->setMidiProperties (&props);
        EXPECT_EQ (tab->getHeight(), 80) << toggle;
        EXPECT_TRUE (child<juce::Button> (*tab, toggle).getToggleState()) << toggle;

        // The properties stay enabled. Only the tab lets go of them, so its button must go off
        // without writing that state back.
        tab->setMidiProperties (nullptr);
        EXPECT_EQ (tab->getHeight(), 30) << toggle;
        EXPECT_FALSE (child<juce::Button> (*tab, toggle).getToggleState()) << toggle;

        // Clicks without properties change nothing.
        child<juce::Button> (*tab, toggle).triggerClick();
        ui::pumpMessages (10);
        // All three sections are checked on each pass. Had a tab kept its old pointer, the click
        // would have switched its section off.
        EXPECT_TRUE (props.getModifiers().isEnabled() && props.getKeyZone().isEnabled() && props.getFilter().isEnabled());
    }

    auto& lower = child<juce::Button> (keyZone, "keyZoneStartButton");
    EXPECT_FALSE (lower.getToggleState());
    EXPECT_EQ (lower.getButtonText(), "Set Lower");
    EXPECT_EQ (child<juce::Button> (keyZone, "keyZoneEndButton").getButtonText(), "Set Upper");
}

TEST (MidiTabs, PowerTogglesAnnounceOnceAndWaitForTheRefresh)
{
    KsProcessorBase::MidiProperties props;
    ChangeCount changes (props);
    MidiModifiersTab modifiers;
    MidiKeyZoneTab keyZone;
    MidiFilterTab filter;

    // The casts give the braced list a single element type, which the range-based for needs to
    // deduce it.
    for (MidiTabBase* tab : { (MidiTabBase*) &modifiers, (MidiTabBase*) &keyZone, (MidiTabBase*) &filter })
        tab->setMidiProperties (&props);

    child<juce::Button> (filter, "filterButton").triggerClick();
    ui::pumpMessages (10);
    EXPECT_TRUE (props.getFilter().isEnabled());
    EXPECT_EQ (changes.take(), 1);
    // The click changed the property but not the layout: the tab stays at 30 until refresh() opens
    // it to 80.
    EXPECT_EQ (filter.getHeight(), 30) << "the owner refreshes";
    filter.refresh();
    EXPECT_EQ (filter.getHeight(), 80);

    child<juce::Button> (modifiers, "modifiersButton").triggerClick();
    ui::pumpMessages (10);
    EXPECT_TRUE (props.getModifiers().isEnabled());
    // A note begun before the switch would end with a note-off altered by the modifiers, which
    // might not match it, so a panic is requested.
    EXPECT_TRUE (props.isPanicRequested()) << "notes started unmodified are released";

    child<juce::Button> (keyZone, "keyZoneButton").triggerClick();
    ui::pumpMessages (10);
    EXPECT_TRUE (props.getKeyZone().isEnabled());
}

TEST (MidiTabs, ModifiersClampTransposeAndChangeTheChannel)
{
    KsProcessorBase::MidiProperties props;
    ChangeCount changes (props);
    MidiModifiersTab tab;
    tab.setMidiProperties (&props);
    EXPECT_EQ (text (tab, "channelChangeLabel"), "--");

    // Typed into the control's text box, as the user does.
    auto& slider = child<juce::Slider> (tab, "transposeSlider");
    auto* box = ui::findChild<juce::Label> (slider);
    ASSERT_NE (box, nullptr);
    box->showEditor();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    box->getCurrentTextEditor()->setText ("100");
    // Passing false keeps the typed text and commits it. The 100 is then limited to 48, in the
    // slider and in the property alike, with a single change announced.
    box->hideEditor (false);
    EXPECT_EQ (slider.getValue(), 48.0);
    EXPECT_EQ (props.getModifiers().getTranspose(), 48);
    EXPECT_TRUE (props.isPanicRequested());
    EXPECT_EQ (changes.take(), 1);

    // Cleared so that the panic checked below must come from the channel change, not from the
    // transpose.
    props.clearPanicRequest();
    tab.handleChannelMenuResult (5);
    tab.refresh();
    EXPECT_EQ (props.getModifiers().getChannelChange(), 5);
    EXPECT_EQ (text (tab, "channelChangeLabel"), "5");
    EXPECT_TRUE (props.isPanicRequested());

    const auto menu = tab.createChannelMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    // Collects every ticked item, so the comparison also fails if a second channel is ticked.
    juce::StringArray ticked;

    while (items.next())
        if (items.getItem().isTicked)
            ticked.add (items.getItem().text);

    EXPECT_EQ (ticked, juce::StringArray ({ "5" }));

    // The menu result 0 and the stored value 0 differ in meaning: a dismissed menu keeps channel
    // 5, while item 99 stores 0, shown as "--".
    tab.handleChannelMenuResult (0); // dismissed
    EXPECT_EQ (props.getModifiers().getChannelChange(), 5);
    tab.handleChannelMenuResult (99);
    tab.refresh();
    EXPECT_EQ (props.getModifiers().getChannelChange(), 0);
    EXPECT_EQ (text (tab, "channelChangeLabel"), "--");
}

TEST (MidiTabs, KeyZoneLearnsFromNotesPlayedAndNeverInverts)
{
    MidiPanelRig rig;
    auto* plugin = rig.addFreePlugin ("Keys Synth", testplugins::Kind::midi);
    ASSERT_NE (plugin, nullptr);
    // The learn only hears notes that reach the plug-in, so its input has to be connected to the
    // "Keys" port first.
    rig.patchKeysThroughToSynth (*plugin);
    auto& zone = plugin->getMidiProperties().getKeyZone();

    MidiKeyZoneTab tab;
    tab.setProcessor (plugin);
    auto& lower = child<juce::Button> (tab, "keyZoneStartButton");
    auto& upper = child<juce::Button> (tab, "keyZoneEndButton");

    struct Case
    {
        juce::Button& button;
        int lowerBefore, upperBefore, played, lowerAfter, upperAfter;
        const char* text;
    };

    // Each played note lies beyond the opposite limit, which must move along with it. With 0 to
    // 64, learning 72 as the lower note lifts the upper to 72 as well; with 20 to 127, learning 10
    // as the upper note pulls the lower down to 10. The names count 60 as C4, so 72 is C5 and 10
    // is A#-1.
    const Case cases[] = {
        { lower, 0, 64, 72, 72, 72, "C5 - C5" },
        { upper, 20, 127, 10, 10, 10, "A#-1 - A#-1" },
    };

    for (const auto& c : cases)
    {
        zone.setUpperNote (c.upperBefore, false);
        zone.setLowerNote (c.lowerBefore, false);
        c.button.triggerClick();
        ui::pumpMessages (10);
        EXPECT_TRUE (c.button.getToggleState());
        EXPECT_EQ (c.button.getButtonText(), "Listening..");

        rig.ports->inject ("Keys", juce::MidiMessage::noteOn (1, c.played, (juce::uint8) 90));
        rig.engine.device->runBlocks (1);
        // The note is played in a device block, but the button is released through the message
        // loop, so the test waits for that instead of a fixed time.
        EXPECT_TRUE (ui::pumpUntil ([&] { return ! c.button.getToggleState(); }));
        EXPECT_EQ (zone.getLowerNote(), c.lowerAfter);
        EXPECT_EQ (zone.getUpperNote(), c.upperAfter);
        tab.refresh();
        EXPECT_EQ (text (tab, "labelActiveZone"), c.text);
    }

    EXPECT_EQ (lower.getButtonText(), "Set Lower");
    EXPECT_EQ (upper.getButtonText(), "Set Upper");

    // A second click on the armed button stops the learn: a note then
    // changes nothing.
    lower.triggerClick();
    // Lets the first click arm the button before the second is posted.
    ui::pumpMessages (10);
    lower.triggerClick();
    ui::pumpMessages (10);
    EXPECT_FALSE (lower.getToggleState());
    EXPECT_EQ (lower.getButtonText(), "Set Lower");
    rig.ports->inject ("Keys", juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90));
    rig.engine.device->runBlocks (1);
    ui::pumpMessages (50);
    // The zone is still 10 to 10 from the last case; an active learn would have moved the lower
    // note to 100.
    EXPECT_EQ (zone.getLowerNote(), 10);

    child<juce::Button> (tab, "keyZoneClearButton").triggerClick();
    ui::pumpMessages (10);
    tab.refresh();
    // Clearing restores the full MIDI range, 0 to 127, which reads as C-1 to G9.
    EXPECT_EQ (zone.getLowerNote(), 0);
    EXPECT_EQ (zone.getUpperNote(), 127);
    EXPECT_EQ (text (tab, "labelActiveZone"), "C-1 - G9");
}

TEST (MidiTabs, FilterSummaryAndTheEditorDialog)
{
    KS_REQUIRE_DISPLAY();
    KsProcessorBase::MidiProperties props;
    MidiFilterTab tab;
    tab.setMidiProperties (&props);
    EXPECT_EQ (text (tab, "filterContent"), "Filter is empty");

    for (int i = 0; i < 3; ++i)
        props.getFilter().addRule (MidiFilterRule(), false);

    // Called by hand, as this tab has no owner here to refresh it after the rules are added.
    tab.refresh();
    EXPECT_EQ (text (tab, "filterContent"), "Filter has 3 Items");

    // "Edit" runs the dialog; a rule added there shows once it has closed.
    ui::whenModal ([] (juce::Component& modal) {
        EXPECT_EQ (modal.getName(), "Midi Filter Editor");
        auto* editor = ui::findChild<MidiFilterEditor> (modal);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getNumRows(), 3);
        ui::findButton (*editor, "Add New")->triggerClick();
        ui::pressButton (modal, "Ok");
    });
    // The answer to the dialog is registered before this click, so it is in place when the dialog
    // opens.
    child<juce::Button> (tab, "editFilterButton").triggerClick();
    // Waits for the dialog to close as well as for the fourth rule, since the rule count alone
    // might be reached while it is still open. No refresh() follows: the tab updates its own
    // summary afterwards.
    EXPECT_TRUE (ui::pumpUntil ([&] { return props.getFilter().getNumRules() == 4 && juce::Component::getCurrentlyModalComponent() == nullptr; }));
    EXPECT_EQ (text (tab, "filterContent"), "Filter has 4 Items");
}
