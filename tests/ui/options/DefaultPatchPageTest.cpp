#include "OptionsRig.h"
#include "processors/plugins/PluginContainer.h"
#include "support/TestPlugins.h"
#include "ui/options/DefaultPatchOptions.h"

// The "Default Audio & Midi Patch" page: its texts, the three menus and what
// they store, and the patch a plug-in added afterwards gets.
namespace
{
using Items = std::vector<std::pair<juce::String, int>>;

// Presses a value text as the user does, the menu answered with the item.
void choose (DefaultPatchOptions& page, juce::Label& value, int item)
{
    answerMenu (item);
    page.mouseDown (clickOn (value));
}

juce::String stored (const char* key)
{
    return appSettings->containsKey (key) ? appSettings->getValue (key) : "(none)";
}
} // namespace

// The labels at their places; without keys all three values read "Not
// Connected", while the line under the output says that a new project's audio
// cues play on the first two outputs; a press on a title or the description
// opens no menu.
TEST (DefaultPatchPage, ShowsNotConnectedWithoutKeys)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    DefaultPatchOptions page (rig.data.get());
    page.setSize (680, 700);

    const struct
    {
        const char* id;
        const char* text;
        int y;
        int height;
    } labels[] = {
        { "descriptionLabel", "The Audio & Midi Patch that will be applied to new plugins added to a project", 5, 25 },
        { "labelAudioInputPatch", "Default First Audio Input", 40, 24 },
        { "selectedAudioInputLabel", "Not Connected", 64, 24 },
        { "labelAudioOutputPatch", "Default First Audio Output", 93, 24 },
        { "selectedAudioOutputLabel", "Not Connected", 117, 24 },
        { "audioCueNoteLabel", "A new project's audio cues play on the first two outputs until one is chosen", 141, 24 },
        { "labelDefaultMidiInput", "Default MIDI Input", 177, 24 },
        { "selectedMidiInputLabel", "Not Connected", 201, 24 },
    };

    for (const auto& l : labels)
    {
        auto* label = dynamic_cast<juce::Label*> (page.findChildWithID (l.id));
        ASSERT_NE (label, nullptr) << l.id;
        EXPECT_EQ (label->getText(), l.text);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (5, l.y, 680, l.height)) << l.id;
        EXPECT_EQ (label->getFont().getHeight(), juce::String (l.id).startsWith ("label") ? 16.0f : 15.0f) << l.id;

        if (! juce::String (l.id).startsWith ("selected"))
            page.mouseDown (clickOn (*label)); // returns: no menu waits

        EXPECT_TRUE (ui::labelTextFits (*label)) << l.id;
    }

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (stored ("defaultInputPatchCh"), "(none)");
}

// The input menu lists the hardware inputs; the third stores 2, "Not
// Connected" -1, a dismissed menu nothing. A stored channel beyond the
// active ones reads "Unknown"; a MIDI device that went, "Device Not Found".
TEST (DefaultPatchPage, MenusStoreTheChannelOrDevice)
{
    OptionsRig rig (OptionsRig::Device::test, 4, 4);
    KS_REQUIRE_DEVICE (rig);
    rig.core().activateAllInputs();
    rig.core().activateAllOutputs();
    ui::pumpMessages (100);
    ASSERT_EQ (rig.core().getNumActiveInputChannels (true), 4);
    auto& ports = rig.useTestMidiPorts();
    ports.addInput ("Keys");
    rig.midi().createInputDevice (0, 10, {}, true);
    rig.midi().createInputDevice (MidiDeviceProcessor::noPort, 11, "Off", false);
    DefaultPatchOptions page (rig.data.get());
    // A menu of a program with no window in front closes at once, as if
    // dismissed: the page is shown as the user sees it.
    ui::TestWindow shown (page);
    auto& router = *rig.core().getRouter();

    const auto input = itemsOf (page.createInputMenu());
    ASSERT_EQ (input.size(), 5u);
    EXPECT_EQ (input[0], std::make_pair (juce::String ("Not Connected"), -1));
    EXPECT_EQ (input[3].first, router.getHardwareInputChannelName (2));

    choose (page, page.getInputValue(), input[3].second);
    EXPECT_EQ (stored ("defaultInputPatchCh"), "2");
    EXPECT_EQ (page.getInputValue().getText(), router.getHardwareInputChannelName (2));
    choose (page, page.getInputValue(), 0);
    EXPECT_EQ (stored ("defaultInputPatchCh"), "2") << "dismissed";
    choose (page, page.getInputValue(), -1);
    EXPECT_EQ (stored ("defaultInputPatchCh"), "-1");
    EXPECT_EQ (page.getInputValue().getText(), "Not Connected");

    const auto output = itemsOf (page.createOutputMenu());
    ASSERT_EQ (output.size(), 5u);
    choose (page, page.getOutputValue(), output[4].second);
    EXPECT_EQ (stored ("defaultOutputPatchCh"), "3");
    EXPECT_EQ (page.getOutputValue().getText(), router.getHardwareOutputChannelName (3));
    EXPECT_EQ (page.getAudioCueNote().getText(), "A new project's audio cues play from this output on");
    choose (page, page.getOutputValue(), 0);
    EXPECT_EQ (stored ("defaultOutputPatchCh"), "3");
    choose (page, page.getOutputValue(), -1);
    EXPECT_EQ (page.getAudioCueNote().getText(), "A new project's audio cues are not connected either");

    EXPECT_EQ (itemsOf (page.createMidiMenu()), (Items { { "Not Connected", -1 }, { "Keys", 10 } }));
    choose (page, page.getMidiValue(), 10);
    EXPECT_EQ (stored ("defaultMidiPatchCh"), "10");
    EXPECT_EQ (page.getMidiValue().getText(), "Keys");

    // Two active inputs and 7 stored; the device removed.
    rig.core().setActiveInputChannels (juce::BigInteger (0b0011));
    appSettings->setValue ("defaultInputPatchCh", 7);
    rig.midi().removeInputDeviceAt (0);
    page.refreshLabels();
    EXPECT_EQ (page.getInputValue().getText(), "Unknown");
    EXPECT_EQ (page.getMidiValue().getText(), "Device Not Found");
    EXPECT_EQ (stored ("defaultInputPatchCh"), "7");
}

// With the second JACK input chosen, a gain plug-in added afterwards takes
// its first channel from it and nothing on its second, as the JACK server
// has no third.
TEST (DefaultPatchPage, APluginAddedAfterwardsGetsTheChosenPatch)
{
    OptionsRig rig (OptionsRig::Device::jack);
    KS_REQUIRE_DEVICE (rig);
    DefaultPatchOptions page (rig.data.get());
    // A menu of a program with no window in front closes at once, as if
    // dismissed: the page is shown as the user sees it.
    ui::TestWindow shown (page);
    const auto input = itemsOf (page.createInputMenu());
    ASSERT_EQ (input.size(), 3u);
    choose (page, page.getInputValue(), input[2].second);
    ASSERT_EQ (stored ("defaultInputPatchCh"), "1");

    std::shared_ptr<PluginContainer> plugin;
    rig.data->addNewPlugin (plugin, testplugins::describe (testplugins::Kind::gain), true, nullptr);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 2);
    auto& router = *rig.core().getRouter();
    const auto id = (std::uint32_t) plugin->getProcessorId();

    const auto first = router.getConnectionsTo (id, 0);
    ASSERT_EQ (first.size(), 1);
    EXPECT_EQ (first[0].sourceNodeId, (std::uint32_t) AudioEngine::hardwareInputNodeId);
    EXPECT_EQ (first[0].sourceChannel, 1);
    EXPECT_TRUE (router.getConnectionsTo (id, 1).isEmpty());

    rig.data->removePlugin (plugin.get(), false);
}

// With the pointer: a press on each value text opens its menu below it, and
// the item chosen there is stored.
TEST (DefaultPatchPage, RealClicksOpenTheThreeMenus)
{
    KS_REQUIRE_DISPLAY();
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    rig.useTestMidiPorts().addInput ("Keys");
    rig.midi().createInputDevice (0, 10, {}, true);
    DefaultPatchOptions page (rig.data.get());
    page.setSize (600, 300);
    ui::TestWindow shown (page);

    const struct
    {
        juce::Label& value;
        int item;
        const char* key;
        const char* expected;
    } presses[] = {
        { page.getInputValue(), itemsOf (page.createInputMenu())[2].second, "defaultInputPatchCh", "1" },
        { page.getOutputValue(), -1, "defaultOutputPatchCh", "-1" },
        { page.getMidiValue(), 10, "defaultMidiPatchCh", "10" },
    };

    for (const auto& p : presses)
    {
        SCOPED_TRACE (p.key);
        juce::Rectangle<int> menuArea;
        ui::whenModal ([&] (juce::Component& menu)
        {
            menuArea = menu.getScreenBounds();
            menu.exitModalState (p.item);
        });
        const auto spot = ui::screenCentreOf (p.value);
        ui::clickAt (spot.x, spot.y);
        ASSERT_TRUE (ui::pumpUntil ([&] { return stored (p.key) == p.expected; }, 10000));
        EXPECT_GE (menuArea.getY(), p.value.getScreenY()) << menuArea.toString();
        ui::pumpMessages (300); // apart from the next press: not a double click
    }

    EXPECT_EQ (page.getMidiValue().getText(), "Keys");
}
