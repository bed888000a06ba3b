#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// Notices when the running audio device stops under the program (its server
// or driver went away: the device stays in the manager, stopped and closed)
// and opens the same device, with the same setup, once it is there again. A
// device the settings or a project ask for that is not there when asked (an
// interface powered on after the program started) is waited for the same way.
//
// Message thread only. A timer looks at the device manager every
// `checkIntervalMs`, so nothing is asked of the audio thread; while the device
// is gone, `reopen` is tried every `retryIntervalMs`. Listeners hear a change
// message when the device is lost and when it runs again.
//
// With no device running, none lost and none asked for (nothing stored yet,
// and the default device was not there at start), the watch looks for one:
// `openAny` is tried every `retryIntervalMs` until a device runs or the user
// chooses one (a JACK server started after the program is taken so).
class AudioDeviceWatch : public juce::ChangeBroadcaster,
                         private juce::Timer
{
public:
    using Setup = juce::AudioDeviceManager::AudioDeviceSetup;

    // `reopen` opens the lost device of that type and setup again and answers
    // whether it runs now; it must not wait for long.
    AudioDeviceWatch (juce::AudioDeviceManager&, std::function<bool (const juce::String& type, const Setup&)> reopen,
                      std::function<bool()> openAny = nullptr);
    ~AudioDeviceWatch() override;

    static constexpr int checkIntervalMs = 200;
    static constexpr int retryIntervalMs = 1000;

    bool isDeviceLost() const noexcept { return lost; }
    // "system (JACK)": the device that went away, while it is lost.
    juce::String getLostDeviceName() const { return lost ? lostName : juce::String(); }
    // The lost device never ran: it was asked for and was not there.
    bool isDeviceMissing() const noexcept { return lost && missing; }
    // The type and setup of the device waited for, while one is missing.
    const juce::String& getAwaitedType() const noexcept { return lostType; }
    const Setup& getAwaitedSetup() const noexcept { return lostSetup; }

    // The device of that type and setup was asked for and could not be
    // opened: while no device runs it counts as lost and is opened as soon as
    // it is there, unless the user chooses another device meanwhile.
    void waitFor (const juce::String& type, const Setup&);

    // No device runs and none is waited for: the first one that appears is
    // opened. Ends once a device runs, one is waited for, or the user makes
    // a choice of their own (also "none").
    void lookForAnyDevice();
    bool isLookingForDevice() const noexcept { return looking; }

    // Looks at the device now (the timer does this on its own).
    void check();

private:
    void timerCallback() override { check(); }
    void setLost (bool);
    void setLooking (bool);
    void lookForAny();

    juce::AudioDeviceManager& manager;
    std::function<bool (const juce::String&, const Setup&)> reopen;
    std::function<bool()> openAny;

    // The device seen running last; a device the manager replaced is new.
    juce::AudioIODevice* runningDevice = nullptr;
    bool lost = false, missing = false, looking = false;
    juce::String lostType, lostName;
    Setup lostSetup;
    // What the manager held when the device was lost: a change of it is the
    // user's choice of another device.
    juce::String typeWhenLost;
    Setup setupWhenLost;
    double nextRetry = 0.0; // milliseconds on the high-resolution counter
};
