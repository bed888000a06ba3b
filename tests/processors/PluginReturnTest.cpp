#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "support/MissingDependency.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Every installed plug-in with latency, in a chain, switched off and back on
// in each of the ways a user or a recall switches it: what comes back is only
// what it hears now. (Named apart: the test files are compiled in batches.)
namespace pluginreturn
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr double toneFrequency = 300.0;
constexpr float loud = 0.4f, quiet = 0.1f;

// A sine on every channel whose level glides to a new one over 50 ms, so
// that a change of level adds almost nothing to the tone's own steepest step.
struct GlidingTone
{
    void fill (juce::AudioBuffer<float>& buffer)
    {
        const auto glideStep = (loud - quiet) / (float) (rate * 0.05);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (peak < target)
                peak = juce::jmin (target, peak + glideStep);
            else if (peak > target)
                peak = juce::jmax (target, peak - glideStep);

            const auto sample = peak * (float) std::sin (phase);
            phase = std::fmod (phase + juce::MathConstants<double>::twoPi * toneFrequency / rate, juce::MathConstants<double>::twoPi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, sample);
        }
    }

    static float steepestStep (float level) { return (float) (2.0 * level * std::sin (juce::MathConstants<double>::pi * toneFrequency / rate)); }

    double phase = 0.0;
    float peak = loud, target = loud;
};

// The loudest sample and the steepest step of channel 0 over a stretch of blocks.
struct Measure
{
    void take (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (0, i);

            if (started)
                steepest = juce::jmax (steepest, std::abs (sample - previous));

            loudest = juce::jmax (loudest, std::abs (sample));
            previous = sample;
            started = true;
        }
    }

    float loudest = 0.0f, steepest = 0.0f, previous = 0.0f;
    bool started = false;
};

struct Switch
{
    const char* name;
    std::function<void (ProcessorChain&, PluginContainer&, bool on)> turn;
};

const Switch switches[] = {
    { "the plug-in's bypass", [] (ProcessorChain&, PluginContainer& p, bool on) { p.setBypassed (! on, true); } },
    { "the plug-in's power", [] (ProcessorChain&, PluginContainer& p, bool on) { p.setProcessingEnabled (on, true); } },
    { "the chain's bypass", [] (ProcessorChain& c, PluginContainer&, bool on) { c.setBypassed (! on, true); } },
    { "the chain's power", [] (ProcessorChain& c, PluginContainer&, bool on) { c.setProcessingEnabled (on, true); } },
};

struct Candidate
{
    juce::String name;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// The effects (an input and an output) among the LV2 plug-ins of the install
// script's packages, and the VST3 test plug-in with latency at its longest.
std::vector<Candidate> installedEffects()
{
    std::vector<Candidate> found;
    juce::LV2PluginFormat format;

    for (const auto& uri : format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false))
    {
        if (! (uri.startsWith ("http://gareus.org/") || uri.startsWith ("http://drobilla.net/plugins/mda/")))
            continue;

        if (auto instance = testplugins::createLv2 (uri, rate, blockSize))
            if (instance->getMainBusNumInputChannels() > 0 && instance->getMainBusNumOutputChannels() > 0)
                found.push_back ({ uri, std::move (instance) });
    }

    if (auto latency = testplugins::create (testplugins::Kind::latency, rate, blockSize))
    {
        latency->getParameters()[0]->setValueNotifyingHost (1.0f);
        found.push_back ({ "Kestrum Test Latency", std::move (latency) });
    }

    return found;
}

struct ChainRig
{
    explicit ChainRig (std::unique_ptr<juce::AudioPluginInstance> instance)
    {
        const auto ins = instance->getMainBusNumInputChannels();
        const auto outs = instance->getMainBusNumOutputChannels();
        chain = data->getAudioCore()->getChainManager()->createChain ("Return");
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (ins));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outs));
        chain->changeBusesLayout (layout);
        chain->prepareToPlay (rate, blockSize);
        container = std::make_shared<PluginContainer> (std::move (instance), *data);
        container->setProcessorId (9200);
        chain->insertPlugin (container, -1);
        buffer.setSize (juce::jmax (ins, outs), blockSize);
    }

    // Plays `seconds` of the tone through the chain; the measure, if any,
    // takes what comes out.
    void play (double seconds, Measure* measure = nullptr)
    {
        for (int n = 0; n < (int) std::ceil (seconds * rate / blockSize); ++n)
        {
            tone.fill (buffer);
            midi.clear();
            chain->processBlock (buffer, midi);

            if (measure != nullptr)
                measure->take (buffer);
        }
    }

    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<ProcessorChain> chain;
    std::shared_ptr<PluginContainer> container;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    GlidingTone tone;
};

// Each way of switching: the loud tone goes in, the plug-in is switched off,
// the tone drops to a quarter, and the plug-in comes back on. From the
// return on the chain gives no more than the quiet tone gives through the
// plug-in or past it, and no step steeper than that sound's own: a plug-in
// that kept its look-ahead from before plays the loud tone again, cut off
// where its new audio begins. Its latency is counted again once it is back.
TEST (PluginReturn, EveryPluginWithLatencyComesBackWithOnlyWhatItHearsNow)
{
    auto candidates = installedEffects();
    int withLatency = 0;

    for (auto& candidate : candidates)
    {
        ChainRig rig (std::move (candidate.instance));
        rig.play (0.2);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        rig.play (0.1);

        const auto latency = rig.container->getPluginLatency();

        if (latency <= 0)
            continue;

        ++withLatency;
        SCOPED_TRACE (candidate.name + ", " + juce::String (latency) + " samples of latency");
        ASSERT_EQ (rig.chain->getPluginLatency(), latency);

        for (const auto& way : switches)
        {
            SCOPED_TRACE (way.name);
            rig.tone.target = loud;
            rig.play (0.5);
            way.turn (*rig.chain, *rig.container, false);
            rig.play (0.3);
            rig.tone.target = quiet;
            rig.play (0.3);
            EXPECT_EQ (rig.chain->getPluginLatency(), 0);

            way.turn (*rig.chain, *rig.container, true);
            Measure returning, settled;
            returning.previous = rig.buffer.getSample (0, blockSize - 1);
            returning.started = true;
            rig.play (0.4 + latency / rate, &returning);
            rig.play (0.2, &settled);
            EXPECT_EQ (rig.chain->getPluginLatency(), latency);

            // What the quiet tone gives by itself: past the plug-in, or
            // through it once it is settled.
            const auto level = juce::jmax (quiet, settled.loudest);
            const auto step = juce::jmax (GlidingTone::steepestStep (quiet), settled.steepest);
            EXPECT_LE (returning.loudest, level * 1.05f) << "the quiet tone gives " << level;
            EXPECT_LE (returning.steepest, step * 1.1f) << "the quiet tone steps by " << step;
        }
    }

    if (withLatency < 2)
        KS_MISSING_DEPENDENCY() << "x42-plugins with latency (phaserotate, dpl) are not installed; found " << withLatency;
}
} // namespace pluginreturn
