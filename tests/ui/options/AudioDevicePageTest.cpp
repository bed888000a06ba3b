#include "OptionsRig.h"
#include "storage/AppSettings.h"
#include "ui/options/AudioDeviceSettingsPanel.h"
#include "ui/options/AudioHardwareOptionsComp.h"

#include <regex>

// The "Audio Device Settings" page on the suite's JACK server and on the test
// device type: the device type box, the settings panel of the current type,
// the device's state, and the two switches below.
namespace
{
const juce::Colour activeColour { 0xff99eb3f };
const juce::Colour inactiveColour { 0xfff300ff };

// The page at the width it has in the options window (860 less the 180-px
// tab bar), on screen when a display is there.
struct PageRig
{
    explicit PageRig (OptionsRig& r) : rig (r)
    {
        page.setSize (680, 700);
    }

    AudioDeviceSettingsPanel& panel() const { return *page.getSettingsPanel(); }

    juce::StringArray itemsOf (juce::ComboBox& box) const
    {
        juce::StringArray items;

        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));

        return items;
    }

    // The item with that text chosen as a user chooses it.
    void choose (juce::ComboBox& box, const juce::String& text) const
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
            {
                box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
                ui::pumpMessages (50); // the device manager's change message
                return;
            }

        ADD_FAILURE() << "no item " << text;
    }

    OptionsRig& rig;
    AudioHardwareOptionsComp page { &rig.core(), rig.data.get() };
};

// Where the switches stand below the panel (or below the top without one).
void expectSwitchesBelow (AudioHardwareOptionsComp& page, int bottom)
{
    const auto w = page.getWidth();
    const auto y0 = bottom + 10;
    EXPECT_EQ (page.getKeepRateToggle().getBounds(), juce::Rectangle<int> (w / 10, y0, 250, 24));
    EXPECT_EQ (page.getOfflineButton().getBounds(), juce::Rectangle<int> (w / 10 + 10, y0 + 38, 200, 35));
    EXPECT_EQ (page.getOfflineLabel().getBounds(), juce::Rectangle<int> (w / 10 + 5, y0 + 73, w - 2 * (w / 10), 44));
    EXPECT_TRUE (ui::labelTextFits (page.getOfflineLabel()));
}
} // namespace

// On the JACK server: the type box with both of the framework's Linux types,
// the panel below it with the "system" client in and out, the server's rate
// and buffer, and a status block that reads the running device.
TEST (AudioDevicePage, ShowsTheJackServerItRunsOn)
{
    OptionsRig rig (OptionsRig::Device::jack);
    KS_REQUIRE_DEVICE (rig);
    PageRig p (rig);
    auto& page = p.page;

    auto* typeBox = page.getDeviceTypeBox();
    ASSERT_NE (typeBox, nullptr);
    const auto w = page.getWidth();
    EXPECT_EQ (typeBox->getBounds(), juce::Rectangle<int> (juce::roundToInt (0.35 * w), 15, (int) (0.42 * w), 24));
    EXPECT_EQ (p.itemsOf (*typeBox), juce::StringArray ({ "ALSA", "JACK" }));
    EXPECT_EQ (typeBox->getText(), "JACK");
    ASSERT_NE (page.getDeviceTypeLabel(), nullptr);
    EXPECT_EQ (page.getDeviceTypeLabel()->getText(), "Audio device type:");
    EXPECT_EQ (page.getDeviceTypeLabel()->getRight(), typeBox->getX());
    EXPECT_EQ (page.getDeviceTypeLabel()->getY(), typeBox->getY());

    auto& panel = p.panel();
    EXPECT_EQ (panel.getType().getTypeName(), "JACK");
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (5, 62));
    EXPECT_EQ (panel.getWidth(), w - 10);
    expectSwitchesBelow (page, panel.getBottom());

    for (auto* box : { panel.getOutputDeviceBox(), panel.getInputDeviceBox() })
    {
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getText(), "system");
        EXPECT_EQ (p.itemsOf (*box)[box->getNumItems() - 1], "<< none >>");
        EXPECT_EQ (box->getItemId (box->getNumItems() - 1), -1);
    }

    EXPECT_EQ (panel.getOutputDeviceLabel()->getText(), "Output:");
    EXPECT_EQ (panel.getInputDeviceLabel()->getText(), "Input:");
    ASSERT_NE (panel.getInputLevelMeter(), nullptr);
    EXPECT_EQ (panel.getInputLevelMeter()->getLevel(), 0.0f);
    ASSERT_NE (panel.getTestButton(), nullptr);
    EXPECT_TRUE (panel.getTestButton()->isEnabled());
    EXPECT_EQ (panel.getTestButton()->getRight(), panel.getOutputDeviceBox()->getRight() + 6 + panel.getTestButton()->getWidth());

    // JACK's devices have no control panel of their own.
    EXPECT_EQ (panel.getControlPanelButton(), nullptr);
    EXPECT_EQ (panel.getResetDeviceButton(), nullptr);

    ASSERT_NE (panel.getSampleRateBox(), nullptr);
    ASSERT_NE (panel.getBufferSizeBox(), nullptr);
    EXPECT_EQ (panel.getSampleRateBox()->getText(), "48000 Hz");
    EXPECT_EQ (panel.getBufferSizeBox()->getText(), "256 samples (5.3 ms)");

    EXPECT_EQ (panel.getStatusValue().getText(), "Audio Device is active");
    EXPECT_EQ (panel.getStatusValue().findColour (juce::Label::textColourId), activeColour);
    EXPECT_EQ (panel.getIoValue().getText(), "2 inputs available, 2 activated\n2 outputs available, 2 activated");
    const auto latency = panel.getLatencyValue().getText().toStdString();
    EXPECT_TRUE (std::regex_match (latency, std::regex ("Inputs > Kestrum: \\d+\\.\\d\\d ms\nKestrum > Outputs: \\d+\\.\\d\\d ms")))
        << latency;

    // The status block's texts fit where they stand.
    for (auto* label : { &panel.getStatusValue(), &panel.getIoValue(), &panel.getLatencyValue(), &panel.getStatusCaption() })
        EXPECT_TRUE (ui::labelTextFits (*label)) << label->getText();
}

// "<< none >>" as the output closes the device: the boxes show the no-device
// item, the rate and buffer boxes go, and the status says so; choosing
// "system" again opens it.
TEST (AudioDevicePage, TheNoDeviceItemClosesTheDeviceAndSystemReopensIt)
{
    OptionsRig rig (OptionsRig::Device::jack);
    KS_REQUIRE_DEVICE (rig);
    PageRig p (rig);
    auto& panel = p.panel();

    p.choose (*panel.getOutputDeviceBox(), "<< none >>");
    EXPECT_EQ (rig.core().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel.getStatusValue().getText(), "No Audio Device");
    EXPECT_EQ (panel.getStatusValue().findColour (juce::Label::textColourId), inactiveColour);
    EXPECT_EQ (panel.getIoValue().getText(), "");
    EXPECT_EQ (panel.getLatencyValue().getText(), "");
    EXPECT_EQ (panel.getSampleRateBox(), nullptr);
    EXPECT_EQ (panel.getBufferSizeBox(), nullptr);
    EXPECT_EQ (panel.getOutputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (panel.getInputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (panel.getOutputDeviceBox()->getText(), "<< none >>");
    EXPECT_EQ (panel.getInputDeviceBox()->getText(), "<< none >>");
    EXPECT_FALSE (panel.getTestButton()->isEnabled());
    expectSwitchesBelow (p.page, panel.getBottom());

    p.choose (*panel.getOutputDeviceBox(), "system");
    ASSERT_NE (rig.core().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (rig.core().getCurrentAudioDevice()->getName(), "system");
    EXPECT_TRUE (ui::pumpUntil ([&] { return panel.getStatusValue().getText() == "Audio Device is active"; }));
    ASSERT_NE (panel.getSampleRateBox(), nullptr);
    EXPECT_EQ (panel.getSampleRateBox()->getText(), "48000 Hz");
    EXPECT_EQ (panel.getOutputDeviceBox()->getText(), "system");
}

// The server stops under the open page: the status says the device was lost
// and which. Back, before the watch has had its turn, a page opened then lists
// "system" but selects nothing, and choosing it opens it.
TEST (AudioDevicePage, ALostDeviceIsShownAndChoosingItAgainOpensIt)
{
    OptionsRig rig (OptionsRig::Device::jack);
    KS_REQUIRE_DEVICE (rig);
    PageRig p (rig);
    auto& panel = p.panel();

    rig.jack->stopForAWhile();
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel.getStatusValue().getText() == "Audio device lost"; }, 10000))
        << panel.getStatusValue().getText();
    EXPECT_EQ (panel.getIoValue().getText(), "system (JACK) went away.\nIt is opened again as soon as it returns.");
    EXPECT_TRUE (ui::labelTextFits (panel.getIoValue()));
    EXPECT_EQ (panel.getOutputDeviceBox()->getSelectedId(), 0);

    ASSERT_TRUE (rig.jack->startAgain()) << rig.jack->getProblem();
    PageRig reopened (rig);
    auto& box = *reopened.panel().getOutputDeviceBox();
    EXPECT_EQ (box.getSelectedId(), 0);
    reopened.choose (box, "system");
    auto* device = rig.core().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isPlaying());
    EXPECT_TRUE (ui::pumpUntil ([&] { return reopened.panel().getStatusValue().getText() == "Audio Device is active"; }));
    EXPECT_FALSE (rig.core().isDeviceLost());
}

// Choosing another type replaces the panel by one of that type, and choosing
// JACK again brings back a JACK panel on the running server.
TEST (AudioDevicePage, AnotherTypeRebuildsThePanel)
{
    OptionsRig rig (OptionsRig::Device::jack);
    KS_REQUIRE_DEVICE (rig);
    PageRig p (rig);
    auto& page = p.page;
    const auto* jackPanel = page.getSettingsPanel();

    p.choose (*page.getDeviceTypeBox(), "ALSA");
    ASSERT_NE (page.getSettingsPanel(), nullptr);
    EXPECT_EQ (page.getSettingsPanel()->getType().getTypeName(), "ALSA");
    EXPECT_EQ (rig.core().getCurrentAudioDeviceType(), "ALSA");
    EXPECT_EQ (page.getDeviceTypeBox()->getText(), "ALSA");
    EXPECT_EQ (page.getSettingsPanel()->getPosition(), juce::Point<int> (5, 62));
    expectSwitchesBelow (page, page.getSettingsPanel()->getBottom());

    const auto* alsaPanel = page.getSettingsPanel();
    p.choose (*page.getDeviceTypeBox(), "JACK");
    ASSERT_NE (page.getSettingsPanel(), nullptr);
    EXPECT_NE (page.getSettingsPanel(), alsaPanel);
    EXPECT_NE (page.getSettingsPanel(), jackPanel);
    EXPECT_EQ (page.getSettingsPanel()->getType().getTypeName(), "JACK");
    EXPECT_EQ (page.getDeviceTypeBox()->getText(), "JACK");
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.core().getCurrentAudioDevice() != nullptr; }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return page.getSettingsPanel()->getStatusValue().getText() == "Audio Device is active"; }));
    EXPECT_EQ (page.getSettingsPanel()->getOutputDeviceBox()->getText(), "system");
}

// With the test type alone: no type box, the panel 15 px from the top, one
// "Device:" row for a type without separate inputs and outputs, and the
// rates and buffers the device offers, applied to it.
TEST (AudioDevicePage, OnTheTestDeviceChangesRateAndBufferAndReportsARefusal)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    PageRig p (rig);
    auto& page = p.page;
    auto& panel = p.panel();
    auto* device = rig.core().getCurrentAudioDevice();

    EXPECT_EQ (page.getDeviceTypeBox(), nullptr);
    EXPECT_EQ (page.getDeviceTypeLabel(), nullptr);
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (5, 15));
    expectSwitchesBelow (page, panel.getBottom());

    ASSERT_NE (panel.getOutputDeviceBox(), nullptr);
    EXPECT_EQ (panel.getOutputDeviceLabel()->getText(), "Device:");
    EXPECT_EQ (panel.getInputDeviceBox(), nullptr);
    EXPECT_EQ (panel.getInputLevelMeter(), nullptr);
    EXPECT_EQ (p.itemsOf (*panel.getOutputDeviceBox()), juce::StringArray ({ "Test Device", "<< none >>" }));
    EXPECT_EQ (p.itemsOf (*panel.getSampleRateBox()), juce::StringArray ({ "44100 Hz", "48000 Hz" }));
    EXPECT_EQ (p.itemsOf (*panel.getBufferSizeBox()),
               juce::StringArray ({ "64 samples (1.3 ms)", "128 samples (2.7 ms)", "256 samples (5.3 ms)", "512 samples (10.7 ms)" }));
    EXPECT_EQ (panel.getLatencyValue().getText(), "Inputs > Kestrum: 0.00 ms\nKestrum > Outputs: 0.00 ms");

    // The rate in use is not applied again, so the device stays open as it is.
    const auto opens = rig.behaviour().opens;
    p.choose (*panel.getSampleRateBox(), "48000 Hz");
    EXPECT_EQ (rig.behaviour().opens, opens);

    p.choose (*panel.getSampleRateBox(), "44100 Hz");
    EXPECT_EQ (rig.behaviour().opens, opens + 1);
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (panel.getSampleRateBox()->getText(), "44100 Hz");
    EXPECT_EQ (panel.getBufferSizeBox()->getText(), "256 samples (5.8 ms)");

    p.choose (*panel.getBufferSizeBox(), "128 samples (2.9 ms)");
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (panel.getBufferSizeBox()->getText(), "128 samples (2.9 ms)");
    EXPECT_TRUE (rig.warnings.isEmpty()) << rig.warnings.joinIntoString ("; ");

    // A device that refuses the setup: the user reads its own words, and the
    // page shows what the device manager has left.
    rig.behaviour().refusal = "The interface did not answer";
    p.choose (*panel.getSampleRateBox(), "48000 Hz");
    EXPECT_EQ (rig.warnings, juce::StringArray ({ "Error when trying to open audio device!: The interface did not answer" }));
    EXPECT_EQ (rig.core().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel.getStatusValue().getText(), "No Audio Device");
    EXPECT_EQ (panel.getSampleRateBox(), nullptr);
}

// A device with a control panel of its own gets "Control panel" and "Reset
// device" in one row; the control panel keeps the program's windows from
// input while it shows, and a device it changed is opened again, as the
// reset does.
TEST (AudioDevicePage, ADeviceWithAControlPanelOffersItAndAReset)
{
    KS_REQUIRE_DISPLAY();
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    bool blockedWhileShown = false;
    int showings = 0;
    rig.behaviour().showControlPanel = [&]
    {
        ++showings;
        blockedWhileShown = juce::Component::getNumCurrentlyModalComponents() > 0;
        return true;
    };

    PageRig p (rig);
    ui::TestWindow window (p.page);
    auto& panel = p.panel();
    const auto boxBottom = panel.getBufferSizeBox()->getBottom();

    ASSERT_NE (panel.getControlPanelButton(), nullptr);
    ASSERT_NE (panel.getResetDeviceButton(), nullptr);
    auto& controlPanel = *panel.getControlPanelButton();
    auto& reset = *panel.getResetDeviceButton();
    EXPECT_EQ (controlPanel.getButtonText(), "Control panel");
    EXPECT_EQ (reset.getButtonText(), "Reset device");
    EXPECT_EQ (controlPanel.getX(), juce::roundToInt (0.35 * panel.getWidth()));
    EXPECT_EQ (controlPanel.getY(), boxBottom + 6 + 6);
    EXPECT_EQ (reset.getX(), controlPanel.getRight() + 6);
    EXPECT_EQ (reset.getY(), controlPanel.getY());
    EXPECT_EQ (panel.getStatusCaption().getY(), controlPanel.getBottom() + 6);
    expectSwitchesBelow (p.page, panel.getBottom());

    const auto opens = rig.behaviour().opens;
    const auto spot = ui::screenCentreOf (controlPanel);
    ui::clickAt (spot.x, spot.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return showings == 1 && rig.behaviour().opens > opens; }));
    EXPECT_TRUE (blockedWhileShown);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    ASSERT_NE (rig.core().getCurrentAudioDevice(), nullptr);

    const auto opensBeforeReset = rig.behaviour().opens;
    ASSERT_NE (panel.getResetDeviceButton(), nullptr);
    const auto resetSpot = ui::screenCentreOf (*panel.getResetDeviceButton());
    ui::clickAt (resetSpot.x, resetSpot.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.behaviour().opens > opensBeforeReset; }));
    EXPECT_NE (rig.core().getCurrentAudioDevice(), nullptr);
}

// The offline switch follows the audio core's offline mode both ways; the
// sample-rate switch is in the settings file at once.
TEST (AudioDevicePage, TheSwitchesActAtOnce)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    PageRig p (rig);
    auto& offline = p.page.getOfflineButton();
    auto& keepRate = p.page.getKeepRateToggle();

    EXPECT_EQ (offline.getComponentID(), "OfflineButton");
    EXPECT_EQ (p.page.getOfflineLabel().getComponentID(), "offlineLabel");
    EXPECT_EQ (keepRate.getButtonText(), "Don't change sample rate of device");

    for (const bool expectOffline : { true, false, true })
    {
        SCOPED_TRACE (expectOffline ? "on" : "off");
        offline.triggerClick();
        EXPECT_TRUE (ui::pumpUntil ([&] { return rig.core().isOfflineMode() == expectOffline; }));
        EXPECT_EQ (offline.getButtonText(), expectOffline ? "Project is in offline mode" : "Enable Offline Mode");
        EXPECT_EQ (offline.findColour (juce::TextButton::buttonColourId),
                   juce::Colour (expectOffline ? 0xffff097a : 0xff3c3c3c));
    }

    EXPECT_FALSE (keepRate.getToggleState());
    EXPECT_EQ (OptionsRig::storedSetting ("SlaveSampleRate"), "(none)");
    keepRate.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return keepRate.getToggleState(); }));
    EXPECT_EQ (OptionsRig::storedSetting ("SlaveSampleRate"), "1");
    keepRate.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! keepRate.getToggleState(); }));
    EXPECT_EQ (OptionsRig::storedSetting ("SlaveSampleRate"), "0");

    // A page built later shows what is stored.
    rig.settings.get().setValue ("SlaveSampleRate", true);
    AudioHardwareOptionsComp later (&rig.core(), rig.data.get());
    EXPECT_TRUE (later.getKeepRateToggle().getToggleState());
    EXPECT_EQ (later.getOfflineButton().getButtonText(), "Project is in offline mode");
}
