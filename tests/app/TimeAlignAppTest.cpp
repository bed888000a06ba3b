#include "AppWindowRig.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "support/JackListener.h"
#include "support/JackTone.h"
#include "support/MissingDependency.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

// A time-aligned group of the running main window as a JACK client of the
// test records it, sample for sample: another client plays a steady tone
// into the program's first input, and the user switches a bypass that moves
// the group's latency. (Named apart: the test files are compiled in batches.)
namespace timealignapp
{
constexpr int deviceRate = 48000;
constexpr float tonePeak = 0.4f;
constexpr int recordFrames = deviceRate * 6;

// The rig's server is started synchronous (see JackServer::startSynchronous),
// so that the recorder hears exactly what the program played.
struct SynchronousServer
{
    SynchronousServer() { JackServer::startSynchronous (true); }
    ~SynchronousServer() { JackServer::startSynchronous (false); }
};

// Debian's x42 "Digital Peak Limiter Mono" (a look-ahead limiter) in chain
// A, nothing in chain D, both mono from input 1 in automatic group 0; A
// muted on output 1, D alone on output 2.
struct AlignedGroupRig : SynchronousServer, AppWindowRig
{
    ::testing::AssertionResult build (std::unique_ptr<juce::AudioPluginInstance> limiterInstance)
    {
        auto& core = *data().getAudioCore();
        auto* chains = core.getChainManager();
        a = chains->createChain ("A");
        d = chains->createChain ("D");

        if (a == nullptr || d == nullptr)
            return ::testing::AssertionFailure() << "no chains made";

        limiter = std::make_shared<PluginContainer> (std::move (limiterInstance), data());

        for (auto* chain : { a.get(), d.get() })
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            chain->changeBusesLayout (mono);
            chain->setDelayMode (ProcessorChain::delayAutomatic);
        }

        a->insertPlugin (limiter, -1);
        a->setAudioMute (true, true);

        // Nothing of the new project's own patch on the outputs.
        auto& router = *core.getRouter();

        for (int channel = 0; channel < 2; ++channel)
            for (const auto& c : router.getConnectionsTo (AudioEngine::hardwareOutputNodeId, channel))
                router.removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, true);

        const auto aId = (std::uint32_t) a->getProcessorId();
        const auto dId = (std::uint32_t) d->getProcessorId();

        if (! (router.addConnection (AudioEngine::hardwareInputNodeId, aId, 0, 0, true)
               && router.addConnection (AudioEngine::hardwareInputNodeId, dId, 0, 0, true)
               && router.addConnection (aId, AudioEngine::hardwareOutputNodeId, 0, 0, true)
               && router.addConnection (dId, AudioEngine::hardwareOutputNodeId, 0, 1, true)))
            return ::testing::AssertionFailure() << "the chains could not be connected";

        // The limiter tells its latency once it runs.
        if (! ui::pumpUntil ([&] { return a->getPluginLatency() > 0 && d->getLatencySamples() == a->getLatencySamples(); }, 20000))
            return ::testing::AssertionFailure() << "the group did not align to the limiter's latency: A "
                                                 << a->getLatencySamples() << ", D " << d->getLatencySamples();

        return ::testing::AssertionSuccess();
    }

    ~AlignedGroupRig()
    {
        if (a != nullptr)
            data().getAudioCore()->getChainManager()->removeChain (a.get());
        if (d != nullptr)
            data().getAudioCore()->getChainManager()->removeChain (d.get());
    }

    std::shared_ptr<ProcessorChain> a, d;
    std::shared_ptr<PluginContainer> limiter;
};

// Each bypass of the limiter moves the group's latency, and
// with it the delay of chain D, which nobody touched: D plays the tone on
// through ten such switches, made as the bypass buttons make them, with no
// step steeper than the tone's own (a delay that jumps gives steps of 0.2
// and more, where the tone's steepest is 0.016).
TEST (TimeAlignInTheApplication, ABypassInATimeAlignedGroupDoesNotClickOnItsOtherChains)
{
    KS_REQUIRE_DISPLAY();
    auto limiterInstance = testplugins::createLv2 ("http://gareus.org/oss/lv2/dpl#mono");

    if (limiterInstance == nullptr)
        KS_MISSING_DEPENDENCY() << "x42-plugins (dpl.lv2) is not installed";

    AlignedGroupRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.data().getAudioCore()->getCurrentAudioDevice(), nullptr) << "no device opened";

    JackTone tone (rig.jack, rig.jack.getClientName() + ":in_1", 300.0, tonePeak);
    ASSERT_TRUE (tone.isPlaying()) << tone.getProblem();
    JackListener listener (rig.jack, {}, recordFrames);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();
    ASSERT_TRUE (rig.build (std::move (limiterInstance)));

    KsProcessorBase& switched = *rig.limiter;
    ASSERT_TRUE (ui::pumpUntil ([&] { return listener.heard (1, 0.3f); }, 20000)) << "D does not play the tone";

    // One take: ten switches, 300 ms apart, recorded from before the first
    // to half a second after the last.
    struct Take
    {
        float steepest = 0.0f, loudest = 0.0f;
        int steepestAt = 0, total = 0, missedCycles = 0;
        std::set<int> latencies;
        juce::String switchesAt;
    };

    const auto record = [&] (Take& take) -> ::testing::AssertionResult
    {
        const auto missedBefore = listener.xruns();
        listener.startRecording();

        if (! ui::pumpUntil ([&] { return listener.framesRecorded() > deviceRate / 10; }, 20000))
            return ::testing::AssertionFailure() << "nothing recorded";

        take.latencies.insert (rig.d->getLatencySamples());

        for (int n = 0; n < 10; ++n)
        {
            switched.setBypassed (! switched.isBypassed(), true);
            take.switchesAt += juce::String (listener.framesRecorded()) + " ";
            const auto until = listener.framesRecorded() + deviceRate * 3 / 10;

            if (! ui::pumpUntil ([&] { return listener.framesRecorded() >= until; }, 20000))
                return ::testing::AssertionFailure() << "recorded " << listener.framesRecorded() << " frames after switch " << n;

            take.latencies.insert (rig.d->getLatencySamples());
        }

        const auto end = juce::jmin (listener.framesRecorded() + deviceRate / 2, recordFrames);

        if (! ui::pumpUntil ([&] { return listener.framesRecorded() >= end; }, 20000))
            return ::testing::AssertionFailure() << "the recording stopped at " << listener.framesRecorded();

        listener.stopRecording();
        take.missedCycles = listener.xruns() - missedBefore;

        // The first frames are left out: the recording starts with a block.
        const auto* heard = listener.getRecording (1);
        take.total = listener.framesRecorded();

        for (int k = deviceRate / 200 + 1; k < take.total; ++k)
        {
            const auto step = std::abs (heard[k] - heard[k - 1]);
            take.loudest = juce::jmax (take.loudest, std::abs (heard[k]));

            if (step > take.steepest)
            {
                take.steepest = step;
                take.steepestAt = k;
            }
        }

        return ::testing::AssertionSuccess();
    };

    // A cycle the server reported missed may have cut what the recorder
    // heard on a machine too loaded to keep up: a take with a step and such
    // cycles is taken again; a step in a take without them is the program's.
    Take take;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        take = {};
        ASSERT_TRUE (record (take));

        if (take.steepest <= tone.steepestStep() * 1.05f || take.missedCycles == 0)
            break;
    }

    EXPECT_GE (take.latencies.size(), 2u) << "the switches never moved D's delay";
    EXPECT_NEAR (take.loudest, tonePeak, 0.01) << "D is not the tone alone";
    EXPECT_LE (take.steepest, tone.steepestStep() * 1.05f)
        << "D steps by " << take.steepest << " at frame " << take.steepestAt << " of " << take.total << "; the tone by "
        << tone.steepestStep() << "; switches at " << take.switchesAt << "; missed cycles: " << take.missedCycles;
}
} // namespace timealignapp
