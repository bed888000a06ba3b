/*
 * The tests go from an empty frame, measured at several sizes, to the window with its pages, built
 * on an engine that runs the test audio device, and end with that window run as a modal dialog.
 * The modal test queues a callback before it enters the dialog's loop; the callback picks a sample
 * rate and closes the dialog from inside. Once the loop has returned, the test compares the
 * engine's rate, destroys the window and only then reads the rate back from the settings file.
 */
#include "OptionsRig.h"
#include "app/main/ApplicationLooks.h"
#include "app/commands/DialogLauncher.h"
#include "ui/options/AudioChannelOptionsComp.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/DefaultPatchOptions.h"
#include "ui/options/MidiOptionsComponent.h"
#include "ui/options/AudioMidiOptionsWindow.h"
#include "ui/options/OptionsDialog.h"
#include "ui/options/PerformanceMonitor.h"

// The option windows' frame and the Audio & MIDI options window: layout,
// pages, and how its modal dialog closes.
namespace
{
const juce::Colour frameColour { 0xff2d2a2a };
const juce::Colour pageColour { 0xff3b3b3b };

// The device setup "AudioMidiSettings.xml" holds on disk.
juce::String savedDeviceAttribute (const juce::String& attribute)
{
    // Walks down one nested element at a time; a file that can't be parsed or a missing level ends
    // at the fallback below. The attribute is taken from the first child of the device state, and
    // one that is absent there gives an empty string.
    if (auto xml = OptionsRig::readFile ("AudioMidiSettings.xml"))
        if (auto* setup = xml->getChildByName ("VALUE"))
            if (auto* state = setup->getChildByName ("AudioMidiSettings"))
                if (auto* device = state->getChildByName ("AudioDeviceState"))
                    if (auto* first = device->getFirstChildElement())
                        return first->getStringAttribute (attribute);

    // Reads as 0 when turned into a number, so a missing setup can't match an expected sample
    // rate.
    return "(none)";
}
} // namespace

// An empty frame selects no tab; at any size "OK" keeps 7 px from the right
// edge and 9 px from the bottom, in front of whatever the page puts there.
TEST (OptionsDialog, AFrameWithoutPagesSelectsNothingAndKeepsOkInItsCorner)
{
    OptionsDialog frame;
    EXPECT_EQ (frame.getTabs().getCurrentTabIndex(), -1);
    EXPECT_EQ (frame.getTabs().getNumTabs(), 0);
    EXPECT_EQ (frame.getTabs().getOrientation(), juce::TabbedButtonBar::TabsAtLeft);
    EXPECT_EQ (frame.getTabs().getTabBarDepth(), 59);
    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (frame.getOkButton().getButtonText(), "OK");
    EXPECT_EQ (frame.getOkButton().getComponentID(), "okButton");

    // Stands in for a page that fills the whole frame. It is a child of the tabs, so it would hide
    // the button if the tabs were in front.
    juce::Component cover;
    frame.getTabs().addAndMakeVisible (cover);

    for (const auto size : { juce::Point<int> (600, 400), juce::Point<int> (860, 700), juce::Point<int> (1200, 333),
                             juce::Point<int> (200, 60) })
    {
        SCOPED_TRACE (size.toString());
        frame.setSize (size.x, size.y);
        cover.setBounds (frame.getLocalBounds());
        EXPECT_EQ (frame.getTabs().getBounds(), frame.getLocalBounds());
        // At 600 x 400 this is x 443, y 367: the right edge lies at 593 and the bottom at 391,
        // which leaves the 7 and 9 px.
        EXPECT_EQ (frame.getOkButton().getBounds(), juce::Rectangle<int> (size.x - 157, size.y - 33, 150, 24));
        // JUCE paints children in index order, so the last one is in front.
        EXPECT_EQ (frame.getIndexOfChildComponent (&frame.getOkButton()), frame.getNumChildComponents() - 1);
    }

    frame.setSize (300, 200);
    const auto image = ui::paintComponent (frame);
    // The point lies right of the 59-px tab bar, where a page would be, so without pages the
    // frame's own colour has to show.
    EXPECT_TRUE (ui::pixelIs (image, 100, 10, frameColour));
}

// The window's five pages, on the page colour beside a 180-px tab bar, the
// device page first.
TEST (AudioMidiOptionsWindow, ShowsTheDevicePageAndThePerformanceOptions)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    ApplicationLooks looks;

    // Declared last, so it is destroyed before the looks and before the rig whose core, MIDI
    // handler and data module it is given.
    AudioMidiOptionsWindow window (&rig.core(), rig.core().getMidiHandler(), rig.data.get());
    auto& tabs = window.getTabs();
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 860, 700));
    EXPECT_EQ (tabs.getTabBarDepth(), 180);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Audio Device Settings", "Audio Inputs & Outputs", "MIDI Devices",
                                                       "Default Audio & Midi Patch", "Performance Options" }));
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_NE (dynamic_cast<AudioHardwareOptionsComp*> (tabs.getTabContentComponent (0)), nullptr);
    EXPECT_NE (dynamic_cast<AudioChannelOptionsComp*> (tabs.getTabContentComponent (1)), nullptr);
    EXPECT_NE (dynamic_cast<MidiOptionsComponent*> (tabs.getTabContentComponent (2)), nullptr);
    EXPECT_NE (dynamic_cast<DefaultPatchOptions*> (tabs.getTabContentComponent (3)), nullptr);
    auto* monitor = dynamic_cast<PerformanceMonitor*> (tabs.getTabContentComponent (4));
    ASSERT_NE (monitor, nullptr);
    // A monitor can also be built with its options hidden, so finding the right type of page isn't
    // enough.
    EXPECT_TRUE (monitor->getOptionsPanel().isVisible());

    for (int tab = 0; tab < tabs.getNumTabs(); ++tab)
        EXPECT_EQ (tabs.getTabBackgroundColour (tab), pageColour);

    // The page area shows the page colour, the tab bar below its tabs the
    // frame's.
    const auto image = ui::paintComponent (window);
    // Both points are 10 px above the bottom: x 500 is right of the 180-px tab bar and left of
    // 703, where a frame 860 px wide places "OK"; x 90 is the middle of the bar.
    EXPECT_TRUE (ui::pixelIs (image, 500, 690, pageColour));
    EXPECT_TRUE (ui::pixelIs (image, 90, 690, frameColour));
}

// "OK", the dialog's close button and Escape each close the modal dialog,
// keep what was changed on the pages, and write the device setup in use to
// "AudioMidiSettings.xml" as the window goes.
TEST (AudioMidiOptionsWindow, EveryWayOfClosingKeepsTheChangesAndSavesTheDevice)
{
    KS_REQUIRE_DISPLAY();
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);

    juce::Component main;
    main.setSize (400, 300);
    ui::TestWindow mainWindow (main);

    enum class Way
    {
        ok,
        closeButton,
        escape
    };

    const struct
    {
        Way way;
        const char* name;
        // Neighbouring rounds use different rates, so a value left in the engine or the file by
        // the round before can't pass for the new one.
        int rate;
    } ways[] = { { Way::ok, "OK", 44100 }, { Way::closeButton, "close button", 48000 }, { Way::escape, "Escape", 44100 } };

    for (const auto& [way, name, rate] : ways)
    {
        SCOPED_TRACE (name);
        auto window = std::make_unique<AudioMidiOptionsWindow> (&rig.core(), rig.core().getMidiHandler(), rig.data.get());
        bool blocked = false;

        // Queued first because the launcher call below returns only when the dialog has closed.
        // The init-captures copy the structured bindings into plain variables, since C++17 lambdas
        // can't capture the bindings themselves.
        ui::whenModal ([&, way = way, rate = rate] (juce::Component& modal)
        {
            // Only true while the dialog is up, so it is noted here and checked after the loop.
            blocked = main.isCurrentlyBlockedByAnotherModalComponent();
            auto* page = ui::findChild<AudioHardwareOptionsComp> (modal);

            if (page == nullptr || page->getSettingsPanel() == nullptr || page->getSettingsPanel()->getSampleRateBox() == nullptr)
            {
                ADD_FAILURE() << "no sample-rate box";
                // Every early exit ends the modal state itself, or the launcher call would keep
                // waiting.
                modal.exitModalState (0);
                return;
            }

            // The box's item ids are the rates in Hz. The synchronous notification lets the panel
            // react before the dialog is asked to close.
            page->getSettingsPanel()->getSampleRateBox()->setSelectedId (rate, juce::sendNotificationSync);
            ui::pumpMessages (100); // the window settles before it is clicked

            switch (way)
            {
                case Way::ok:
                {
                    const auto spot = ui::screenCentreOf (*ui::findButton (modal, "OK"));
                    ui::clickAt (spot.x, spot.y);
                    break;
                }
                case Way::closeButton:
                {
                    auto* dialog = dynamic_cast<juce::DocumentWindow*> (&modal);
                    auto* close = dialog != nullptr ? dialog->getCloseButton() : nullptr;

                    if (close == nullptr)
                    {
                        ADD_FAILURE() << "the dialog has no close button";
                        modal.exitModalState (0);
                        return;
                    }

                    const auto spot = ui::screenCentreOf (*close);
                    ui::clickAt (spot.x, spot.y);
                    break;
                }
                case Way::escape: ui::typeKeysUntilClosed (modal, { "Escape" }); break;
            }

            // A dialog the user's action did not reach is ended here, so the
            // test fails instead of waiting for ever.
            juce::Component::SafePointer<juce::Component> dialog (&modal);

            // Closing may delete the dialog while messages are pumped; the safe pointer then turns
            // null, which counts as closed. The branch below is entered only with the dialog still
            // there, so it can use the reference.
            if (! ui::pumpUntil ([&] { return dialog == nullptr || ! dialog->isCurrentlyModal(); }, 10000))
            {
                ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("options-dialog-not-closed.png"));
                ADD_FAILURE() << "the dialog did not close; it stands at " << modal.getScreenBounds().toString();
                modal.exitModalState (0);
            }
        });

        DialogLauncher::runUntilClosed ({ "Audio & Midi Options", &main }, *window);
        EXPECT_TRUE (blocked);
        // The window belongs to this test, not to the dialog, and must have left it before being
        // destroyed below.
        EXPECT_EQ (window->getParentComponent(), nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (rig.core().getCurrentAudioDevice()->getCurrentSampleRate(), (double) rate);

        // The file is checked after this, as an earlier read in the second round could still find
        // the first round's 44100.
        window.reset();
        EXPECT_EQ (savedDeviceAttribute ("audioDeviceRate").getDoubleValue(), (double) rate);
        EXPECT_EQ (savedDeviceAttribute ("deviceType"), "Test");
    }
}
