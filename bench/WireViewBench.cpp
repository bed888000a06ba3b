// What the wire view costs on the message thread on a large rig (64 stereo
// chains of 4 VST3 gain plug-ins, 16 hardware inputs and outputs, 300
// connections, so 68 nodes and 300 wires), each beside a reference of the
// same size done by hand in the same run:
//
// - rebuildConnectors after one router change, against matching the router's
//   connection list to a plain list of the drawn ones;
// - one node-drag step: a node moves, every wire follows, and the visible
//   1280 x 1024 of the view is painted; against painting the same area with
//   as many bare boxes and curves;
// - a full repaint of 1280 x 1024, against the same bare painting.
//
//   WireViewBench [--quick]        (KESTRUM_BENCH_QUICK=1 works too)
//
// A full run exits with 1 when a target is missed.
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"
#include "ui/routing/wire/GraphView.h"

#include "BenchEnvironment.h"
#include "BenchTiming.h"
#include "BenchTargets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int numChains = 64;
constexpr int pluginsPerChain = 4;
constexpr int numHardwareChannels = 16;
constexpr int numConnections = 300;

struct Rig
{
    Rig()
    {
        auto& core = *data->getAudioCore();
        core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (numHardwareChannels, numHardwareChannels));
        error = core.initialise (numHardwareChannels, numHardwareChannels, nullptr, false, "Test Device");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        if (TestAudioDevice::getLastOpened() == nullptr)
            error = "the test device did not open " + error;

        if (error.isNotEmpty())
            return;

        view = std::make_unique<GraphView> (*data, *core.getRouter());

        const auto gain = testplugins::describe (testplugins::Kind::gain);
        auto& chains = *core.getChainManager();
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());

        for (int i = 0; i < numChains; ++i)
        {
            auto chain = chains.createChain ("Chain " + juce::String (i + 1));
            chain->changeBusesLayout (stereo);

            for (int p = 0; p < pluginsPerChain; ++p)
            {
                std::shared_ptr<PluginContainer> plugin;
                data->addPlugin (plugin, gain, 0, false, chain.get());

                if (plugin == nullptr)
                {
                    error = "the VST3 gain plug-in did not load";
                    return;
                }

                chain->insertPlugin (plugin, -1);
            }

            ids.push_back ((std::uint32_t) chain->getProcessorId());
        }

        // Every chain fed from a hardware input on both channels and heard on
        // two hardware outputs, the first 44 also feeding the next chain.
        auto& router = *core.getRouter();

        for (int i = 0; i < numChains; ++i)
        {
            connect (AudioEngine::hardwareInputNodeId, ids[(size_t) i], i % numHardwareChannels, 0);
            connect (AudioEngine::hardwareInputNodeId, ids[(size_t) i], i % numHardwareChannels, 1);
            connect (ids[(size_t) i], AudioEngine::hardwareOutputNodeId, 0, i % numHardwareChannels);
            connect (ids[(size_t) i], AudioEngine::hardwareOutputNodeId, 1, (i + 1) % numHardwareChannels);
        }

        for (int i = 0; router.getNumConnections() < numConnections && i + 1 < numChains; ++i)
            connect (ids[(size_t) i], ids[(size_t) i + 1], 0, 0);

        if (router.getNumConnections() != numConnections)
            error = "the rig has " + juce::String (router.getNumConnections()) + " connections";

        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        view->rebuildConnectors();
    }

    ~Rig()
    {
        view.reset();
        data->getAudioCore()->getChainManager()->removeAllChains();
        data->getAudioCore()->closeAudioDevice();
    }

    void connect (std::uint32_t from, std::uint32_t to, int fromChannel, int toChannel)
    {
        if (! data->getAudioCore()->getRouter()->addConnection (from, to, fromChannel, toChannel, false))
            error = "a connection was refused";
    }

    DataModule::Ptr data { new DataModule (false) };
    std::unique_ptr<GraphView> view;
    std::vector<std::uint32_t> ids;
    juce::String error;
};

// The view's nodes and wires as bare boxes and curves, without components.
void paintBare (juce::Graphics& g, const std::vector<juce::Rectangle<int>>& boxes,
                const std::vector<std::pair<juce::Point<float>, juce::Point<float>>>& curves)
{
    g.fillAll (juce::Colour (0xff1c1c20));

    for (const auto& box : boxes)
    {
        g.setColour (juce::Colour (0xffafafaf));
        g.fillRect (box);
        g.setColour (juce::Colours::black);
        g.drawRect (box, 1);
    }

    g.setColour (juce::Colour (0xff65d7e7));

    for (const auto& [p1, p2] : curves)
    {
        juce::Path path;
        path.startNewSubPath (p1);
        path.cubicTo (p1.x, p1.y + (p2.y - p1.y) * 0.33f, p2.x, p1.y + (p2.y - p1.y) * 0.66f, p2.x, p2.y);
        g.strokePath (path, juce::PathStrokeType (2.5f));
    }
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const auto quick = environment.quick;
    const auto runs = quick ? 9 : 61;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        Rig rig;

        if (rig.error.isNotEmpty())
        {
            std::printf ("%s\n", rig.error.toRawUTF8());
            return 1;
        }

        auto& view = *rig.view;
        auto& router = *rig.data->getAudioCore()->getRouter();
        const auto wires = view.getNumConnectors();

        // One change: a connection comes or goes, then the wires follow.
        const auto change = [&] (int i)
        {
            if (i % 2 == 0)
                router.addConnection (rig.ids[10], rig.ids[50], 1, 1, false);
            else
                router.removeConnection ({ rig.ids[10], 1 }, { rig.ids[50], 1 }, false);
        };
        const auto rebuild = medianMs (runs, change, [&] (int) { view.rebuildConnectors(); });

        std::vector<AudioEngine::Connection> drawn;

        for (int i = 0; i < view.getNumConnectors(); ++i)
            drawn.push_back (view.getConnector (i)->getConnection());

        const auto bareMatch = medianMs (runs, change, [&] (int)
        {
            auto kept = 0;

            for (const auto& c : drawn)
                kept += router.getConnections().contains (c) ? 1 : 0;

            for (const auto& c : router.getConnections())
                kept += std::find (drawn.begin(), drawn.end(), c) != drawn.end() ? 0 : 1;

            juce::ignoreUnused (kept);
        });

        // The bare reference: every node's box and every wire's curve.
        std::vector<juce::Rectangle<int>> boxes;
        std::vector<std::pair<juce::Point<float>, juce::Point<float>>> curves;

        for (int i = 0; i < view.getNumNodes(); ++i)
            boxes.push_back (view.getNode (i)->getBounds());

        for (int i = 0; i < view.getNumConnectors(); ++i)
            curves.emplace_back (view.getConnector (i)->getSourceEnd(), view.getConnector (i)->getDestinationEnd());

        juce::Image canvas (juce::Image::ARGB, 1280, 1024, true);
        const auto bare = medianMs (runs, [] (int) {}, [&] (int)
        {
            juce::Graphics g (canvas);
            paintBare (g, boxes, curves);
        });

        // One drag step of a node in the first column, which every chain's
        // input wires reach, and the visible area painted.
        auto* dragged = view.getNodeForId ((int) rig.ids[3]);
        const auto drag = medianMs (runs, [] (int) {}, [&] (int i)
        {
            dragged->setTopLeftPosition (dragged->getPosition() + juce::Point<int> (i % 2 == 0 ? 3 : -3, 2));
            view.updateConnectors();
            juce::Graphics g (canvas);
            view.paintEntireComponent (g, false);
        });

        const auto repaint = medianMs (runs, [] (int) {}, [&] (int)
        {
            juce::Graphics g (canvas);
            view.paintEntireComponent (g, false);
        });

        BenchTargets targets (quick);
        std::printf ("\n==== Wire view, %d chains x %d VST3 gain plug-ins, %d/%d hardware channels, %d connections, %d nodes, %d wires (%s run, %d cores) ====\n",
                     numChains, pluginsPerChain, numHardwareChannels, numHardwareChannels, router.getNumConnections(),
                     view.getNumNodes(), wires, quick ? "quick" : "full", juce::SystemStats::getNumCpus());
        targets.atMost (rebuild, 2.0, "rebuildConnectors after one change, ms (reference: bare list match %.3f ms, ratio %.1f)",
                        bareMatch, rebuild / juce::jmax (1.0e-6, bareMatch));
        targets.atMost (drag, 16.0, "node-drag step with its wires and the 1280 x 1024 repaint, ms (reference: bare boxes and curves %.3f ms, ratio %.1f)",
                        bare, drag / juce::jmax (1.0e-6, bare));
        targets.atMost (repaint, 33.0, "full repaint of 1280 x 1024, ms (reference: bare boxes and curves %.3f ms, ratio %.1f)",
                        bare, repaint / juce::jmax (1.0e-6, bare));
        targets.check (wires == numConnections, "every connection has its wire (%d of %d)", wires, numConnections);
        result = targets.finish();
    }

    return result;
}
