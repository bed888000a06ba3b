// Making and removing processors: chains of 4 VST3 gain plug-ins created
// through the model (the chain, the plug-ins' instances and their containers)
// and removed again as a project close removes them, against the same plug-in
// instances created and deleted through JUCE's plug-in format alone. What the
// plug-ins' own loading costs falls on both sides; the ratio is what the
// model adds. Each round creates and deletes its processors, so no round
// works on a larger rig than the one before; rounds alternate the two, and
// medians are printed.
//
//   ProcessorCreationBench [--quick]
//
// A full run exits with 1 when the target is missed.
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"

#include "BenchEnvironment.h"
#include "BenchTargets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int pluginsPerChain = 4;
constexpr int chainsPerRound = 8;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Milliseconds per chain, for the making and for the removal.
struct Timing
{
    double createMs = 0, deleteMs = 0;
    bool complete = false; // every plug-in loaded and every processor left again

    double totalMs() const { return createMs + deleteMs; }
};

Timing makeAndRemoveChains (DataModule& data)
{
    const auto gain = testplugins::describe (testplugins::Kind::gain);
    auto& chains = *data.getAudioCore()->getChainManager();
    std::vector<std::weak_ptr<PluginContainer>> made;
    int loaded = 0;
    Timing timing;

    auto start = juce::Time::getMillisecondCounterHiRes();

    for (int c = 0; c < chainsPerRound; ++c)
    {
        auto chain = chains.createChain ("Chain " + juce::String (c + 1));

        for (int p = 0; p < pluginsPerChain; ++p)
        {
            std::shared_ptr<PluginContainer> plugin;
            data.addPlugin (plugin, gain, 0, false, chain.get());

            if (plugin == nullptr)
                continue;

            chain->insertPlugin (plugin, -1);
            made.push_back (plugin);
            ++loaded;
        }
    }

    auto now = juce::Time::getMillisecondCounterHiRes();
    timing.createMs = (now - start) / chainsPerRound;
    start = now;

    chains.removeAllChains();

    timing.deleteMs = (juce::Time::getMillisecondCounterHiRes() - start) / chainsPerRound;

    // Removed means gone: a plug-in something still holds was not deleted,
    // and its deletion would be missing from the time.
    int left = 0;

    for (auto& plugin : made)
        left += plugin.expired() ? 0 : 1;

    timing.complete = loaded == chainsPerRound * pluginsPerChain && left == 0 && chains.getNumChains() == 0;
    return timing;
}

// The same plug-in instances through JUCE's VST3 format, without the model.
Timing makeAndDeleteInstances (juce::AudioPluginFormatManager& formats)
{
    const auto gain = testplugins::describe (testplugins::Kind::gain);
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    Timing timing;

    auto start = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < chainsPerRound * pluginsPerChain; ++i)
    {
        juce::String error;

        if (auto instance = formats.createPluginInstance (gain, sampleRate, blockSize, error))
            instances.push_back (std::move (instance));
    }

    auto now = juce::Time::getMillisecondCounterHiRes();
    timing.createMs = (now - start) / chainsPerRound;
    timing.complete = (int) instances.size() == chainsPerRound * pluginsPerChain;
    start = now;

    instances.clear();

    timing.deleteMs = (juce::Time::getMillisecondCounterHiRes() - start) / chainsPerRound;
    return timing;
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const int rounds = environment.quick ? 1 : 9;
    std::vector<double> modelCreate, modelDelete, bareCreate, bareDelete, ratios;
    bool complete = true;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        DataModule::Ptr data { new DataModule (false) };
        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::VST3PluginFormat());

        // Warm-up: the plug-in's module is loaded once, on either path.
        makeAndRemoveChains (*data);
        makeAndDeleteInstances (formats);

        for (int r = 0; r < rounds; ++r)
        {
            const auto model = makeAndRemoveChains (*data);
            const auto bare = makeAndDeleteInstances (formats);
            complete = complete && model.complete && bare.complete;
            modelCreate.push_back (model.createMs);
            modelDelete.push_back (model.deleteMs);
            bareCreate.push_back (bare.createMs);
            bareDelete.push_back (bare.deleteMs);
            ratios.push_back (bare.totalMs() > 0 ? model.totalMs() / bare.totalMs() : 0.0);
        }
    }

    double load[3] {};
    getloadavg (load, 3);
    using E = BenchEnvironment;
    std::printf ("Chains of %d VST3 gain plug-ins, created and removed (%s run, %d cores, load average %.1f, %d rounds of %d chains)\n",
                 pluginsPerChain, environment.quick ? "quick" : "full", juce::SystemStats::getNumCpus(), load[0], rounds,
                 chainsPerRound);
    std::printf ("  through the model:          create %.3f ms, remove %.3f ms per chain\n", E::median (modelCreate),
                 E::median (modelDelete));
    std::printf ("  the instances through JUCE: create %.3f ms, delete %.3f ms per chain's plug-ins\n", E::median (bareCreate),
                 E::median (bareDelete));

    BenchTargets targets (environment.quick);
    std::printf ("Targets:\n");
    targets.check (complete, "every plug-in loaded on both paths, and the model's removal deleted every one of them");
    targets.atMost (E::median (ratios), 1.25,
                    "model / JUCE alone, create and delete (median of %d round ratios; create %.2f, delete %.2f)", rounds,
                    E::median (bareCreate) > 0 ? E::median (modelCreate) / E::median (bareCreate) : 0.0,
                    E::median (bareDelete) > 0 ? E::median (modelDelete) / E::median (bareDelete) : 0.0);
    return targets.finish();
}
