/*
 * Checks a chain settings dialog and the selector embedded in it, both through the record they
 * edit and through painted pixels. The dialog holds a reference to a ChainSettingsValues record,
 * so most tests fill a record, build the dialog on it, work a child control and read the record
 * back. Main layout choices, bus sliders, name, mute and colour reach the record at once, while
 * the selector's values are copied only when OK is pressed in add mode. Controls are found by
 * component name through the helpers below, which also read combo menus without opening them.
 * Tests that show a window need a display, and the modal ones must queue their answer before the
 * blocking call.
 */
#include "ChainStripRig.h"
#include "ui/routing/chains/ChainSettingsComp.h"
#include "ui/routing/chains/MultipleChainsSelector.h"
#include "ui/toolkit/ColourPalettePicker.h"
#include "ui/toolkit/looks/UiColours.h"

// The chain settings dialog and its multiple chains selector on the test
// suite's device (2 in, 2 out), as the chain manager opens them.
namespace
{
using Set = juce::AudioChannelSet;

// Starting record for the tests: one mono bus on each side, so a change to stereo or an added bus
// 1 is visible. Tests alter fields before building the dialog, and the record has to outlive the
// dialog because the dialog writes into it.
ChainSettingsValues addModeRecord()
{
    ChainSettingsValues values;
    values.colour = 0xff3070c0;
    values.inputBuses.add (Set::mono());
    values.outputBuses.add (Set::mono());
    values.name = "Chain";
    return values;
}

// Looks among direct children only, so a selector's controls need the selector as root. Several
// controls share a name; `which` counts past the earlier ones in child order, 0 being the first.
template <typename T>
T& child (juce::Component& root, const juce::String& name, int which = 0)
{
    // The order of the conditions matters: `which--` runs only once type and name both match, so
    // children that don't match use up none of the count. With which = 1 the first match lowers it
    // to 0 and the second is returned.
    for (auto* c : root.getChildren())
        if (auto* found = dynamic_cast<T*> (c); found != nullptr && c->getName() == name && which-- == 0)
            return *found;

    // The function returns a reference and has nothing to return here, so after recording the
    // failure it throws, which ends the test instead of letting it go on with a missing control.
    ADD_FAILURE() << "no child " << name;
    throw std::runtime_error ("no child " + name.toStdString());
}

// Each item of a combo's menu: its text, id and the sub-menu it sits in
// (empty at the top).
struct Entry
{
    juce::String text;
    int id;
    juce::String group;

    // Lets EXPECT_EQ compare whole vectors of entries, so text, id, group and position must all
    // agree.
    bool operator== (const Entry& o) const { return text == o.text && id == o.id && group == o.group; }
};

// Used by GoogleTest to print entries when a comparison fails. An entry "LRS" with id 7 under
// "Surround" prints as Surround/LRS#7, and a top-level one starts with the slash.
std::ostream& operator<< (std::ostream& os, const Entry& e)
{
    return os << e.group << "/" << e.text << "#" << e.id;
}

// Flattens a menu of at most two levels in display order. An item that opens a sub-menu adds no
// entry itself; its text becomes the group of the items inside it.
std::vector<Entry> entriesOf (juce::ComboBox& combo)
{
    std::vector<Entry> entries;

    for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu == nullptr)
            entries.push_back ({ item.text, item.itemID, {} });
        else
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                entries.push_back ({ sub.getItem().text, sub.getItem().itemID, item.text });
    }

    return entries;
}

// Runs the combo's item of that id as choosing it in the open menu does.
void choose (juce::ComboBox& combo, int id)
{
    // The `true` makes the iterator descend into sub-menus, so grouped layouts are reached as well
    // as top-level ones.
    for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu(), true); it.next();)
        if (it.getItem().itemID == id && it.getItem().action != nullptr)
        {
            // A copy, as the menu posts it: the action refills the combo.
            auto action = it.getItem().action;
            // Leaves the loop at once, because the iterator still refers to the menu that the
            // action has just refilled.
            return action();
        }

    ADD_FAILURE() << "no item " << id;
}

// Finds the first item with that exact text at any depth. 0 means not found, which is also the id
// JUCE's ComboBox uses for no selection.
int idOf (juce::ComboBox& combo, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu(), true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().itemID;

    return 0;
}

} // namespace

// Pins the pixel layout of the dialog and its selector, then paints the dialog off its own
// component and samples colours. Moving a control or changing a painted area means updating the
// numbers here too.
TEST (ChainSettingsComp, LaysOutAndPaintsAtTheFixedBounds)
{
    auto values = addModeRecord();
    ChainSettingsComp dialog (values, nullptr, true);
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 400, 430));

    // Names that belong to a single control are looked up as plain Components, since only the
    // bounds matter. Bounds are relative to the dialog.
    const std::pair<const char*, juce::Rectangle<int>> bounds[] = {
        { "labelName", { 0, 3, 150, 20 } },           { "nameEditor", { 3, 24, 197, 24 } },
        { "labelColor", { 205, 3, 150, 20 } },        { "colorArea", { 210, 24, 162, 24 } },
        { "labelCfg", { 2, 59, 150, 20 } },           { "lblMainBus", { 1, 79, 150, 24 } },
        { "comboMainInput", { 4, 119, 141, 24 } },    { "mainBusLink", { 158, 121, 52, 24 } },
        { "comboMainOutput", { 219, 119, 142, 24 } }, { "lblSideChain", { 1, 163, 214, 24 } },
        { "lblAuxOuts", { 218, 162, 150, 24 } },      { "preMuteBtn", { 4, 229, 193, 24 } },
        { "multiChainSelector", { 1, 266, 398, 128 } }, { "okCancelButtons", { 186, 400, 210, 24 } },
    };

    for (const auto& [name, expected] : bounds)
        EXPECT_EQ (child<juce::Component> (dialog, name).getBounds(), expected) << name;

    // These names are shared, so the index picks the control: here the second "lblInputs", then
    // both sliders, the left one for inputs and the right one for outputs.
    EXPECT_EQ (child<juce::Label> (dialog, "lblInputs", 1).getBounds(), juce::Rectangle<int> (215, 101, 167, 18));
    EXPECT_EQ (child<juce::Slider> (dialog, "sideChainSilder", 0).getBounds(), juce::Rectangle<int> (4, 184, 163, 24));
    EXPECT_EQ (child<juce::Slider> (dialog, "sideChainSilder", 1).getBounds(), juce::Rectangle<int> (222, 183, 144, 24));

    auto& selector = dialog.getMultipleChainsSelector();
    // Relative to the selector, whose own origin in the dialog is (1, 266). The pixel checks below
    // add that offset by hand.
    const std::pair<const char*, juce::Rectangle<int>> selectorBounds[] = {
        { "labelNumber", { 0, 0, 199, 24 } },   { "chainCountSlider", { 7, 24, 144, 24 } },
        { "buttonTimeAlign", { 202, 0, 199, 24 } }, { "groupIdSlider", { 208, 24, 144, 24 } },
        { "labelPatch", { 0, 62, 398, 24 } },   { "labelInput", { 0, 99, 199, 25 } },
        { "labelOutput", { 202, 99, 199, 25 } },
    };

    for (const auto& [name, expected] : selectorBounds)
        EXPECT_EQ (child<juce::Component> (selector, name).getBounds(), expected) << name;

    EXPECT_EQ (child<juce::Label> (selector, "labelPatch", 1).getBounds(), juce::Rectangle<int> (0, 83, 199, 15));
    EXPECT_EQ (child<juce::Label> (selector, "labelPatch", 2).getBounds(), juce::Rectangle<int> (202, 83, 199, 15));

    // The painted areas, sampled away from every child.
    const auto image = ui::paintComponent (dialog);
    // Black at alpha 0x29, which is 41 of 255 or about 16 percent, laid over the panel grey. Each
    // channel keeps about 84 percent, so red 88 becomes about 74.
    const auto shade = juce::Colour (0xff585c68).overlaidWith (juce::Colour (0x29000000));
    EXPECT_TRUE (ui::pixelIs (image, 385, 10, UiColours::dialogBackground));
    EXPECT_TRUE (ui::pixelIs (image, 390, 60, juce::Colour (0xff585c68)));
    EXPECT_TRUE (ui::pixelIs (image, 390, 130, shade)) << "the shaded path";
    EXPECT_TRUE (ui::pixelIs (image, 390, 90, juce::Colour (0xff585c68))) << "above the path's right side";
    // Both this point and the next lie inside "colorArea", which spans x 210 to 372. The swatch
    // fills only its left part, so x 250 shows the record's colour and x 330 the background.
    EXPECT_TRUE (ui::pixelIs (image, 250, 36, juce::Colour (values.colour))) << "the swatch";
    EXPECT_TRUE (ui::pixelIs (image, 330, 36, UiColours::dialogBackground)) << "beside the swatch";
    EXPECT_TRUE (ui::pixelIs (image, 1 + 300, 266 + 52, juce::Colour (0xff494949))) << "the selector";
    EXPECT_TRUE (ui::pixelIs (image, 1 + 390, 266 + 70, juce::Colour (0xff404040))) << "the selector's band";

    // Every text is readable where it is drawn, and whole.
    for (auto* c : dialog.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            EXPECT_TRUE (ui::labelTextFits (*label)) << label->getText();

    for (auto* c : selector.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            EXPECT_TRUE (ui::labelTextFits (*label)) << label->getText();

    // 4.5 to 1 is the WCAG AA minimum contrast for normal text. Each region covers the start of a
    // label and is measured against the colour painted behind it, so the background passed in must
    // match the area the label sits on.
    EXPECT_GE (ui::strongestContrast (image, { 0, 3, 100, 20 }, UiColours::dialogBackground), 4.5) << "Chain Name:";
    EXPECT_GE (ui::strongestContrast (image, { 1, 101, 50, 18 }, juce::Colour (0xff585c68).overlaidWith (juce::Colour (0x29000000))), 4.5)
        << "Inputs:";
    EXPECT_GE (ui::strongestContrast (image, { 1, 266 + 83, 80, 15 }, juce::Colour (0xff404040)), 4.5) << "First Input:";

    // Editing a chain hides the selector.
    ChainSettingsComp editing (values, nullptr, false);
    EXPECT_FALSE (editing.getMultipleChainsSelector().isVisible());
    EXPECT_TRUE (dialog.getMultipleChainsSelector().isVisible());
}

// Rebuilds the expected menu from JUCE's own channel sets instead of a fixed list, then compares
// text, id, group and order with both combos.
TEST (ChainSettingsComp, TheCombosListTheFrameworksLayoutsByKind)
{
    std::vector<Entry> expected;
    int id = 1;

    for (int n = 1; n <= 35; ++n)
    {
        for (const auto& set : Set::channelSetsWithNumberOfChannels (n))
        {
            const auto text = set.getDescription();
            // An empty group means top level. Ambisonic and discrete names are tested first, then
            // the words for surround layouts. The match is case-sensitive and on any part of the
            // text, so "RS" is what puts "LRS" under Surround while "LCR" stays at the top.
            juce::String group;

            if (text.contains ("Ambisonics"))
                group = "Ambisonic";
            else if (text.contains ("Discrete"))
                group = "Discreet channels";
            else
                for (auto* word : { "Surround", "Quad", "Hex", "Octa", "Penta", "RS" })
                    if (text.contains (word))
                        group = "Surround";

            // Ids are handed out in enumeration order before the sort below, so they run on across
            // groups and needn't rise steadily down the menu.
            expected.push_back ({ text, id++, group });
        }
    }

    // Top-level items first, in order, then the groups in their order.
    std::stable_sort (expected.begin(), expected.end(), [] (const Entry& a, const Entry& b)
    {
        // Only the group's place in this list is compared. The sort is stable, so items of one
        // group keep their enumeration order; a plain sort could shuffle them.
        const juce::StringArray order { "", "Surround", "Ambisonic", "Discreet channels" };
        return order.indexOf (a.group) < order.indexOf (b.group);
    });

    auto values = addModeRecord();
    values.inputBuses = { Set::stereo() };
    values.outputBuses = { Set::create5point1() };
    ChainSettingsComp dialog (values, nullptr, true);
    auto& input = child<juce::ComboBox> (dialog, "comboMainInput");
    auto& output = child<juce::ComboBox> (dialog, "comboMainOutput");

    EXPECT_EQ (entriesOf (input), expected);
    EXPECT_EQ (entriesOf (output), expected);

    // The grouping as the user meets it.
    const std::pair<const char*, const char*> groups[] = {
        { "Mono", "" }, { "Stereo", "" }, { "LCR", "" }, { "LRS", "Surround" }, { "Quadraphonic", "Surround" },
        { "7.1 Surround", "Surround" }, { "1st Order Ambisonics", "Ambisonic" }, { "Discrete #35", "Discreet channels" },
    };

    // Literal examples, so a mistake shared by the derivation above and the menu would still show
    // up.
    for (const auto& [text, group] : groups)
    {
        const auto entries = entriesOf (input);
        const auto found = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.text == text; });
        // Has to be an ASSERT, as the next line dereferences the iterator.
        ASSERT_NE (found, entries.end()) << text;
        EXPECT_EQ (found->group, juce::String (group)) << text;
    }
    EXPECT_EQ (input.getText(), "Stereo");
    EXPECT_EQ (output.getText(), "5.1 Surround");
    // The same layout has the same id in both combos.
    EXPECT_EQ (input.getSelectedId(), idOf (output, "Stereo"));

    // A layout in no list shows "Mono" with nothing ticked.
    Set odd;
    // Left plus LFE makes a two-channel set that isn't stereo and matches none of the listed
    // layouts.
    odd.addChannel (Set::left);
    odd.addChannel (Set::LFE);
    values.inputBuses = { odd };
    values.outputBuses = {};
    ChainSettingsComp unusual (values, nullptr, false);
    // Id 0 is JUCE's "nothing selected". The "Mono" shown is only the placeholder text, so it
    // doesn't mean the record holds a mono bus. An empty bus list, as on the output side here,
    // also selects nothing.
    EXPECT_EQ (child<juce::ComboBox> (unusual, "comboMainInput").getSelectedId(), 0);
    EXPECT_EQ (child<juce::ComboBox> (unusual, "comboMainInput").getTextWhenNothingSelected(), "Mono");
    EXPECT_EQ (child<juce::ComboBox> (unusual, "comboMainOutput").getSelectedId(), 0);
}

// A main layout choice replaces bus 0, creating it when the side has none, and leaves later buses
// alone. With the link on, an input choice sets the output's bus 0 as well.
TEST (ChainSettingsComp, MainLayoutChoicesFollowTheLink)
{
    struct Case
    {
        const char* what;
        juce::Array<Set> inputs, outputs;
        bool link;
        juce::Array<Set> expectedInputs, expectedOutputs;
    };

    // Sits at bus 1 in the first case to show that the linked choice keeps it and doesn't copy it
    // to the output.
    const Set side = Set::discreteChannels (2);
    const Case cases[] = {
        { "linked", { Set::mono(), side }, { Set::mono() }, true, { Set::stereo(), side }, { Set::stereo() } },
        { "not linked", { Set::mono() }, { Set::mono() }, false, { Set::stereo() }, { Set::mono() } },
        { "no input bus", {}, { Set::mono() }, false, { Set::stereo() }, { Set::mono() } },
        { "no output bus, linked", { Set::mono() }, {}, true, { Set::stereo() }, { Set::stereo() } },
    };

    for (const auto& c : cases)
    {
        auto values = addModeRecord();
        values.inputBuses = c.inputs;
        values.outputBuses = c.outputs;
        ChainSettingsComp dialog (values, nullptr, true);
        auto& input = child<juce::ComboBox> (dialog, "comboMainInput");
        // Set in every case, so the result doesn't depend on the toggle's initial state. The
        // synchronous notification makes sure listeners have run before the choice.
        child<juce::Button> (dialog, "mainBusLink").setToggleState (c.link, juce::sendNotificationSync);

        choose (input, idOf (input, "Stereo"));

        EXPECT_EQ (values.inputBuses, c.expectedInputs) << c.what;
        EXPECT_EQ (values.outputBuses, c.expectedOutputs) << c.what;
        // Choosing refills the combo, so its text is checked to see that the selection survives.
        EXPECT_EQ (input.getText(), "Stereo") << c.what;
    }

    // The output alone, on a layout without an output bus: the choice is kept.
    auto values = addModeRecord();
    values.outputBuses = {};
    ChainSettingsComp dialog (values, nullptr, true);
    auto& output = child<juce::ComboBox> (dialog, "comboMainOutput");
    choose (output, idOf (output, "Quadraphonic"));
    EXPECT_EQ (values.outputBuses, juce::Array<Set> { Set::quadraphonic() });
    // The output choice leaves the input alone; this dialog's link is not touched.
    EXPECT_EQ (values.inputBuses, juce::Array<Set> { Set::mono() });
    EXPECT_EQ (output.getText(), "Quadraphonic");
}

// Each slider sizes bus 1 of its side as a discrete set of that many channels, and 0 removes the
// bus.
TEST (ChainSettingsComp, SideChainAndAuxSlidersSetBusOne)
{
    auto values = addModeRecord();
    ChainSettingsComp dialog (values, nullptr, true);
    auto& sideChain = child<juce::Slider> (dialog, "sideChainSilder", 0);
    auto& aux = child<juce::Slider> (dialog, "sideChainSilder", 1);

    for (auto* slider : { &sideChain, &aux })
    {
        EXPECT_EQ (slider->getMinimum(), 0.0);
        EXPECT_EQ (slider->getMaximum(), 32.0);
    }

    // (slider, value) -> the side's buses afterwards.
    struct Step
    {
        juce::Slider* slider;
        double value;
        juce::Array<Set> inputs, outputs;
    };

    // The steps build on one another, each starting from the record the last one left. After input
    // 2 and output 3, setting input 0 must drop only the input's bus 1. The last step puts back 4
    // channels for the checks after the loop.
    const Step steps[] = {
        { &sideChain, 4, { Set::mono(), Set::discreteChannels (4) }, { Set::mono() } },
        { &sideChain, 2, { Set::mono(), Set::discreteChannels (2) }, { Set::mono() } },
        { &aux, 3, { Set::mono(), Set::discreteChannels (2) }, { Set::mono(), Set::discreteChannels (3) } },
        { &sideChain, 0, { Set::mono() }, { Set::mono(), Set::discreteChannels (3) } },
        { &aux, 0, { Set::mono() }, { Set::mono() } },
        { &sideChain, 4, { Set::mono(), Set::discreteChannels (4) }, { Set::mono() } },
    };

    for (const auto& s : steps)
    {
        s.slider->setValue (s.value, juce::sendNotificationSync);
        EXPECT_EQ (values.inputBuses, s.inputs) << s.value;
        EXPECT_EQ (values.outputBuses, s.outputs) << s.value;
    }

    // A main layout chosen afterwards keeps the side chain.
    choose (child<juce::ComboBox> (dialog, "comboMainInput"), idOf (child<juce::ComboBox> (dialog, "comboMainInput"), "Stereo"));
    // Only bus 0 went from mono to stereo; the four discrete channels set by the last step remain.
    EXPECT_EQ (values.inputBuses, (juce::Array<Set> { Set::stereo(), Set::discreteChannels (4) }));

    // Opening on a record with side buses shows their sizes.
    ChainSettingsComp again (values, nullptr, false);
    EXPECT_EQ (child<juce::Slider> (again, "sideChainSilder", 0).getValue(), 4.0);
    EXPECT_EQ (child<juce::Slider> (again, "sideChainSilder", 1).getValue(), 0.0);
}

// Edits are written while the dialog is open, with no OK involved, so the record is checked after
// each typed character.
TEST (ChainSettingsComp, NameAndMuteGoIntoTheRecordAtOnce)
{
    auto values = addModeRecord();
    values.muteAffectsInput = false;
    ChainSettingsComp dialog (values, nullptr, true);
    auto& editor = child<juce::TextEditor> (dialog, "nameEditor");
    EXPECT_EQ (editor.getText(), "Chain");

    // With everything selected, the first character replaces "Chain", so the record should read
    // "B", then "Ba", and so on.
    editor.selectAll();
    juce::String typed;

    for (auto c : juce::String ("Bass"))
    {
        editor.insertTextAtCaret (juce::String::charToString (c));
        typed << juce::String::charToString (c);
        // JUCE's TextEditor posts its change notification as a message, so the record can't follow
        // until the queue is pumped. triggerClick below is asynchronous too.
        ui::pumpMessages (10);
        EXPECT_EQ (values.name, typed);
    }

    child<juce::Button> (dialog, "preMuteBtn").triggerClick();
    ui::pumpMessages (20);
    EXPECT_TRUE (values.muteAffectsInput);
}

// Works the selector by itself, feeding menu ids straight to applyChannelChoice so no popup has to
// open.
TEST (MultipleChainsSelector, ChoosesTheFirstChannelsFromTheRoutersMenus)
{
    ChainStripRig rig;
    auto& router = *rig.core().getRouter();
    MultipleChainsSelector selector (&rig.data());
    EXPECT_EQ (selector.getWidth(), 600);
    EXPECT_EQ (selector.getHeight(), 400);
    // Channel -1 with node 0 is the unpatched state. Channel 0 is a real channel and can't stand
    // for "none".
    EXPECT_EQ (selector.getFirstInputChannel(), -1);
    EXPECT_EQ (selector.getFirstInputNode(), 0);

    for (bool isInput : { true, false })
    {
        const auto hardwareId = isInput ? AudioEngine::hardwareInputNodeId : AudioEngine::hardwareOutputNodeId;
        const auto menu = selector.createChannelMenu (isInput);
        juce::StringArray texts;
        juce::Array<int> ids;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            texts.add (it.getItem().text);
            ids.add (it.getItem().itemID);
        }

        // Position of the hardware node in the router's list, which the menu ids are built from;
        // it is not the node id.
        int index = -1;

        for (int i = 0; i < router.getNumNodes(); ++i)
            if (router.getNode (i)->nodeId == hardwareId)
                index = i;

        const auto name = [&] (int c) { return isInput ? router.getHardwareInputChannelName (c) : router.getHardwareOutputChannelName (c); };
        EXPECT_EQ (texts, juce::StringArray (juce::String ("Not Connected"), juce::String (isInput ? "Hardware Inputs" : "Hardware Outputs"), name (0), name (1)));
        // A channel's id packs the node index plus one above bit 16 and the channel below it:
        // index 2, channel 1 gives (3 << 16) | 1 = 196609. The plus one keeps index 0, channel 0
        // away from 0, which is the header's id and what a dismissed menu returns. -1 is "Not
        // Connected".
        EXPECT_EQ (ids, juce::Array<int> ({ -1, 0, ((index + 1) << 16) | 0, ((index + 1) << 16) | 1 }));

        auto& label = child<juce::Label> (selector, isInput ? "labelInput" : "labelOutput");
        auto node = [&] { return isInput ? selector.getFirstInputNode() : selector.getFirstOutputNode(); };
        auto channel = [&] { return isInput ? selector.getFirstInputChannel() : selector.getFirstOutputChannel(); };

        // Choose channel 2, dismiss, then "Not Connected".
        selector.applyChannelChoice (isInput, ids[3]);
        EXPECT_EQ (node(), (int) hardwareId);
        EXPECT_EQ (channel(), 1);
        EXPECT_EQ (label.getText(), name (1));

        selector.applyChannelChoice (isInput, 0);
        EXPECT_EQ (channel(), 1) << "dismissing keeps the choice";

        selector.applyChannelChoice (isInput, -1);
        EXPECT_EQ (node(), 0);
        EXPECT_EQ (channel(), -1) << "no patch, never channel 0";
        EXPECT_EQ (label.getText(), "Not Selected");
    }

    // The sliders keep to their ranges.
    auto& count = child<juce::Slider> (selector, "chainCountSlider");
    auto& group = child<juce::Slider> (selector, "groupIdSlider");
    // Values outside the range are clamped: count to 1..999, group to 0..100. The in-range value
    // comes last for each slider because the getters are read after the loop.
    const std::tuple<juce::Slider*, double, int> limits[] = {
        { &count, 0, 1 }, { &count, 1000, 999 }, { &count, 12, 12 }, { &group, -3, 0 }, { &group, 101, 100 }, { &group, 7, 7 },
    };

    for (const auto& [slider, value, expected] : limits)
    {
        slider->setValue (value);
        EXPECT_EQ ((int) slider->getValue(), expected) << slider->getName().toStdString() << " " << value;
    }

    EXPECT_EQ (selector.getChainCount(), 12);
    EXPECT_EQ (selector.getGroupId(), 7);

    // Without a data module there is nothing to choose from.
    MultipleChainsSelector bare (nullptr);
    // A well-formed id for node index 1, channel 0, yet without a data module it must leave the
    // choice unset.
    bare.applyChannelChoice (true, ((1 + 1) << 16) | 0);
    EXPECT_EQ (bare.getFirstInputChannel(), -1);
    EXPECT_EQ (bare.createChannelMenu (true).getNumItems(), 0);
}

//==============================================================================
// The real modal window, answered from inside its loop.
TEST (ChainSettingsComp, OkCopiesTheSelectorInAddModeAndKeepsTheDelayWhenEditing)
{
    KS_REQUIRE_DISPLAY();
    ChainStripRig rig;

    auto values = addModeRecord();
    // Queued first, because showModal runs its own loop and returns only once the window is
    // answered.
    ui::whenModal ([] (juce::Component& modal)
    {
        auto& selector = *ui::findChild<MultipleChainsSelector> (modal);
        const auto menu = selector.createChannelMenu (true);
        juce::PopupMenu::MenuItemIterator it (menu);

        // Three calls to next() leave the iterator on the third item, the first hardware input,
        // which is why firstInputChannel is expected to be 0.
        for (int i = 0; i < 3 && it.next(); ++i) {} // past "Not Connected" and the header

        selector.applyChannelChoice (true, it.getItem().itemID);
        child<juce::Slider> (selector, "chainCountSlider").setValue (3);
        child<juce::Slider> (selector, "groupIdSlider").setValue (5);
        // No notification is sent, so the toggle's state has to be read when OK is pressed for
        // delayMode to become automatic.
        child<juce::Button> (selector, "buttonTimeAlign").setToggleState (true, juce::dontSendNotification);
        ui::pressButton (modal, "OK");
    });

    EXPECT_EQ (ChainSettingsComp::showModal (values, &rig.data(), true), 1);
    EXPECT_EQ (values.inputNodeId, (int) AudioEngine::hardwareInputNodeId);
    EXPECT_EQ (values.firstInputChannel, 0);
    EXPECT_EQ (values.numberOfChains, 3);
    EXPECT_EQ (values.adcGroup, 5);
    EXPECT_EQ (values.delayMode, ProcessorChain::delayAutomatic);
    // The output was never chosen, so the unpatched pair, -1 and 0, is what gets copied.
    EXPECT_EQ (values.firstOutputChannel, -1);
    EXPECT_EQ (values.outputNodeId, 0);

    // Editing: the selector's values are not asked for.
    ChainSettingsValues edited;
    edited.name = "Keys";
    edited.inputBuses = { Set::stereo() };
    edited.outputBuses = { Set::stereo() };
    // Manual delay, group 4 and 12.5 ms differ from what the selector would supply, so an unwanted
    // copy on OK would show.
    edited.delayMode = ProcessorChain::delayManual;
    edited.adcGroup = 4;
    edited.manualDelayMs = 12.5f;

    ui::whenModal ([] (juce::Component& modal)
    {
        auto& selector = *ui::findChild<MultipleChainsSelector> (modal);
        EXPECT_FALSE (selector.isVisible());
        // Changes the hidden selector on purpose: neither the 3 nor the time-align toggle may
        // reach the record.
        child<juce::Slider> (selector, "chainCountSlider").setValue (3);
        child<juce::Button> (selector, "buttonTimeAlign").setToggleState (true, juce::dontSendNotification);
        ui::pressButton (modal, "OK");
    });

    EXPECT_EQ (ChainSettingsComp::showModal (edited, nullptr, false), 1);
    EXPECT_EQ (edited.delayMode, ProcessorChain::delayManual);
    EXPECT_EQ (edited.adcGroup, 4);
    EXPECT_FLOAT_EQ (edited.manualDelayMs, 12.5f);
    EXPECT_EQ (edited.numberOfChains, 1);

    // Escape answers Cancel.
    ui::whenModal ([] (juce::Component& modal) { ui::pressKey (modal, juce::KeyPress (juce::KeyPress::escapeKey)); });
    // The result is 1 for OK and 0 for Cancel.
    EXPECT_EQ (ChainSettingsComp::showModal (edited, nullptr, false), 0);
}

// Picks two colours in a row from one call-out, checking that each reaches the record and that the
// picker survives the click.
TEST (ChainSettingsComp, TheColourAreaOpensAPickerThatStaysOpen)
{
    KS_REQUIRE_DISPLAY();
    auto values = addModeRecord();
    ChainSettingsComp dialog (values, nullptr, true);
    ui::TestWindow shown (dialog);

    auto& area = child<juce::Component> (dialog, "colorArea");
    const auto centre = ui::screenCentreOf (area);
    ui::clickAt (centre.x, centre.y);

    ColourPalettePicker* picker = nullptr;
    // The call-out is searched for among the desktop's top-level components, since it isn't a
    // child of the dialog, and messages are pumped until it appears. The ASSERT guards the uses of
    // `picker` that follow.
    ASSERT_TRUE (ui::pumpUntil ([&]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                picker = ui::findChild<ColourPalettePicker> (*box);

        return picker != nullptr;
    }));

    EXPECT_EQ (picker->getNumButtons(), 16);
    EXPECT_EQ (picker->getWidth(), 300);
    EXPECT_EQ (picker->getHeight(), 300);

    // Becomes null if the picker is deleted, so the loop can detect a closed call-out without
    // touching a dangling pointer.
    juce::Component::SafePointer<ColourPalettePicker> alive (picker);

    // The second pick only works if the first click left the call-out open.
    for (int index : { 5, 11 })
    {
        const auto expected = picker->getButton (index)->getColour();
        const auto p = ui::screenCentreOf (*picker->getButton (index));
        ui::clickAt (p.x, p.y);
        ASSERT_TRUE (ui::pumpUntil ([&] { return juce::Colour (values.colour) == expected; })) << index;
        ASSERT_NE (alive, nullptr) << "the call-out stays open";
    }

    ui::pumpMessages (100);
    // The same point inside the swatch as in the layout test, now expected to show the last picked
    // colour.
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (dialog), 250, 36, juce::Colour (values.colour)));
    juce::PopupMenu::dismissAllActiveMenus();
}
