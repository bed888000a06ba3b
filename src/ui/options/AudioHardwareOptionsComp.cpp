/*
 * Keeps a settings page in step with the audio core. A single update routine reads the core's
 * current device type into the controls and builds a new settings panel when that type differs
 * from the one on show, and both the core's change messages and those of its device watch lead
 * there. The user's choices go the other way: they are written to the core or the application
 * settings first, and the controls are then read back from them. Layout runs again after every
 * full update, because the panel's height decides where the controls below it stand.
 */
#include "ui/options/AudioHardwareOptionsComp.h"
#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"

namespace
{
    const juce::Colour offlineColour { 0xffff097a };
    const juce::Colour onlineColour { 0xff3c3c3c };
    const char* const offlineExplanation =
        "When in offline mode, selection of audio device and devices settings are not saved with the project";
}

AudioHardwareOptionsComp::AudioHardwareOptionsComp (AudioCore* manager, DataModule* data)
    : deviceManager (manager), dataModule (data)
{
    setupDetails.manager = deviceManager;
    setupDetails.lostDeviceName = [core = deviceManager] { return core->getLostDeviceName(); };
    setupDetails.lostDeviceMissing = [core = deviceManager] { return core->getDeviceWatch().isDeviceMissing(); };
    setupDetails.lookingForDevice = [core = deviceManager] { return core->getDeviceWatch().isLookingForDevice(); };

    // Asking creates the types on first use.
    const auto& types = deviceManager->getAvailableDeviceTypes();

    // With a single type there is no box, and the update below falls back to index 0.
    if (types.size() > 1)
    {
        deviceTypeBox = std::make_unique<juce::ComboBox>();

        // The item id is the type's index plus one, since a combo box uses id 0 for no selection.
        // A nameless type is skipped without shifting the rest: with names A, empty and C the ids
        // are 1 and 3, and 3 - 1 still finds C at index 2.
        for (int i = 0; i < types.size(); ++i)
            if (const auto name = types.getUnchecked (i)->getTypeName(); name.isNotEmpty())
                deviceTypeBox->addItem (name, i + 1);

        addAndMakeVisible (*deviceTypeBox);
        deviceTypeBox->addListener (this);

        deviceTypeLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio device type:"));
        deviceTypeLabel->setJustificationType (juce::Justification::centredRight);
        // Attached on the left, the label follows the box by itself, so resized() never places it.
        deviceTypeLabel->attachToComponent (deviceTypeBox.get(), true);
    }

    keepRateToggle = std::make_unique<juce::ToggleButton> (TRANS ("Don't change sample rate of device"));
    keepRateToggle->setClickingTogglesState (true);
    addAndMakeVisible (*keepRateToggle);
    keepRateToggle->addListener (this);

    offlineButton = std::make_unique<juce::TextButton>();
    offlineButton->setComponentID ("OfflineButton");
    offlineButton->setTooltip (TRANS (offlineExplanation));
    addAndMakeVisible (*offlineButton);
    offlineButton->addListener (this);

    offlineLabel = std::make_unique<juce::Label> ("offlineLabel", TRANS (offlineExplanation));
    offlineLabel->setComponentID ("offlineLabel");
    addAndMakeVisible (*offlineLabel);

    deviceManager->addChangeListener (this);
    deviceManager->getDeviceWatch().addChangeListener (this);
    updateAllControls();
}

AudioHardwareOptionsComp::~AudioHardwareOptionsComp()
{
    // Both broadcasters hold a plain pointer to this page, so each registration made in the
    // constructor is undone here.
    deviceManager->getDeviceWatch().removeChangeListener (this);
    deviceManager->removeChangeListener (this);
}

void AudioHardwareOptionsComp::updateAllControls()
{
    writeToDebugLog ("updateAll Audio Panel Controls");

    const auto currentType = deviceManager->getCurrentAudioDeviceType();

    // Must come before the selected id is read below: setting the text also selects the item of
    // that name. Without notification, as comboBoxChanged() would otherwise switch the type again.
    if (deviceTypeBox != nullptr)
        deviceTypeBox->setText (currentType, juce::dontSendNotification);

    // A panel that is gone counts as a change, even when the type's name is the same.
    if (settingsPanel == nullptr || currentType != settingsPanelType)
    {
        settingsPanelType = currentType;
        settingsPanel.reset();

        const auto& types = deviceManager->getAvailableDeviceTypes();
        const auto index = deviceTypeBox != nullptr ? deviceTypeBox->getSelectedId() - 1 : 0;

        // An index outside the list gives null, for example -1 when the box has no item of the
        // current name. The page then has no panel, and the next update tries again.
        if (auto* type = types[index])
        {
            settingsPanel = std::make_unique<AudioDeviceSettingsPanel> (*type, setupDetails);
            addAndMakeVisible (*settingsPanel);
            settingsPanel->updateAllControls();
        }
    }

    updateOfflineControls();
    // Called directly, because a new panel needs its place although the page's own size has not
    // changed.
    resized();
}

void AudioHardwareOptionsComp::updateOfflineControls()
{
    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : deviceManager;
    const auto offline = core->isOfflineMode();
    offlineButton->setButtonText (offline ? TRANS ("Project is in offline mode") : TRANS ("Enable Offline Mode"));
    offlineButton->setColour (juce::TextButton::buttonColourId, offline ? offlineColour : onlineColour);
    keepRateToggle->setToggleState (settings::getBool ("SlaveSampleRate", false), juce::dontSendNotification);
}

void AudioHardwareOptionsComp::comboBoxChanged (juce::ComboBox* box)
{
    if (box != deviceTypeBox.get())
        return;

    writeToDebugLog ("Device Type Box Change");

    // With nothing selected the id is 0 and the index -1, which gives null and leaves the device
    // alone.
    auto* type = deviceManager->getAvailableDeviceTypes()[deviceTypeBox->getSelectedId() - 1];

    if (type == nullptr)
        return;

    writeToDebugLog (type->getTypeName());
    // The panel refers to the type it was built for and listens to the device manager, so it goes
    // before the switch.
    settingsPanel.reset();
    deviceManager->setCurrentAudioDeviceType (type->getTypeName(), true);
    writeToDebugLog ("b");
    // Also when the type stayed the same: the panel has just gone.
    updateAllControls();
    writeToDebugLog ("c");
}

void AudioHardwareOptionsComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    updateAllControls();

    // The panel hears the device manager itself, but not of a device lost or
    // back, which the manager never announces.
    if (source == &deviceManager->getDeviceWatch() && settingsPanel != nullptr)
        settingsPanel->updateAllControls();
}

void AudioHardwareOptionsComp::buttonClicked (juce::Button* button)
{
    if (button == offlineButton.get())
    {
        auto* core = dataModule != nullptr ? dataModule->getAudioCore() : deviceManager;
        // The new state is derived from the core, not from the button, which only displays it.
        core->setOfflineMode (! core->isOfflineMode());
        updateOfflineControls();
    }
    else if (button == keepRateToggle.get())
    {
        // The button flips its own state before it reports the click, so this is already the new
        // value.
        settings::setValue ("SlaveSampleRate", keepRateToggle->getToggleState());

        // Read at the next start, which may follow a crash.
        if (appSettings != nullptr)
            appSettings->saveIfNeeded();
    }
}

void AudioHardwareOptionsComp::resized()
{
    const auto w = getWidth();
    const auto h = itemHeight;
    auto top = 15, reserve = 32;

    if (deviceTypeBox != nullptr)
    {
        // The 35 percent left of the box is the room for its attached label. At a width of 800 the
        // box starts at 280 and is 336 wide.
        deviceTypeBox->setBounds (juce::roundToInt (0.35 * w), 15, (int) (0.42 * w), h);
        top = 62;
        reserve = 0;
    }

    auto bottom = top, extra = reserve;

    if (settingsPanel != nullptr)
    {
        // The panel's height follows from its own layout at this width.
        settingsPanel->setBounds (5, top, w - 10, settingsPanel->getHeight());
        settingsPanel->layOutToFit();
        bottom = settingsPanel->getBottom();
        // Without a type box the controls below keep clear of at least 32 pixels from the top of
        // the panel. A panel 20 high ends at 35, so extra is 15 + 32 - 35 = 12; one 200 high ends
        // at 215 and needs none.
        extra = juce::jmax (0, top + reserve - bottom);
    }

    const auto y0 = bottom + extra + 10;
    const auto tenth = w / 10.0;
    keepRateToggle->setBounds ((int) tenth, y0, 250, 24);
    offlineButton->setBounds ((int) (tenth + 10), y0 + 38, 200, 35);
    // Two lines, so that the whole sentence reads at its size on a narrow page.
    offlineLabel->setBounds ((int) (tenth + 5), y0 + 73, (int) (w - 2 * tenth), 44);
}
