#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/JackServer.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>

using namespace AudioEngine;

namespace
{
// Two device callbacks placed around the graph processor's: the time from the
// first to the second is how long the device's callback spent in the graph,
// waiting for its lock included.
struct CallbackTimer
{
    struct Mark : juce::AudioIODeviceCallback
    {
        Mark (CallbackTimer& t, bool isStart) : timer (t), start (isStart) {}

        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            const auto now = juce::Time::getHighResolutionTicks();

            if (start)
            {
                // The first callback writes straight into the device's outputs.
                for (int c = 0; c < numOutputs; ++c)
                    if (outputs[c] != nullptr)
                        juce::FloatVectorOperations::clear (outputs[c], numSamples);

                timer.startTicks.store (now);
                return;
            }

            const auto spent = now - timer.startTicks.load();
            ++timer.callbacks;

            if (timer.measuring.load())
            {
                ++timer.measuredCallbacks;

                if (spent > timer.longestTicks.load())
                    timer.longestTicks.store (spent);
            }
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        CallbackTimer& timer;
        const bool start;
    };

    double longestMs() const { return juce::Time::highResolutionTicksToSeconds (longestTicks.load()) * 1000.0; }

    std::atomic<juce::int64> startTicks { 0 }, longestTicks { 0 };
    std::atomic<int> callbacks { 0 }, measuredCallbacks { 0 };
    std::atomic<bool> measuring { false };
    Mark before { *this, true }, after { *this, false };
};

std::set<int> idsOf (const ProcessorChain& chain)
{
    std::set<int> ids { chain.getProcessorId() };

    for (int i = 0; i < chain.getNumPlugins(); ++i)
        ids.insert (chain.getPlugin (i)->getProcessorId());

    return ids;
}

// A data module whose engine runs on a private JACK server (dummy backend).
struct ChainDuplicateOnJack : ::testing::Test
{
    void SetUp() override
    {
        if (! jack.isRunning())
            KS_MISSING_DEPENDENCY() << jack.getProblem();

        const auto state = JackServer::makeAudioSettings();
        const auto error = core.restoreDeviceState (state.get());
        ASSERT_TRUE (error.isEmpty()) << error;
        ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
    }

    std::shared_ptr<ProcessorChain> makeStereoChain (const juce::String& name)
    {
        auto chain = core.getChainManager()->createChain (name);
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        chain->changeBusesLayout (stereo);
        return chain;
    }

    JackServer jack;
    DataModule::Ptr data { new DataModule (false) };
    AudioCore& core { *data->getAudioCore() };
};
} // namespace

// A chain of two VST3 plug-ins is duplicated while audio runs on a JACK
// server: the device callback is held up for less than one block, because the
// copy's plug-ins are built after the source has been read.
TEST_F (ChainDuplicateOnJack, AudioKeepsRunningAndTheCopyHasNewIds)
{

    CallbackTimer timer;
    core.removeAudioCallback (core.getGraphProcessor());
    // The device manager calls its first callback first and the others from
    // the last one back: before, graph, after.
    core.addAudioCallback (&timer.before);
    core.addAudioCallback (&timer.after);
    core.addAudioCallback (core.getGraphProcessor());

    auto& chains = *core.getChainManager();
    auto source = makeStereoChain ("Vox");

    for (auto kind : { testplugins::Kind::gain, testplugins::Kind::latency })
    {
        const auto description = testplugins::describe (kind);
        data->getPluginManager()->getKnownPlugins().addType (description);
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, description, 0, false, source.get());
        ASSERT_NE (plugin, nullptr);
        source->insertPlugin (plugin, -1);
    }

    chains.connectChainToNodes (source.get(), (int) hardwareInputNodeId, (int) hardwareOutputNodeId, 0, 0);
    core.resumeProcessing();

    for (int i = 0; i < 100 && timer.callbacks.load() < 20; ++i)
        drainMessages (20);

    ASSERT_GE (timer.callbacks.load(), 20);

    const auto blockMs = 1000.0 * core.getCurrentBufferSize() / core.getCurrentSampleRate();
    const auto sourceIds = idsOf (*source);

    // A callback that waited for the copy lasts about as long as the copy
    // (many blocks); one slowed by a busy scheduler is late by far less. Only
    // a callback longer than both the same window without a copy allows and
    // half the copy counts as a wait. A wait would happen at every copy, a
    // busy scheduler's delay seldom: a copy is tried up to three times, and
    // one that kept pace is enough.
    juce::String waits;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (chains.getNumChains() > 1)
        {
            chains.askYesNo = [] (const juce::String&, const juce::String&) { return true; };
            chains.removeChain (chains.getChain (1));
            drainMessages (100);
        }

        timer.longestTicks = 0;
        timer.measuring = true;
        juce::Thread::sleep (juce::roundToInt (4 * blockMs));
        timer.measuring = false;
        const auto longestWithoutCopyMs = timer.longestMs();
        timer.longestTicks = 0;

        timer.measuring = true;
        const auto copyStart = juce::Time::getMillisecondCounterHiRes();
        chains.duplicateChain (source.get());
        const auto copyMs = juce::Time::getMillisecondCounterHiRes() - copyStart;
        juce::Thread::sleep (juce::roundToInt (4 * blockMs));
        timer.measuring = false;

        const auto limitMs = juce::jmax (blockMs + longestWithoutCopyMs, copyMs / 2);

        if (timer.longestMs() < limitMs)
        {
            waits.clear();
            break;
        }

        waits << "callback " << timer.longestMs() << " ms during a copy of " << copyMs << " ms (limit " << limitMs << "); ";
    }

    EXPECT_GT (timer.measuredCallbacks.load(), 0);

#if ! defined (__SANITIZE_THREAD__)
    // Under ThreadSanitizer every callback runs several times slower than a
    // block lasts, waiting or not, so its length says nothing there.
    EXPECT_TRUE (waits.isEmpty()) << "the audio callback waited for the copy to be built: " << waits;
#endif

    ASSERT_EQ (chains.getNumChains(), 2);
    auto* copy = chains.getChain (1);
    EXPECT_EQ (copy->getName(), "VoxCopy");
    EXPECT_EQ (copy->getViewOrder(), 1);
    ASSERT_EQ (copy->getNumPlugins(), 2);
    EXPECT_EQ (copy->getTotalNumInputChannels(), 2);
    EXPECT_TRUE (core.getRouter()->hasNode ((std::uint32_t) copy->getProcessorId()));

    const auto copyIds = idsOf (*copy);
    EXPECT_EQ (copyIds.size(), 3u); // all different

    for (auto id : copyIds)
    {
        EXPECT_EQ (sourceIds.count (id), 0u) << id;
        EXPECT_GE (id, DataModule::firstFreeProcessorId);
    }

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (copy->getPlugin (i)->getTypeIdString(), source->getPlugin (i)->getTypeIdString());

    core.suspendProcessing();
    core.removeAudioCallback (&timer.after);
    core.removeAudioCallback (&timer.before);
    core.closeAudioDevice();
}

namespace
{
// The node after the chain: counts the blocks in which the chain gave it
// nothing while a copy of a plug-in was being made.
struct SilenceCounter : TestProcessor
{
    SilenceCounter() : TestProcessor (2, 1.0f) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        TestProcessor::processBlock (buffer, midi);

        if (watching.load())
        {
            ++watchedBlocks;

            if (lastInputPeak.load() == 0.0f)
                ++silentBlocks;
        }
    }

    using TestProcessor::processBlock;

    // Message thread: counts the next blocks as they pass (a time limit
    // keeps a stopped device from holding it up).
    void watchBlocks (int blocks)
    {
        const auto start = watchedBlocks.load();
        watching = true;

        for (int i = 0; i < 400 && watchedBlocks.load() < start + blocks; ++i)
            juce::Thread::sleep (2);

        watching = false;
    }

    std::atomic<bool> watching { false };
    std::atomic<int> watchedBlocks { 0 }, silentBlocks { 0 };
};

// A steady signal into the chain and a counter after it, once the chain
// sounds; null (with a failure) when it never does.
std::shared_ptr<SilenceCounter> soundThrough (AudioCore& core, ProcessorChain& chain)
{
    auto& router = *core.getRouter();
    auto source = std::make_shared<TestProcessor> (2, 0.0f);
    source->constantToAdd = 0.5f;
    auto counter = std::make_shared<SilenceCounter>();
    router.addNode (source, 100);
    router.addNode (counter, 101);
    const auto chainId = (std::uint32_t) chain.getProcessorId();
    EXPECT_TRUE (router.addConnection (100, chainId, 0, 0, true));
    EXPECT_TRUE (router.addConnection (chainId, 101, 0, 0, true));
    core.resumeProcessing();

    for (int i = 0; i < 200 && counter->lastInputPeak.load() == 0.0f; ++i)
        drainMessages (10);

    EXPECT_GT (counter->lastInputPeak.load(), 0.0f) << "the chain never sounded";
    return counter->lastInputPeak.load() > 0.0f ? counter : nullptr;
}

// A VST3 gain plug-in at full gain, at the end of the chain.
std::shared_ptr<PluginContainer> addGain (DataModule& data, ProcessorChain& chain)
{
    const auto gainType = testplugins::describe (testplugins::Kind::gain);
    data.getPluginManager()->getKnownPlugins().addType (gainType);
    std::shared_ptr<PluginContainer> plugin;
    data.addPlugin (plugin, gainType, 0, false, &chain);

    if (plugin != nullptr)
    {
        chain.insertPlugin (plugin, -1);
        plugin->getPluginParameters()[0]->setValue (1.0f);
    }

    return plugin;
}

// Told by the data module once the copy has its plug-in and its state, but
// before it joins a chain: it watches the chain's audio for a few blocks
// right there, while the copy's making would still hold the chain's lock if
// it were made under it.
struct CopyWatcher : ProcessorAddRemoveListener
{
    explicit CopyWatcher (SilenceCounter& c) : counter (c) {}

    void processorAdded (std::shared_ptr<KsProcessorBase>) override {}
    void processorRemoved (KsProcessorBase*) override {}

    void processorInserted (KsProcessorBase*) override
    {
        counter.watchBlocks (4);
        ++copies;
    }

    SilenceCounter& counter;
    int copies = 0;
};
} // namespace

// Copying a plug-in inside a chain, or into another chain, while audio runs:
// the chain keeps sounding while the copy is instantiated and given its state.
TEST_F (ChainDuplicateOnJack, APluginIsCopiedWithoutSilencingItsChain)
{
    auto chain = makeStereoChain ("Vox");
    auto other = makeStereoChain ("Choir");
    auto plugin = addGain (*data, *chain);
    ASSERT_NE (plugin, nullptr);
    auto counter = soundThrough (core, *chain);
    ASSERT_NE (counter, nullptr);

    CopyWatcher watcher (*counter);
    data->addProcessorAddRemoveListener (&watcher);

    const std::pair<const char*, std::function<void()>> copies[] = {
        { "a copy inside the chain", [&] { chain->movePlugin (-1, plugin.get(), true); } },
        { "a copy into another chain", [&] { chain->transferPlugin (plugin.get(), *other, true, 0); } },
    };

    for (const auto& [what, makeCopy] : copies)
    {
        counter->watchedBlocks = 0;
        counter->silentBlocks = 0;
        const auto before = watcher.copies;
        makeCopy();

        ASSERT_EQ (watcher.copies, before + 1) << what;
        EXPECT_GE (counter->watchedBlocks.load(), 4) << what;
        EXPECT_EQ (counter->silentBlocks.load(), 0) << what << ": the chain was silent while the copy was made";
    }

    EXPECT_EQ (chain->getNumPlugins(), 2);
    EXPECT_EQ (other->getNumPlugins(), 1);

    data->removeProcessorAddRemoveListener (&watcher);
    core.suspendProcessing();
    core.closeAudioDevice();
}

namespace
{
// A view of the chains: at every notification it watches the chain's audio
// for two blocks, as a view rebuilding its plug-in boxes keeps the message
// thread there. Told inside the chain's lock, it would count silent blocks.
struct ListeningView : ksProcessorListener
{
    explicit ListeningView (SilenceCounter& c) : counter (c) {}

    void processorChanged (KsProcessorBase*) override { watch(); }
    void pluginListChanged (KsProcessorBase*, int) override { watch(); }
    void processorIOChanged (KsProcessorBase*) override { watch(); }

    void watch()
    {
        counter.watchBlocks (2);
        ++notifications;
    }

    SilenceCounter& counter;
    int notifications = 0;
};
} // namespace

// Copying a plug-in inside its chain and copying or moving it into another
// chain tell the listeners of both chains only after the chain's lock is
// released: a view answering them keeps no chain silent.
TEST_F (ChainDuplicateOnJack, ListenersAreToldWhileTheChainSounds)
{
    auto chain = makeStereoChain ("Vox");
    auto other = makeStereoChain ("Choir");
    auto plugin = addGain (*data, *chain);
    auto second = addGain (*data, *chain);
    ASSERT_NE (second, nullptr);
    auto counter = soundThrough (core, *chain);
    ASSERT_NE (counter, nullptr);

    ListeningView view (*counter);
    chain->addProcessorListener (&view);
    other->addProcessorListener (&view);

    const std::pair<const char*, std::function<void()>> changes[] = {
        { "a copy inside the chain", [&] { chain->movePlugin (0, plugin.get(), true); } },
        { "a move inside the chain", [&] { chain->movePlugin (0, second.get(), false); } },
        { "a copy into another chain", [&] { chain->transferPlugin (plugin.get(), *other, true, 0); } },
        { "a move into another chain", [&] { chain->transferPlugin (second.get(), *other, false, 0); } },
    };

    for (const auto& [what, change] : changes)
    {
        counter->watchedBlocks = 0;
        counter->silentBlocks = 0;
        view.notifications = 0;
        change();

        EXPECT_GT (view.notifications, 0) << what;
        EXPECT_GE (counter->watchedBlocks.load(), 2 * view.notifications) << what;
        EXPECT_EQ (counter->silentBlocks.load(), 0) << what << ": a listener was told while the chain was silent";
    }

    EXPECT_EQ (chain->getNumPlugins(), 2);
    EXPECT_EQ (other->getNumPlugins(), 2);

    chain->removeProcessorListener (&view);
    other->removeProcessorListener (&view);
    core.suspendProcessing();
    core.closeAudioDevice();
}
