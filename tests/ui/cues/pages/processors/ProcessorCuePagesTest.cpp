/*
 * Drives the cue editor pages for routing, gain, processing states and MIDI against real test
 * plug-ins, and checks both sides of the link between a page and its cue. Input goes in through
 * combos, labels, knobs and buttons found by component name, then the cue's stored values are read
 * back. In the other direction the cue is changed and the message loop is pumped until the page
 * has followed. Saving the project just before an edit is what lets a test pin the unsaved flag on
 * that one edit. The last test paints the pages and measures how readable their captions are.
 */
#include "ProcessorCuePagesRig.h"
#include "cues/CueFactory.h"
#include "cues/audio/AudioRouteCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/processors/ProcessorStateCues.h"
#include "ui/cues/editor/CueEditorPages.h"
#include "ui/cues/pages/processors/AudioRouteEditor.h"
#include "ui/cues/pages/processors/GainCueEditor.h"
#include "ui/cues/pages/processors/MidiMuteCueEditor.h"
#include "ui/cues/pages/processors/MidiRouteEditor.h"
#include "ui/cues/pages/processors/MidiRouteKeyFilter.h"
#include "ui/cues/pages/processors/StateChangeEditor.h"
#include "ui/panels/edPluginAudioRouting.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/looks/UiColours.h"

// The routing, gain and processing-state cue pages on the VST3 test plug-ins:
// the processor combo, what choosing a processor captures, the controls and
// what they store in the cue, a removed target, and a gain cue typed on its
// page and fired by a GO.
namespace
{
using Rect = juce::Rectangle<int>;

// Adds a fixed cast of processors to the base rig: "Gain" stands free and "Inner" sits inside the
// chain "Band". The tests depend on these names and on the order of creation when they compare
// combo texts. The two raw pointers are never deleted here, and a test that removes a plug-in must
// not use its pointer afterwards.
struct ProcessorPagesRig : ProcessorCuePagesRig
{
    // A free gain plug-in and a chain holding another one.
    ProcessorPagesRig()
    {
        gain = addFreePlugin ("Gain");
        chain = makeChain ("Band");
        inner = addPlugin (*chain, testplugins::Kind::gain, "Inner");
        // A fatal ASSERT cannot be used in a constructor because it returns from the function, so
        // a failed set-up is reported here and the test body still runs.
        EXPECT_TRUE (gain != nullptr && inner != nullptr);
    }

    // Keeps separators as "---", unlike itemTexts(), so a test can check where the plug-ins end
    // and the chains begin.
    static juce::StringArray comboTexts (juce::ComboBox& combo)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu()); it.next();)
            texts.add (it.getItem().isSeparator ? "---" : it.getItem().text);

        return texts;
    }

    // The combo's item ids are processor ids, and id 0 is JUCE's "nothing selected", which is what
    // a null processor chooses. The synchronous notification runs the page's handler before this
    // returns, so the cue can be checked at once without pumping messages.
    static void choose (juce::ComboBox& combo, KsProcessorBase* processor)
    {
        combo.setSelectedId (processor != nullptr ? processor->getProcessorId() : 0, juce::sendNotificationSync);
    }

    PluginContainer* gain = nullptr;
    PluginContainer* inner = nullptr;
    std::shared_ptr<ProcessorChain> chain;
};

// Compares each named child's bounds, relative to its parent, with the table. A missing child is
// recorded as a failure and the loop goes on, so one run reports every wrong entry.
void expectBounds (juce::Component& page, std::initializer_list<std::pair<const char*, Rect>> table)
{
    EXPECT_EQ (page.getBounds(), Rect (0, 0, 600, 400));

    for (const auto& [name, bounds] : table)
        if (auto* child = childNamed<juce::Component> (page, name))
            EXPECT_EQ (child->getBounds(), bounds) << name;
        else
            ADD_FAILURE() << "no " << name;
}
} // namespace

TEST (ProcessorCuePages, EachCueTypeFindsItsTabs)
{
    ProcessorPagesRig rig;
    // The names are compared in order, so for type 24 the routing tab must come before the key
    // zones tab.
    const std::pair<int, juce::StringArray> table[] = {
        { 19, { "Change Routing" } },
        { 20, { "Change Gain" } },
        { 21, { "Processing States" } },
        { 24, { "Midi Routing", "Key Zones & Filter" } },
        { 25, { "Midi Mute" } },
    };

    for (const auto& [typeId, names] : table)
    {
        const auto pages = getCueEditorPages (typeId);
        juce::StringArray found;
        std::unique_ptr<Cue> cue (CueFactory::createCue (typeId));
        // Fatal, because the pages below are created with this cue.
        ASSERT_NE (cue, nullptr) << typeId;

        for (const auto& page : pages)
        {
            found.add (page.tabName);
            // Declared inside the loop so that each page is destroyed before the cue it was
            // created for.
            std::unique_ptr<CueEditorContentBase> made (page.create (cue.get(), &rig.data()));
            EXPECT_EQ (made->getBounds(), Rect (0, 0, 600, 400)) << page.tabName;
        }

        EXPECT_EQ (found, names) << typeId;
    }
}

TEST (GainCuePage, KnobsReadOutsAndFrame)
{
    ProcessorPagesRig rig;
    GainChangeCue cue;
    GainCueEditor page (&cue, &rig.data());
    expectBounds (page, { { "comboPlugin", { 6, 19, 306, 24 } },
                          { "inputGainSlider", { 12, 66, 52, 52 } },
                          { "outputGainSlider", { 134, 66, 52, 52 } },
                          { "labelInputGain", { 64, 64, 70, 15 } },
                          { "labelOutputGain", { 183, 64, 70, 15 } },
                          { "labelInputGainValue", { 64, 81, 70, 15 } },
                          { "labelOutputGainValue", { 183, 81, 70, 15 } },
                          { "audioMuteButton", { 257, 70, 40, 40 } } });

    for (auto* name : { "inputGainSlider", "outputGainSlider" })
    {
        auto& knob = namedIn<juce::Slider> (page, name);
        EXPECT_EQ (knob.getRange(), juce::Range<double> (0.0, 4.0)) << name;
        // With a skew of 0.5 the knob's position is the square root of the value's share of the
        // range. Unity gain is 1/4 of the range, and the root of 0.25 is 0.5, so 0 dB sits at the
        // middle of the travel.
        EXPECT_NEAR (knob.getSkewFactor(), 0.5, 1e-9) << name;
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled()) << name;
        EXPECT_EQ (knob.getDoubleClickReturnValue(), 1.0) << name;
    }

    // The text is 20 * log10 (gain) with two decimals: 0.5 gives -6.02 and 4.0 gives 12.04. Zero
    // has no finite decibel value and is shown as "-oodB".
    const std::pair<float, const char*> readOuts[] = { { 1.0f, "0.00dB" }, { 0.5f, "-6.02dB" }, { 4.0f, "12.04dB" }, { 0.0f, "-oodB" } };

    for (const auto& [value, text] : readOuts)
    {
        cue.setInputGain (value, false);
        cue.setOutputGain (value, true);
        // The labels follow the cue through its change message, which is delivered by the message
        // loop, so reading them without this wait would show the previous row's text.
        rig.settle();
        EXPECT_EQ (namedIn<juce::Label> (page, "labelInputGainValue").getText(), text) << value;
        EXPECT_EQ (namedIn<juce::Label> (page, "labelOutputGainValue").getText(), text) << value;
    }

    // The rounded frame around the knobs, drawn 2 px wide.
    const auto image = ui::paintComponent (page);
    // The counts are lower bounds, not exact lengths, so some pixels along the frame may differ in
    // colour.
    EXPECT_GT (ui::countInRow (image, 54, 20, 300, juce::Colour (0xff2e2e2e)), 250);
    EXPECT_GT (ui::countInColumn (image, 6, 70, 110, juce::Colour (0xff2e2e2e)), 30);
}

TEST (GainCuePage, TypedDecibelsAreStoredWithinTheKnobsRange)
{
    ProcessorPagesRig rig;
    GainChangeCue cue;
    GainCueEditor page (&cue, &rig.data());
    ChangeCount messages (cue);
    auto& readOut = namedIn<juce::Label> (page, "labelInputGainValue");

    // 20 dB is beyond the knob's end: it must not be applied on stage while
    // the page shows +12 dB.
    const std::tuple<const char*, float, const char*> table[] = {
        { "-6", 0.5012f, "-6.00dB" },
        { "-100", 0.0f, "-oodB" },
        { "abc", 1.0f, "0.00dB" },
        { "20", 4.0f, "12.04dB" },
        { "-3dB", 0.7079f, "-3.00dB" },
    };

    // Each row types over the result of the row before it. "-6" becomes 10^(-6/20) = 0.5012,
    // "-100" ends at silence, text without a number counts as 0 dB and so gives 1.0, and a "dB"
    // suffix is accepted. "20" would be a gain of 10 and is held at the knob's end of 4.0, so the
    // label reads back 12.04 dB instead of what was typed.
    for (const auto& [typed, stored, shown] : table)
    {
        // Saved anew for each row, otherwise the unsaved flag left by the first row would satisfy
        // the check for all the later ones.
        rig.saveProject();
        readOut.setText (typed, juce::sendNotificationSync);
        EXPECT_NEAR (cue.getInputGain(), stored, 1e-4) << typed;
        EXPECT_EQ (messages.take(), 1) << typed;
        EXPECT_EQ (readOut.getText(), shown) << typed;
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << typed;
    }

    // 6 dB is a gain of 1.9953. The input gain must still hold the 0.7079 of the last row, which
    // shows that the two labels write to separate values.
    namedIn<juce::Label> (page, "labelOutputGainValue").setText ("6", juce::sendNotificationSync);
    EXPECT_NEAR (cue.getOutputGain(), 1.9953f, 1e-4);
    EXPECT_NEAR (cue.getInputGain(), 0.7079f, 1e-4);
}

TEST (GainCuePage, ATurnedKnobStoresAsItMovesAndAnnouncesWhenLetGo)
{
    KS_REQUIRE_DISPLAY();
    ProcessorPagesRig rig;
    GainChangeCue cue;
    // Starts from unity, half way up the knob, so there is room for the upward drag to raise the
    // gain.
    cue.setInputGain (1.0f, false);
    GainCueEditor page (&cue, &rig.data());
    ui::TestWindow window (page);
    ChangeCount messages (cue);
    rig.saveProject();
    auto& knob = namedIn<juce::Slider> (page, "inputGainSlider");
    const auto centre = ui::screenCentreOf (knob);

    // Starts at -1, so the check for 0 below also fails if the callback never runs.
    int messagesWhileHeld = -1;
    ui::dragWithPointer (centre, centre.translated (0, -40), 8, [&] {
        // Pumped before counting, so that a change message sent during the movement would have
        // arrived and be seen.
        ui::pumpMessages (50);
        messagesWhileHeld = messages.take();
    });
    // Reads the count without taking it, because the message that follows the release may arrive
    // some time after the drag call returns.
    ASSERT_TRUE (ui::pumpUntil ([&] { return messages.count > 0; }));

    EXPECT_EQ (messagesWhileHeld, 0);
    EXPECT_GT (cue.getInputGain(), 1.0f);
    // The slider holds a double and the cue a float, so the knob's value is narrowed before the
    // exact comparison.
    EXPECT_EQ (cue.getInputGain(), (float) knob.getValue());
    EXPECT_EQ (namedIn<juce::Label> (page, "labelInputGainValue").getText(), gainToDecibelText ((float) knob.getValue()));
    EXPECT_TRUE (rig.project().hasUnsavedChanges());

    // A double click returns it to unity, and says so.
    messages.take();
    ui::clickAt (centre.x, centre.y, 1, 2);
    // The gain is tested first, so take() is not called, and cannot use up the message, until the
    // value is back at 1.0.
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue.getInputGain() == 1.0f && messages.take() > 0; }));
}

TEST (GainCuePage, ChoosingAProcessorCapturesItsGainsAndMuteAndARemovedOneKeepsThem)
{
    ProcessorPagesRig rig;
    // All three values are set by the test before the page exists, so finding them in the cue
    // shows that they were read from the plug-in when it was chosen.
    rig.gain->setInputGain (0.5f);
    rig.gain->setOutputGain (2.0f);
    rig.gain->setAudioMute (true);
    GainChangeCue cue;
    GainCueEditor page (&cue, &rig.data());
    auto& combo = namedIn<juce::ComboBox> (page, "comboPlugin");

    // Plug-ins inside chains too, then the chains.
    EXPECT_EQ (rig.comboTexts (combo), juce::StringArray ({ "Gain", "Inner", "---", "Band" }));
    // A new cue has no target, so nothing is selected although the list is filled.
    EXPECT_EQ (combo.getText(), "");
    rig.saveProject();

    rig.choose (combo, rig.gain);
    EXPECT_EQ (cue.getPluginId(), rig.gain->getProcessorId());
    EXPECT_EQ (cue.getInputGain(), 0.5f);
    EXPECT_EQ (cue.getOutputGain(), 2.0f);
    EXPECT_TRUE (cue.getAudioMute());
    EXPECT_EQ (namedIn<juce::Label> (page, "labelInputGainValue").getText(), "-6.02dB");
    EXPECT_EQ (namedIn<juce::Label> (page, "labelOutputGainValue").getText(), "6.02dB");
    EXPECT_TRUE (namedIn<IconButton> (page, "audioMuteButton").getToggleState());
    EXPECT_TRUE (rig.project().hasUnsavedChanges());

    // The mute button inverts the stored mute.
    namedIn<IconButton> (page, "audioMuteButton").triggerClick();
    // triggerClick() posts the click to the message loop, so neither the cue nor the button has
    // changed until messages have run.
    rig.settle();
    EXPECT_FALSE (cue.getAudioMute());
    EXPECT_FALSE (namedIn<IconButton> (page, "audioMuteButton").getToggleState());

    rig.data().removePlugin (rig.gain, false);
    // Sent by hand to make the page read the cue again now that its target is gone.
    cue.sendChangeMessage();
    rig.settle();
    EXPECT_EQ (combo.getSelectedId(), 0);
    EXPECT_EQ (combo.getText(), "");
    EXPECT_EQ (rig.comboTexts (combo), juce::StringArray ({ "Inner", "---", "Band" }));
    // The cue keeps the id of the removed plug-in. Only the combo falls back to no selection, and
    // the stored gains stay as they were captured.
    EXPECT_NE (cue.getPluginId(), 0);
    EXPECT_EQ (cue.getInputGain(), 0.5f);
    EXPECT_EQ (namedIn<juce::Label> (page, "labelOutputGainValue").getText(), "6.02dB");
}

TEST (StateCuePage, ChoosingCapturesTheFourStatesAndEachButtonInvertsItsOwn)
{
    ProcessorPagesRig rig;
    // Three states are set and audio mute is left alone, so the capture must give the mixed
    // pattern off, on, off, on. A page that stored one state under another's name would be
    // noticed.
    rig.inner->setProcessingEnabled (false);
    rig.inner->setBypassed (true);
    rig.inner->setMidiMute (true);
    PluginStateCue cue;
    StateChangeEditor page (&cue, &rig.data());
    expectBounds (page, { { "comboPlugin", { 6, 21, 210, 24 } },
                          { "powerButton", { 19, 53, 42, 42 } },
                          { "bypassButton", { 63, 53, 42, 42 } },
                          { "audioMuteButton", { 107, 53, 42, 42 } },
                          { "midiMuteButton", { 151, 53, 42, 42 } } });

    auto& combo = namedIn<juce::ComboBox> (page, "comboPlugin");
    EXPECT_EQ (rig.comboTexts (combo), juce::StringArray ({ "Gain", "Inner", "---", "Band" }));
    rig.choose (combo, rig.inner);
    EXPECT_EQ (cue.getPluginId(), rig.inner->getProcessorId());
    EXPECT_FALSE (cue.getEnableProcessing());
    EXPECT_TRUE (cue.getBypass());
    EXPECT_FALSE (cue.getAudioMute());
    EXPECT_TRUE (cue.getMidiMute());

    struct Row
    {
        const char* name;
        // A function rather than a stored bool, because the loop below has to read the cue again
        // after each click.
        std::function<bool()> flag;
        juce::Colour onColour;
    };

    const Row rows[] = {
        { "powerButton", [&] { return cue.getEnableProcessing(); }, juce::Colour (0xff99eb3f) },
        { "bypassButton", [&] { return cue.getBypass(); }, juce::Colour (0xffff097a) },
        { "audioMuteButton", [&] { return cue.getAudioMute(); }, juce::Colour (0xffff097a) },
        { "midiMuteButton", [&] { return cue.getMidiMute(); }, juce::Colour (0xffff097a) },
    };

    for (const auto& row : rows)
    {
        auto& button = namedIn<IconButton> (page, row.name);
        const auto before = row.flag();
        EXPECT_EQ (button.getToggleState(), before) << row.name;
        // Each button starts from a saved project, so the unsaved flag checked below comes from
        // its own click.
        rig.saveProject();

        // The click changes the cue; the button follows the cue's message.
        button.triggerClick();
        // The result is not checked here. If the wait runs out, the comparison on the next line
        // fails and names the button.
        ui::pumpUntil ([&] { return row.flag() != before; });
        EXPECT_NE (row.flag(), before) << row.name;
        rig.settle();
        EXPECT_EQ (button.getToggleState(), row.flag()) << row.name;
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << row.name;

        // The colour below is that of the on state. Bypass and MIDI mute start on, so their first
        // click turned them off and a second is needed, while power and audio mute are already on
        // after one.
        if (! button.getToggleState())
        {
            button.triggerClick();
            ui::pumpUntil ([&] { return row.flag(); });
            rig.settle();
        }

        // A triggered click leaves an off-screen button drawn pressed.
        button.setState (juce::Button::buttonNormal);
        const auto image = ui::paintComponent (button);
        // Row 21 is the middle of the 42 px high button, where the symbol is expected to cross in
        // its on colour.
        EXPECT_GT (ui::countInRow (image, 21, 0, 42, row.onColour), 3) << row.name;
    }
}

TEST (RouteCuePage, ListsFreePlugInsAndChainsAndStartsFromTheLiveConnections)
{
    ProcessorPagesRig rig;
    auto* side = rig.addFreePlugin ("Side", testplugins::Kind::sidechain);
    ASSERT_NE (side, nullptr);
    // The id is copied because it is still needed to query the stored patch after the plug-in has
    // been removed.
    const auto node = (std::uint32_t) rig.gain->getProcessorId();

    // Wires hardware input 1 to the plug-in's first channel and input 2 to its second. These are
    // the live connections that the cue should pick up.
    for (int c : { 0, 1 })
        ASSERT_TRUE (rig.router().addConnection (AudioEngine::hardwareInputNodeId, node, c, c, true));

    rig.settle();
    // Taken once the routing has settled, as the reference for the check that no edit on the page
    // reaches the live router.
    const auto liveBefore = rig.router().getConnections();
    AudioRouteCue cue;
    AudioRouteEditor page (&cue, &rig.data());
    expectBounds (page, { { "comboPlugin", { 5, 19, 267, 24 } } });
    EXPECT_EQ (page.getPatchEditor().getPosition(), juce::Point<int> (3, 49));
    EXPECT_EQ (page.getPatchEditor().getWidth(), 274);
    // With no processor chosen there is nothing to route, so the input list stays hidden until the
    // choice below.
    EXPECT_FALSE (page.getPatchEditor().getInputList().isVisible());

    // A plug-in inside a chain is routed with its chain, so it is not offered.
    auto& combo = namedIn<juce::ComboBox> (page, "comboPlugin");
    EXPECT_EQ (rig.comboTexts (combo), juce::StringArray ({ "Gain", "Side", "---", "Band" }));

    rig.saveProject();
    rig.choose (combo, rig.gain);
    // This one reference is used to the end of the test, across several changes of processor, so
    // it relies on the cue refilling the same patch object rather than replacing it.
    auto& patch = cue.getAudioPatch();
    EXPECT_TRUE (patch.isConnected (AudioEngine::hardwareInputNodeId, 0, node, 0));
    EXPECT_TRUE (patch.isConnected (AudioEngine::hardwareInputNodeId, 1, node, 1));
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    // The patch is filled as soon as the processor is chosen, but the rows of the patch editor are
    // read only after messages have run.
    rig.settle();

    auto& inputs = page.getPatchEditor().getInputList();
    ASSERT_TRUE (inputs.isVisible());
    ASSERT_EQ (inputs.getNumRows(), 2);

    // Channels are counted from 0 in the router and from 1 in the row text, hence c + 1.
    for (int c : { 0, 1 })
        EXPECT_EQ (inputs.getRow (c)->getText(),
                   AudioEngine::Router::getChannelNumberText (c + 1) + " - " + rig.router().getHardwareInputChannelName (c));

    // An edit of the stored patch is a change of the project; the live
    // routing never changes.
    rig.saveProject();
    // Channel 0 of the plug-in now has two sources, hardware input 0 and the "Side" plug-in, so
    // its row changes from the input's name to a sum of 2.
    patch.addConnection ((std::uint32_t) side->getProcessorId(), 0, node, 0);
    rig.settle();
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    EXPECT_EQ (inputs.getRow (0)->getText(), AudioEngine::Router::getChannelNumberText (1) + " - Summed from 2 sources");

    // Another processor discards the stored patch, edits included.
    rig.choose (combo, side);
    EXPECT_FALSE (patch.isConnected (AudioEngine::hardwareInputNodeId, 0, node, 0));
    EXPECT_FALSE (patch.isConnected ((std::uint32_t) side->getProcessorId(), 0, node, 0));
    // Choosing the first processor again captures the live routing afresh: channel 0 has its one
    // hardware source back, and the added connection from "Side" does not return.
    rig.choose (combo, rig.gain);
    EXPECT_EQ (patch.getNumSourcesOf (node, 0), 1);
    EXPECT_EQ (rig.router().getConnections(), liveBefore);

    // A removed target: nothing selected, the patch editor empty, the stored
    // patch kept.
    rig.data().removePlugin (rig.gain, false);
    cue.sendChangeMessage();
    rig.settle();
    EXPECT_EQ (combo.getSelectedId(), 0);
    EXPECT_FALSE (inputs.isVisible());
    EXPECT_TRUE (patch.isConnected (AudioEngine::hardwareInputNodeId, 1, node, 1));
}

TEST (GainCuePage, AGoAppliesWhatWasTypedAndClosingTheProjectAsksToSave)
{
    ProcessorPagesRig rig;
    auto& manager = *rig.data().getCueListManager();
    // Processing is started before the cue is fired by go() below.
    manager.startProcessing();
    auto* list = manager.addCueList();
    auto* cue = new GainChangeCue();
    list->insertCue (cue, 0, true);

    {
        // The page lives only in this block. It is gone before the GO, so the gain that reaches
        // the plug-in must come from the cue itself.
        GainCueEditor page (cue, &rig.data());
        rig.choose (namedIn<juce::ComboBox> (page, "comboPlugin"), rig.gain);
        // Saved after the processor is chosen, so the typed gain is the edit still unsaved when
        // the page closes.
        rig.saveProject();
        namedIn<juce::Label> (page, "labelInputGainValue").setText ("-6.00dB", juce::sendNotificationSync);
    }

    list->go();
    // The gain is awaited because the cue need not have acted by the time go() returns. The
    // tolerance allows for -6 dB being 0.50119 rather than exactly 0.5012.
    EXPECT_TRUE (ui::pumpUntil ([&] { return std::abs (rig.gain->getInputGain() - 0.5012f) < 1e-4f; }))
        << rig.gain->getInputGain();

    juce::StringArray asked;
    // Stands in for the dialog, which would otherwise wait for a user. It notes the title and
    // answers cancel, so closeProject() must return false and leave the project open. The lambda
    // refers to a local of this test, and the rig's destructor puts the former function back.
    ProjectDialogs::askYesNoCancel = [&asked] (const juce::String& title, const juce::String&) {
        asked.add (title);
        return ProjectDialogs::Answer::cancel;
    };
    EXPECT_FALSE (rig.project().closeProject());
    EXPECT_EQ (asked, juce::StringArray ("Save Project?"));
    manager.reset();
    rig.settle();
}

namespace
{
// Visible and inside every parent up to the page, so drawn whole.
bool shownWholeIn (juce::Component& c, juce::Component& page)
{
    // The component's area is brought into page coordinates once, then compared with every
    // ancestor's area in the same coordinates.
    const auto area = page.getLocalArea (&c, c.getLocalBounds());

    // Begins with the component itself, so its own visibility counts too. Reaching null means it
    // does not lie inside this page, and that is tested first so that the pointer is not used.
    for (auto* p = &c; p != &page; p = p->getParentComponent())
        if (p == nullptr || ! p->isVisible() || ! page.getLocalArea (p, p->getLocalBounds()).contains (area))
            return false;

    return true;
}
} // namespace

// Every caption of the pages is readable on the editor's dark ground and
// shows whole; the picture is for a reader to look at.
TEST (ProcessorCuePages, EveryCaptionIsReadableAndWholeOnTheDarkGround)
{
    ProcessorPagesRig rig;
    const int typeIds[] = { 19, 20, 21, 24, 25 };
    juce::Array<juce::Image> pictures;
    // Outlives the loop, so each cue is still there while the pages made for it are painted and
    // destroyed.
    std::vector<std::unique_ptr<Cue>> cues;

    for (auto typeId : typeIds)
    {
        cues.emplace_back (CueFactory::createCue (typeId));

        // With a target set, the pages show the captions that depend on a chosen processor. A cue
        // of a type without a target processor is left as it was created.
        if (auto* target = dynamic_cast<PluginCueAction*> (cues.back().get()))
            target->setTargetProcessor (rig.gain);

        for (const auto& made : getCueEditorPages (typeId))
        {
            std::unique_ptr<CueEditorContentBase> page (made.create (cues.back().get(), &rig.data()));
            rig.settle();
            const auto ground = UiColours::panelBackground;
            // The ground is filled in first because the page is painted on its own, without the
            // editor behind it, and the contrast below is measured against this colour.
            const auto picture = ui::paintInto (600, 400, [&] (juce::Graphics& g) {
                g.fillAll (ground);
                page->paintEntireComponent (g, false);
            });
            pictures.add (picture);

            // A std::function, since the lambda has to call itself to walk down the tree of
            // components.
            std::function<void (juce::Component&)> check = [&] (juce::Component& parent) {
                for (auto* child : parent.getChildren())
                {
                    // The label inside a combo box is passed over too, as it belongs to the box
                    // and is not a caption of the page.
                    auto* label = dynamic_cast<juce::Label*> (child);

                    // Left out: what a collapsed tab hides, a band's title
                    // (on the band's own colour) and a disabled label, which
                    // the look dims.
                    if (label != nullptr && shownWholeIn (*label, *page) && label->getText().isNotEmpty() && label->isEnabled()
                        && dynamic_cast<juce::ComboBox*> (&parent) == nullptr
                        && dynamic_cast<IOBandSeperator*> (&parent) == nullptr)
                    {
                        const auto area = page->getLocalArea (label, label->getLocalBounds());
                        // Measured on the painted pixels within the label's area, so it judges
                        // what is drawn and not the colour set on the label.
                        EXPECT_GE (ui::strongestContrast (picture, area, ground), 4.5) << made.tabName << ": " << label->getText();
                        EXPECT_TRUE (ui::labelTextFits (*label)) << made.tabName << ": " << label->getText();
                    }

                    // Goes on below components that were passed over as well, so a label nested
                    // deeper is still judged on its own.
                    check (*child);
                }
            };

            check (*page);
        }
    }

    // Nothing is asserted about the saved picture. It holds six pages side by side, in the order
    // of the type ids, with two for type 24.
    ui::saveImage (ui::sideBySide (pictures, juce::Colours::black), "cue-pages-processor.png");
}
