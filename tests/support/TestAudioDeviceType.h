#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

class AudioCore;

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// What the devices of one test type do beyond the ordinary. The first three
// are changed by a test on the message thread: refuse to open with this text,
// claim a control panel of the driver's own (which answers whether the driver
// changed the device), and count the opens. The last two run on the device
// thread and are set before its blocks run: what the inputs carry in place of
// the constants, and a look at each block's outputs.
struct TestDeviceBehaviour
{
    juce::String refusal;
    std::function<bool()> showControlPanel; // a control panel while set
    int opens = 0;

    std::function<void (juce::AudioBuffer<float>& inputs)> fillInputs;
    std::function<void (const juce::AudioBuffer<float>& outputs)> watchOutputs;
};

// An audio device of the test suite's own, with fixed channel names and
// counts. Input channel c carries the constant (c + 1) / 8; the last output
// block is kept for inspection. By default it runs exactly the blocks a test
// asks for (runBlocks); in free-running mode it calls back at the real rate.
class TestAudioDevice : public juce::AudioIODevice
{
public:
    TestAudioDevice (const juce::String& name, int numInputs, int numOutputs,
                     std::shared_ptr<TestDeviceBehaviour> behaviour = std::make_shared<TestDeviceBehaviour>());
    ~TestAudioDevice() override;

    static float inputValueFor (int channel) { return (float) (channel + 1) / 8.0f; }

    // Test thread: runs n callbacks on the device thread and waits for them.
    void runBlocks (int n);
    void setFreeRunning (bool);
    int getNumCallbacks() const noexcept { return callbacks.load(); }
    // The callbacks whose output was silent on every channel.
    int getNumSilentBlocks() const noexcept { return silentBlocks.load(); }
    float getLastOutputSample (int channel) const;
    bool lastOutputWasSilent() const;

    static TestAudioDevice* getLastOpened();

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return behaviour->showControlPanel != nullptr; }
    bool showControlPanel() override;

private:
    void threadLoop();
    void runOneBlock();

    const int numInputs, numOutputs;
    const std::shared_ptr<TestDeviceBehaviour> behaviour;
    bool opened = false;
    double sampleRate = 48000.0;
    int bufferSize = 256;
    juce::BigInteger activeInputs, activeOutputs;

    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> inputs, outputs, lastOutputs;
    std::atomic<int> callbacks { 0 }, silentBlocks { 0 };

    mutable std::mutex lock;
    std::condition_variable wake, done;
    int blocksRequested = 0;
    bool freeRunning = false, quit = false;
    std::thread thread;
};

class TestAudioDeviceType : public juce::AudioIODeviceType
{
public:
    TestAudioDeviceType (int numInputs = 4, int numOutputs = 4, juce::StringArray deviceNames = { "Test Device" });

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return names; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? names.indexOf (d->getName()) : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

    TestDeviceBehaviour& getBehaviour() noexcept { return *behaviour; }

private:
    const int numInputs, numOutputs;
    const juce::StringArray names;
    const std::shared_ptr<TestDeviceBehaviour> behaviour = std::make_shared<TestDeviceBehaviour>();
};

// Opens a test device of the given size on the audio core and lets the
// device-change messages through, so that the hardware nodes know their
// channels; null (with a test failure) when it does not open. `behaviour`,
// when given, gets what the device does beyond the ordinary, to be set
// before its blocks run.
TestAudioDevice* openTestDevice (AudioCore&, int numInputs = 2, int numOutputs = 2,
                                 TestDeviceBehaviour** behaviour = nullptr);
