#pragma once

#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"
#include "support/JackServer.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

#include <optional>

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

    explicit OptionsRig (Device kind)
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
            auto type = std::make_unique<TestAudioDeviceType> (2, 2);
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
};

#define KS_REQUIRE_DEVICE(rig) \
    if (! (rig).ready())        \
    GTEST_SKIP() << "no audio device: " << (rig).whyNotReady()
