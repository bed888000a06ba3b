#include "engine/AudioDeviceWatch.h"
#include "storage/AppSettings.h"

namespace
{
    bool isDeviceRunning (juce::AudioIODevice* device)
    {
        return device != nullptr && device->isOpen() && device->isPlaying();
    }
}

AudioDeviceWatch::AudioDeviceWatch (juce::AudioDeviceManager& m, std::function<bool (const juce::String&, const Setup&)> r,
                                    std::function<bool()> any)
    : manager (m), reopen (std::move (r)), openAny (std::move (any))
{
    startTimer (checkIntervalMs);
}

AudioDeviceWatch::~AudioDeviceWatch()
{
    stopTimer();
}

void AudioDeviceWatch::check()
{
    auto* device = manager.getCurrentAudioDevice();

    if (isDeviceRunning (device))
    {
        runningDevice = device;
        setLooking (false);
        setLost (false);
        return;
    }

    if (looking)
    {
        lookForAny();
        return;
    }

    if (! lost)
    {
        // Only the device that ran stopping on its own is lost: one the
        // program closed or replaced is gone from the manager, and one that
        // never ran (opened without channels) was never there to lose.
        if (device == nullptr || device != runningDevice)
        {
            runningDevice = nullptr;
            return;
        }

        lostType = typeWhenLost = device->getTypeName();
        lostName = device->getName() + " (" + lostType + ")";
        lostSetup = setupWhenLost = manager.getAudioDeviceSetup();
        missing = false;
        nextRetry = juce::Time::getMillisecondCounterHiRes() + retryIntervalMs;
        writeToDebugLog ("Audio device lost: " + lostName);
        setLost (true);
        return;
    }

    // The user chose another device, type or setup meanwhile: that one is
    // the device now, and nothing is lost any more.
    if (manager.getCurrentAudioDeviceType() != typeWhenLost || manager.getAudioDeviceSetup() != setupWhenLost)
    {
        runningDevice = nullptr;
        setLost (false);
        return;
    }

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now < nextRetry || reopen == nullptr)
        return;

    nextRetry = now + retryIntervalMs;

    if (reopen (lostType, lostSetup))
    {
        writeToDebugLog ("Audio device back: " + lostName);
        runningDevice = manager.getCurrentAudioDevice();
        setLost (false);
    }
}

void AudioDeviceWatch::lookForAny()
{
    // A choice of the user's own (a device, or "none") ends the search: the
    // manager keeps an explicit state only for what was chosen.
    if (manager.createStateXml() != nullptr)
    {
        setLooking (false);
        return;
    }

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now < nextRetry || openAny == nullptr)
        return;

    nextRetry = now + retryIntervalMs;

    if (openAny())
    {
        runningDevice = manager.getCurrentAudioDevice();
        writeToDebugLog ("Audio device found: " + runningDevice->getName() + " (" + runningDevice->getTypeName() + ")");
        setLooking (false);
    }
}

void AudioDeviceWatch::lookForAnyDevice()
{
    if (lost || isDeviceRunning (manager.getCurrentAudioDevice()))
        return;

    writeToDebugLog ("No audio device could be opened; the first one that appears is opened");
    nextRetry = juce::Time::getMillisecondCounterHiRes() + retryIntervalMs;
    setLooking (true);
}

void AudioDeviceWatch::setLooking (bool isLooking)
{
    if (looking == isLooking)
        return;

    looking = isLooking;
    sendChangeMessage();
}

void AudioDeviceWatch::waitFor (const juce::String& type, const Setup& setup)
{
    const auto& name = setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : setup.inputDeviceName;

    if (type.isEmpty() || name.isEmpty() || isDeviceRunning (manager.getCurrentAudioDevice()))
        return;

    // A device of its own to wait for ends the search for any.
    looking = false;

    const auto wasLost = lost;
    const auto previousName = lostName;
    runningDevice = nullptr;
    lostType = type;
    lostName = name + " (" + type + ")";
    lostSetup = setup;
    typeWhenLost = manager.getCurrentAudioDeviceType();
    setupWhenLost = manager.getAudioDeviceSetup();
    missing = true;
    nextRetry = juce::Time::getMillisecondCounterHiRes() + retryIntervalMs;
    writeToDebugLog ("Audio device not there: " + lostName + "; it is opened as soon as it is");

    // Another device awaited than before is news as well.
    if (wasLost && previousName != lostName)
        sendChangeMessage();

    setLost (true);
}

void AudioDeviceWatch::setLost (bool isLost)
{
    if (lost == isLost)
        return;

    lost = isLost;
    sendChangeMessage();
}
