#pragma once

#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"
#include "support/JackServer.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestMidiPorts.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

// A data module whose engine runs either on the suite's JACK server (dummy
// backend, 48000 Hz, 256 samples, two in and two out, client "system") or on
// the test device type alone, with fresh settings; warnings that nothing
// waits for are gathered instead of shown.
struct OptionsRig
{
    enum class Device
    {
        jack,
        test
    };

    // The test device type has the given number of channels each way.
    explicit OptionsRig (Device kind, int testInputs = 2, int testOutputs = 2)
    {
        ProjectDialogs::notify = [this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); };

        if (kind == Device::jack)
        {
            jack.emplace();

            if (! jack->isRunning())
                return;

            const auto state = JackServer::makeAudioSettings();
            deviceError = core().restoreDeviceState (state.get());
        }
        else
        {
            auto type = std::make_unique<TestAudioDeviceType> (testInputs, testOutputs);
            testType = type.get();
            core().addAudioDeviceType (std::move (type));
            deviceError = core().initialise (2, 2, nullptr, false, "Test Device");
        }

        ui::pumpMessages (50); // the hardware nodes follow the device
    }

    ~OptionsRig()
    {
        core().closeAudioDevice();
        ui::pumpMessages (30);
        ProjectDialogs::notify = savedNotify;
    }

    // Skips the test when no device opened here (no JACK server could start).
    bool ready() const { return deviceError.isEmpty() && core().getCurrentAudioDevice() != nullptr; }
    juce::String whyNotReady() const { return jack.has_value() ? jack->getProblem() + " " + deviceError : deviceError; }

    AudioCore& core() const { return *data->getAudioCore(); }
    TestDeviceBehaviour& behaviour() const { return testType->getBehaviour(); }

    // The engine's MIDI devices on the suite's in-process ports instead of the
    // platform's: a fresh MIDI handler without devices.
    TestMidiPorts& useTestMidiPorts()
    {
        core().useMidiPorts (midiPorts);
        return *midiPorts;
    }

    MidiHandler& midi() const { return *core().getMidiHandler(); }

    // A file of the settings folder, as it is on disk now.
    static std::unique_ptr<juce::XmlElement> readFile (const juce::String& name)
    {
        return juce::XmlDocument::parse (getSettingsFolderFile (name));
    }

    // The value stored under the key in the settings file on disk, or
    // "(none)" when it holds no such key.
    static juce::String storedSetting (const juce::String& key)
    {
        if (auto xml = readFile ("settings.xml"))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");

        return "(none)";
    }

    decltype (ProjectDialogs::notify) savedNotify = ProjectDialogs::notify;
    juce::StringArray warnings;
    TemporarySettings settings;
    std::optional<JackServer> jack;
    DataModule::Ptr data { new DataModule (false) };
    TestAudioDeviceType* testType = nullptr;
    juce::String deviceError;
    std::shared_ptr<TestMidiPorts> midiPorts = std::make_shared<TestMidiPorts>();
};

// Answers the next modal menu with the item id (0 dismisses it), from inside
// its loop.
inline void answerMenu (int itemId)
{
    ui::whenModal ([itemId] (juce::Component& menu) { menu.exitModalState (itemId); });
}

// A left click at the point of the component, as its listeners receive it.
inline juce::MouseEvent clickOn (juce::Component& target, juce::Point<float> at = { 4.0f, 4.0f })
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &target, &target, now, at, now, 1, false);
}

// The (text, id) pairs of a menu's items, in order, section headers left out.
inline std::vector<std::pair<juce::String, int>> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<std::pair<juce::String, int>> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader && ! it.getItem().isSeparator)
            items.emplace_back (it.getItem().text, it.getItem().itemID);

    return items;
}

#define KS_REQUIRE_DEVICE(rig) \
    if (! (rig).ready())        \
    KS_MISSING_DEPENDENCY() << "no audio device: " << (rig).whyNotReady()
