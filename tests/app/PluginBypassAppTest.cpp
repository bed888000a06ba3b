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
#include <vector>

// A plug-in with latency in a chain of the running main window, brought back
// from its own bypass while a JACK client of the test records the chain,
// sample for sample. (Named apart: the test files are compiled in batches.)
namespace pluginbypassapp
{
constexpr int deviceRate = 48000;
constexpr float loud = 0.4f, quiet = 0.1f;
constexpr int recordFrames = deviceRate * 10;

// The rig's server is started synchronous (see JackServer::startSynchronous),
// so that the recorder hears exactly what the program played.
struct SynchronousServer
{
    SynchronousServer() { JackServer::startSynchronous (true); }
    ~SynchronousServer() { JackServer::startSynchronous (false); }
};

// Debian's x42 "Phase Rotate" (1 792 samples of latency) in chain E, mono,
// from input 1 to output 1, alone there.
struct PhaseRotateRig : SynchronousServer, AppWindowRig
{
    ::testing::AssertionResult build (std::unique_ptr<juce::AudioPluginInstance> instance)
    {
        auto& core = *data().getAudioCore();
        e = core.getChainManager()->createChain ("E");

        if (e == nullptr)
            return ::testing::AssertionFailure() << "no chain made";

        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        e->changeBusesLayout (mono);
        plugin = std::make_shared<PluginContainer> (std::move (instance), data());
        e->insertPlugin (plugin, -1);

        auto& router = *core.getRouter();

        for (int channel = 0; channel < 2; ++channel)
            for (const auto& c : router.getConnectionsTo (AudioEngine::hardwareOutputNodeId, channel))
                router.removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, true);

        const auto id = (std::uint32_t) e->getProcessorId();

        if (! (router.addConnection (AudioEngine::hardwareInputNodeId, id, 0, 0, true)
               && router.addConnection (id, AudioEngine::hardwareOutputNodeId, 0, 0, true)))
            return ::testing::AssertionFailure() << "the chain could not be connected";

        if (! ui::pumpUntil ([&] { return e->getLatencySamples() > 0; }, 20000))
            return ::testing::AssertionFailure() << "the chain never told the plug-in's latency";

        return ::testing::AssertionSuccess();
    }

    ~PhaseRotateRig()
    {
        if (e != nullptr)
            data().getAudioCore()->getChainManager()->removeChain (e.get());
    }

    std::shared_ptr<ProcessorChain> e;
    std::shared_ptr<PluginContainer> plugin;
};

// A loud tone goes in; the plug-in's bypass is switched on as its button
// does, the tone drops to a quarter, and the bypass is switched off again.
// Five times. From each return on, E gives only the quiet tone: no level
// above it and no step steeper than its own. A plug-in that held its
// look-ahead through the bypass plays the loud tone again after the return,
// then drops where its new audio begins.
TEST (PluginBypassInTheApplication, APluginWithLatencyComesBackFromItsBypassWithOnlyWhatItHearsNow)
{
    KS_REQUIRE_DISPLAY();
    auto instance = testplugins::createLv2 ("http://gareus.org/oss/lv2/phaserotate");

    if (instance == nullptr)
        KS_MISSING_DEPENDENCY() << "x42-plugins (phaserotate.lv2) is not installed";

    PhaseRotateRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.data().getAudioCore()->getCurrentAudioDevice(), nullptr) << "no device opened";

    JackTone tone (rig.jack, rig.jack.getClientName() + ":in_1", 300.0, loud);
    ASSERT_TRUE (tone.isPlaying()) << tone.getProblem();
    JackListener listener (rig.jack, {}, recordFrames);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();
    ASSERT_TRUE (rig.build (std::move (instance)));

    const auto latency = rig.e->getLatencySamples();
    ASSERT_TRUE (ui::pumpUntil ([&] { return listener.heard (0, 0.3f); }, 20000)) << "E does not play the tone";

    struct Return
    {
        int at = 0;
        float loudest = 0.0f, steepest = 0.0f;
        int steepestAt = 0, latencyAfter = 0;
    };

    struct Take
    {
        std::vector<Return> returns;
        int missedCycles = 0;
    };

    const auto waitFor = [&] (double seconds)
    {
        const auto until = listener.framesRecorded() + (int) (seconds * deviceRate);
        return ui::pumpUntil ([&] { return listener.framesRecorded() >= until; }, 20000);
    };

    const auto record = [&] (Take& take) -> ::testing::AssertionResult
    {
        const auto missedBefore = listener.xruns();
        listener.startRecording();

        if (! waitFor (0.2))
            return ::testing::AssertionFailure() << "nothing recorded";

        for (int n = 0; n < 5; ++n)
        {
            rig.plugin->setBypassed (true, true);
            const auto quietened = waitFor (0.3);
            tone.glideTo (quiet);

            if (! (quietened && waitFor (0.2)))
                return ::testing::AssertionFailure() << "the recording stopped before return " << n;

            Return back;
            rig.plugin->setBypassed (false, true);
            back.at = listener.framesRecorded();

            if (! waitFor (0.5))
                return ::testing::AssertionFailure() << "the recording stopped after return " << n;

            back.latencyAfter = rig.e->getLatencySamples();
            tone.glideTo (loud);
            take.returns.push_back (back);

            if (! waitFor (0.3))
                return ::testing::AssertionFailure() << "the recording stopped after return " << n;
        }

        listener.stopRecording();
        take.missedCycles = listener.xruns() - missedBefore;
        const auto* heard = listener.getRecording (0);

        // From the return to before the tone grows again.
        for (auto& back : take.returns)
        {
            for (int k = back.at; k < back.at + deviceRate * 45 / 100; ++k)
            {
                const auto step = std::abs (heard[k] - heard[k - 1]);
                back.loudest = juce::jmax (back.loudest, std::abs (heard[k]));

                if (step > back.steepest)
                {
                    back.steepest = step;
                    back.steepestAt = k - back.at;
                }
            }
        }

        return ::testing::AssertionSuccess();
    };

    const auto quietStep = tone.steepestStepAt (quiet) * 1.1f;
    const auto clean = [&] (const Take& take)
    {
        for (const auto& back : take.returns)
            if (back.loudest > quiet * 1.05f || back.steepest > quietStep)
                return false;

        return true;
    };

    // A cycle the server reported missed may have cut what the recorder
    // heard on a machine too loaded to keep up: a take with a fault and such
    // cycles is taken again; a fault in a take without them is the program's.
    Take take;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        take = {};
        ASSERT_TRUE (record (take));

        if (clean (take) || take.missedCycles == 0)
            break;
    }

    ASSERT_EQ (take.returns.size(), 5u);

    for (size_t n = 0; n < take.returns.size(); ++n)
    {
        const auto& back = take.returns[n];
        EXPECT_LE (back.loudest, quiet * 1.05f) << "return " << n << " at frame " << back.at;
        EXPECT_LE (back.steepest, quietStep) << "return " << n << " at frame " << back.at << " steps "
                                             << back.steepestAt << " frames after it; missed cycles: " << take.missedCycles;
        EXPECT_EQ (back.latencyAfter, latency) << "return " << n;
    }
}
} // namespace pluginbypassapp
