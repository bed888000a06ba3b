/*
 * Simulates audio hardware for tests: a device whose own thread makes the inputs, calls the audio
 * callback and keeps a copy of the last output block. Opening sizes the buffers and starts that
 * thread, starting installs the callback, and blocks then run when a test requests them or
 * continuously in free-running mode. One mutex guards the callback, the request count and the run
 * flags, and the thread holds it for the whole of a block. The device type hands its shared
 * behaviour object to each device it creates, so a test can steer a device through the type. A
 * helper at the end registers such a type with the audio core and returns the device opened last.
 */
#include "TestAudioDeviceType.h"

#include "engine/AudioCore.h"

#include <gtest/gtest.h>

namespace
{
    std::atomic<TestAudioDevice*> lastOpened { nullptr };
}

TestAudioDevice::TestAudioDevice (const juce::String& name, int ins, int outs, std::shared_ptr<TestDeviceBehaviour> b)
    : juce::AudioIODevice (name, "Test"), numInputs (ins), numOutputs (outs), behaviour (std::move (b))
{
}

bool TestAudioDevice::showControlPanel()
{
    return behaviour->showControlPanel != nullptr && behaviour->showControlPanel();
}

TestAudioDevice::~TestAudioDevice()
{
    close();

    // A failed exchange overwrites its expected value, so it gets a local copy. The pointer is
    // cleared only if it still names this device; one opened later stays registered.
    TestAudioDevice* self = this;
    lastOpened.compare_exchange_strong (self, nullptr);
}

TestAudioDevice* TestAudioDevice::getLastOpened() { return lastOpened.load(); }

juce::StringArray TestAudioDevice::getOutputChannelNames()
{
    juce::StringArray names;

    for (int i = 0; i < numOutputs; ++i)
        names.add ("Out " + juce::String (i + 1));

    return names;
}

juce::StringArray TestAudioDevice::getInputChannelNames()
{
    juce::StringArray names;

    for (int i = 0; i < numInputs; ++i)
        names.add ("In " + juce::String (i + 1));

    return names;
}

juce::String TestAudioDevice::open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int size)
{
    // The old thread must have been joined before the buffers it uses are resized below.
    close();
    ++behaviour->opens;

    if (behaviour->refusal.isNotEmpty())
        return behaviour->refusal;
    activeInputs = ins;
    // Drops requested channels the device does not have: with 2 inputs, a request for bits 0 to 3
    // keeps bits 0 and 1.
    activeInputs.setRange (numInputs, 256, false);
    activeOutputs = outs;
    activeOutputs.setRange (numOutputs, 256, false);
    sampleRate = rate > 0 ? rate : 48000.0;
    bufferSize = size > 0 ? size : 256;
    inputs.setSize (activeInputs.countNumberOfSetBits(), bufferSize);
    outputs.setSize (activeOutputs.countNumberOfSetBits(), bufferSize);
    // Gives the copy the same shape as the outputs, which the per-channel copy in runOneBlock
    // relies on.
    lastOutputs.makeCopyOf (outputs);
    opened = true;
    quit = false;
    thread = std::thread ([this] { threadLoop(); });
    lastOpened.store (this);
    return {};
}

void TestAudioDevice::close()
{
    // Runs before the lock is taken, because stop() takes the same non-recursive mutex.
    stop();

    {
        const std::lock_guard<std::mutex> l (lock);
        quit = true;
    }

    wake.notify_all();

    if (thread.joinable())
        thread.join();

    opened = false;
}

void TestAudioDevice::start (juce::AudioIODeviceCallback* cb)
{
    if (cb == nullptr || ! opened)
        return;

    // The callback prepares itself before the thread can see it, so no block reaches it
    // unprepared.
    cb->audioDeviceAboutToStart (this);
    const std::lock_guard<std::mutex> l (lock);
    callback = cb;
}

void TestAudioDevice::stop()
{
    juce::AudioIODeviceCallback* old = nullptr;

    {
        // The thread holds this lock during a block, so once it is acquired here no callback is
        // still running and audioDeviceStopped cannot overlap one.
        const std::lock_guard<std::mutex> l (lock);
        old = callback;
        callback = nullptr;
    }

    if (old != nullptr)
        old->audioDeviceStopped();
}

void TestAudioDevice::runBlocks (int n)
{
    std::unique_lock<std::mutex> l (lock);
    blocksRequested += n;
    wake.notify_all();
    // Waiting releases the lock, which lets the thread run the blocks. Closing the device also
    // ends the wait.
    done.wait (l, [this] { return blocksRequested == 0 || quit; });
}

void TestAudioDevice::setFreeRunning (bool shouldRun)
{
    {
        const std::lock_guard<std::mutex> l (lock);
        freeRunning = shouldRun;
    }

    wake.notify_all();
}

void TestAudioDevice::threadLoop()
{
    std::unique_lock<std::mutex> l (lock);

    while (! quit)
    {
        if (blocksRequested == 0 && ! freeRunning)
        {
            // Going back to the loop's head checks every condition again, so a spurious wake-up
            // does no harm.
            wake.wait (l);
            continue;
        }

        runOneBlock();

        if (blocksRequested > 0 && --blocksRequested == 0)
            done.notify_all();

        if (freeRunning && blocksRequested == 0)
        {
            // Roughly the real pace of a device.
            l.unlock();
            // 256 samples at 48000 Hz give a sleep of 5333 microseconds. The lock is free
            // meanwhile, so other threads can stop the device or read its last output.
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * bufferSize / sampleRate)));
            l.lock();
        }
    }

    done.notify_all();
}

void TestAudioDevice::runOneBlock()
{
    for (int ch = 0; ch < inputs.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (inputs.getWritePointer (ch), inputValueFor (ch), bufferSize);

    // Channels the callback leaves unwritten, or a block without a callback, therefore count as
    // silence.
    outputs.clear();

    if (callback != nullptr)
    {
        // A signal of the test's own runs only through blocks that are played.
        if (behaviour->fillInputs != nullptr)
            behaviour->fillInputs (inputs);

        callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), inputs.getNumChannels(),
                                                    outputs.getArrayOfWritePointers(), outputs.getNumChannels(),
                                                    bufferSize, {});
        ++callbacks;

        // Called with the lock held: a watcher that calls getLastOutputSample or
        // lastOutputWasSilent on this device would deadlock.
        if (behaviour->watchOutputs != nullptr)
            behaviour->watchOutputs (outputs);
    }

    bool silent = true;

    for (int ch = 0; ch < outputs.getNumChannels(); ++ch)
    {
        lastOutputs.copyFrom (ch, 0, outputs, ch, 0, bufferSize);
        silent = silent && outputs.getMagnitude (ch, 0, bufferSize) == 0.0f;
    }

    if (silent && callback != nullptr)
        ++silentBlocks;
}

float TestAudioDevice::getLastOutputSample (int channel) const
{
    const std::lock_guard<std::mutex> l (lock);
    // Reads the final sample of the last block; a channel outside the active outputs gives 0.
    return juce::isPositiveAndBelow (channel, lastOutputs.getNumChannels()) ? lastOutputs.getSample (channel, bufferSize - 1) : 0.0f;
}

bool TestAudioDevice::lastOutputWasSilent() const
{
    const std::lock_guard<std::mutex> l (lock);

    for (int ch = 0; ch < lastOutputs.getNumChannels(); ++ch)
        if (lastOutputs.getMagnitude (ch, 0, bufferSize) != 0.0f)
            return false;

    return true;
}

TestAudioDeviceType::TestAudioDeviceType (int ins, int outs, juce::StringArray deviceNames)
    : juce::AudioIODeviceType ("Test"), numInputs (ins), numOutputs (outs), names (std::move (deviceNames))
{
}

juce::AudioIODevice* TestAudioDeviceType::createDevice (const juce::String& outputName, const juce::String& inputName)
{
    // The output name wins over the input name. An unknown name gives no device, while two empty
    // names give the first listed one.
    const auto name = outputName.isNotEmpty() ? outputName : inputName;

    if (name.isNotEmpty() && ! names.contains (name))
        return nullptr;

    return new TestAudioDevice (name.isNotEmpty() ? name : names[0], numInputs, numOutputs, behaviour);
}

TestAudioDevice* openTestDevice (AudioCore& core, int numInputs, int numOutputs, TestDeviceBehaviour** behaviour)
{
    auto type = std::make_unique<TestAudioDeviceType> (numInputs, numOutputs);

    // Taken before the type is moved into the core; the move transfers only the pointer, so this
    // address stays valid.
    if (behaviour != nullptr)
        *behaviour = &type->getBehaviour();

    core.addAudioDeviceType (std::move (type));
    const auto error = core.initialise (numInputs, numOutputs, nullptr, false, "Test Device");
    EXPECT_TRUE (error.isEmpty()) << error;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    auto* device = TestAudioDevice::getLastOpened();
    EXPECT_NE (device, nullptr);
    return device;
}
