/*
 * Exercises the cue list settings component against a running engine and the real cue list
 * manager, without opening it on the screen. A test checks that the rig is ready, builds the
 * component on one list and then reaches its controls by component name. Edits are read back from
 * the list, the manager or the MIDI device, so a control that merely shows a new value does not
 * pass. Changes that JUCE delivers through the message loop are pumped for, and synchronous ones
 * are read straight away.
 */
#include "CueListRig.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "support/TestMidiPorts.h"
#include "ui/cues/CueListPropertiesWindow.h"

#include <gtest/gtest.h>

// A cue list's settings: their layout, and every edit reaching the list, the
// cue list manager or the MIDI input devices at once.
namespace
{
// The rig's list and a second one, and the suite's MIDI ports as input
// devices: "Keys" (id 10) enabled and "Pads" (id 11) disabled.
struct SettingsRig : CueListRig
{
    SettingsRig()
    {
        // The base constructor has already made the first list. This one lets a test see whether a
        // setting belongs to one list or to all.
        other = manager().addCueList();
        ports->addInput ("Keys");
        ports->addInput ("Pads");
        data->getAudioCore()->useMidiPorts (ports);
        midi().createDevicesForAllPorts();

        // Pads stays disabled so that the device menu has an input to leave out: ids -1 and 10 are
        // expected there, without 11.
        if (auto* pads = midi().getInputDevice (11))
            pads->setEnabled (false);
    }

    MidiHandler& midi() { return *data->getMidiHandler(); }

    // Looks at direct children only, and both name and type must match. A miss records a failure
    // but does not end the test, so the caller still needs a valid reference: it gets a
    // default-constructed T, one static object for each type asked for.
    template <typename T>
    T& child (juce::Component& settings, const juce::String& name)
    {
        for (auto* c : settings.getChildren())
            if (c->getName() == name)
                if (auto* typed = dynamic_cast<T*> (c))
                    return *typed;

        ADD_FAILURE() << "no child " << name;
        static T none;
        return none;
    }

    // Destroyed before the base destructor closes the audio device, since a derived class's
    // members go first.
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    CueList* other = nullptr;
};

// Lists the texts of the menu's top level in order, without entering submenus. The ids are
// appended, so pass an empty array to have them line up with the texts.
juce::StringArray menuTexts (const juce::PopupMenu& menu, juce::Array<int>* ids = nullptr)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);

        if (ids != nullptr)
            ids->add (it.getItem().itemID);
    }

    return texts;
}
} // namespace

// Children are compared by index, so the table also fixes the order in which the component holds
// them.
TEST (CueListPropertiesWindow, LaysOutItsTwelveChildrenOnThreeBands)
{
    SettingsRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    // Set before the component is built: the "7" expected in the number editor must be read from
    // the list, not typed.
    rig.list->setListNumber ("7");
    CueListPropertiesWindow settings (rig.list, rig.data.get());

    EXPECT_EQ (settings.getBounds(), juce::Rectangle<int> (0, 0, 350, 350));
    // Ends the test on a wrong count, because the loop dereferences the child at each of the 12
    // indices.
    ASSERT_EQ (settings.getNumChildComponents(), 12);

    const struct
    {
        const char* name;
        juce::Rectangle<int> bounds;
        const char* text;
    } layout[] = {
        { "nameEditor", { 5, 26, 340, 24 }, "Cue List 1" },
        { "new label", { 0, 2, 350, 24 }, "List Name:" },
        { "midiDeviceLabel", { 0, 118, 350, 24 }, "Midi Input Device:" },
        { "lblDeviceName", { 6, 165, 338, 25 }, "No Device Selected" },
        { "labelDeviceDescription", { 0, 144, 350, 15 }, "Device used by Cue triggers and MIDI Show Control" },
        { "sliderMSCid", { 209, 299, 97, 24 }, "" },
        { "MSCidLabel", { 2, 299, 158, 25 }, "Midi Show Control ID:" },
        { "mscEnableButton", { 0, 268, 348, 24 }, "Enable Midi Show Control" },
        { "mscSettingsLabel", { 0, 234, 350, 24 }, "Midi Show Control: (Global)" },
        { "lblListNumber", { 0, 50, 350, 24 }, "List Number:" },
        { "toggleMidiArm", { 0, 194, 350, 24 }, "Only Use Midi Triggers When Armed" },
        { "numberEditor", { 5, 73, 175, 24 }, "7" },
    };

    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (layout[i].name);
        auto* c = settings.getChildComponent (i);
        EXPECT_EQ (c->getName(), juce::String (layout[i].name));
        EXPECT_EQ (c->getBounds(), layout[i].bounds);

        // Stays empty for a child that is no label, text editor or button. That is the slider,
        // whose table entry is empty too.
        juce::String text;

        if (auto* label = dynamic_cast<juce::Label*> (c))
            text = label->getText();
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (c))
            text = editor->getText();
        else if (auto* button = dynamic_cast<juce::Button*> (c))
            text = button->getButtonText();

        EXPECT_EQ (text, juce::String (layout[i].text));
    }

    auto& slider = rig.child<juce::Slider> (settings, "sliderMSCid");
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 127.0);
    EXPECT_EQ (slider.getInterval(), 1.0);

    // The bands behind the headings; the rest stays transparent.
    const auto image = settings.createComponentSnapshot (settings.getLocalBounds(), false);
    // The leading byte is the alpha, 193 of 255, so the bands are translucent.
    const juce::Colour band (0xc151565b);

    // The rows lie in pairs near the top and bottom of the three bands: 1 and 103, 116 and 142,
    // 233 and 259.
    for (auto y : { 1, 103, 116, 142, 233, 259 })
        EXPECT_TRUE (ui::pixelIs (image, 346, y, band, 3)) << y;

    // These rows fall outside the bands: 105 and 113 between the first two, 145 and 230 between
    // the last two, 262 and 345 below them.
    for (auto y : { 105, 113, 145, 230, 262, 345 })
        EXPECT_EQ (image.getPixelAt (346, y).getAlpha(), 0) << y;
}

// Every edit applies at once: the number as typed, the arm switch inverted
// from the list, and the two MIDI Show Control settings for every list.
TEST (CueListPropertiesWindow, EditsReachTheListAndTheSharedShowControl)
{
    SettingsRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    CueListPropertiesWindow settings (rig.list, rig.data.get());

    // The leading space and the letter must survive, as the list number is text. JUCE posts a text
    // editor's change message, hence the wait.
    rig.child<juce::TextEditor> (settings, "numberEditor").setText (" 12.5a", true);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.list->getListNumber() == " 12.5a"; }));

    // Compared with the starting value, so the test holds whichever way a new list is armed. Each
    // click is posted and must be pumped before the list is read.
    const auto armed = rig.list->getArmedMidi();
    auto& arm = rig.child<juce::ToggleButton> (settings, "toggleMidiArm");
    arm.triggerClick();
    ui::pumpMessages (20);
    EXPECT_NE (rig.list->getArmedMidi(), armed);
    arm.triggerClick();
    ui::pumpMessages (20);
    EXPECT_EQ (rig.list->getArmedMidi(), armed);

    // Synchronous notification runs the handlers inside the call, so the manager can be read
    // without pumping.
    rig.child<juce::Slider> (settings, "sliderMSCid").setValue (42, juce::sendNotificationSync);
    rig.child<juce::ToggleButton> (settings, "mscEnableButton").setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager().getShowControlId(), 42);
    EXPECT_TRUE (rig.manager().isShowControlEnabled());

    // Built on the other list after the edits, so 42 and "enabled" can only come from what the
    // lists share.
    CueListPropertiesWindow otherSettings (rig.other, rig.data.get());
    EXPECT_EQ (rig.child<juce::Slider> (otherSettings, "sliderMSCid").getValue(), 42.0);
    EXPECT_TRUE (rig.child<juce::ToggleButton> (otherSettings, "mscEnableButton").getToggleState());
}

// The device menu offers "Not Connected" and the enabled inputs; a choice
// moves the list's MIDI listener, the same device chosen again keeps one
// registration, and the label names the device or its absence.
TEST (CueListPropertiesWindow, ChoosesTheTriggerDevice)
{
    SettingsRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    CueListPropertiesWindow settings (rig.list, rig.data.get());
    auto& label = rig.child<juce::Label> (settings, "lblDeviceName");
    auto* keys = rig.midi().getInputDevice (10);
    ASSERT_NE (keys, nullptr);

    juce::Array<int> ids;
    EXPECT_EQ (menuTexts (settings.createDeviceMenu(), &ids), juce::StringArray ("Not Connected", keys->getUserLabel()));
    // JUCE reports 0 for a menu dismissed without a choice, so "Not Connected" needs an id of its
    // own, -1.
    EXPECT_EQ (ids, juce::Array<int> ({ -1, 10 }));

    // A dismissed menu: the list had no device and keeps none.
    settings.applyDeviceChoice (0);
    EXPECT_EQ (rig.list->getMidiTriggerDeviceId(), 0);
    EXPECT_EQ (label.getText(), "No Device Selected");

    settings.applyDeviceChoice (10);
    EXPECT_EQ (rig.list->getMidiTriggerDeviceId(), 10);
    EXPECT_TRUE (keys->hasMidiListener (rig.list));
    EXPECT_EQ (label.getText(), keys->getUserLabel());

    // Device 10 is now chosen for the second time, and a single -1 must undo both choices. A
    // registration left over would show in hasMidiListener.
    settings.applyDeviceChoice (10);
    settings.applyDeviceChoice (-1);
    EXPECT_EQ (rig.list->getMidiTriggerDeviceId(), 0);
    EXPECT_FALSE (keys->hasMidiListener (rig.list));
    EXPECT_EQ (label.getText(), "No Device Selected");

    // A device id that no longer exists.
    rig.list->setMidiTriggerDevice (55);
    // The id was set on the list directly and not through the component, so the label is refreshed
    // by hand.
    settings.updateDeviceLabel();
    EXPECT_EQ (label.getText(), "Device Not Found");
    // Moving on from an id without a device must still register the list with the new one.
    settings.applyDeviceChoice (10);
    EXPECT_TRUE (keys->hasMidiListener (rig.list));

    // Without an enabled input only "Not Connected" is offered.
    keys->setEnabled (false);
    // The menu is built afresh on each call, so Keys drops out even though it is still the list's
    // chosen device.
    EXPECT_EQ (menuTexts (settings.createDeviceMenu()), juce::StringArray ("Not Connected"));
}
