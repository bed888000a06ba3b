// What the patch grid costs on the message thread on a large rig (64 stereo
// chains of 4 VST3 gain plug-ins, 16 hardware inputs and outputs, 300
// connections: about 150 rows by 145 columns), each beside a reference of the
// same size done by hand in the same run:
//
// - recapturing the routing after a router change, against copying the
//   router's connection list into a patch directly;
// - one hover step: the pointer moves to the next cell, and the matrix and
//   both label areas show it, painted as the whole 1280 x 1024 view; against
//   painting the same view's area with its grid lines alone;
// - sorting the nodes of both label areas, against sorting the same number
//   of plain keys.
//
//   PatchGridBench [--quick]        (KESTRUM_BENCH_QUICK=1 works too)
//
// A full run exits with 1 when a target is missed.
#include "engine/AudioCore.h"
#include "engine/graph/PatchContainer.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"
#include "ui/routing/patchgrid/PatchGridView.h"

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

        view = std::make_unique<PatchGridView> (*data);
        view->setSize (1280, 1024);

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
    std::unique_ptr<PatchGridView> view;
    std::vector<std::uint32_t> ids;
    juce::String error;
};

juce::MouseEvent moveTo (juce::Component& c, juce::Point<int> p)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p.toFloat(), now, 0, false);
}

// The grid lines of the matrix, as a plain loop paints them.
void paintBareGrid (juce::Graphics& g, int w, int h)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colours::black);

    for (int x = 0; x <= w; x += 25)
        g.fillRect (x, 0, 1, h);

    for (int y = 0; y <= h; y += 25)
        g.fillRect (0, y, w, 1);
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
        auto& matrix = view.getXpointArea();
        const auto rows = view.getRowArea().getHeight() / 25;
        const auto columns = view.getColumnArea().getWidth() / 25;

        // Recapture after a router change, against copying the list bare.
        const auto recapture = medianMs (runs, [] (int) {}, [&] (int) { matrix.changeListenerCallback (&router); });
        const auto bareCopy = medianMs (runs, [] (int) {}, [&] (int)
        {
            PatchContainer patch;

            for (auto& c : router.getConnections())
                patch.appendSource (c.sourceNodeId, c.sourceChannel)
                    ->addConnection (c.sourceNodeId, c.sourceChannel, c.destinationNodeId, c.destinationChannel);
        });

        // One hover step: the pointer one cell further along the diagonal,
        // the label areas told, the whole view painted.
        juce::Image canvas (juce::Image::ARGB, 1280, 1024, true);
        const auto hover = medianMs (runs, [] (int) {}, [&] (int i)
        {
            const auto cell = i % juce::jmin (rows, columns, 20);
            matrix.mouseMove (moveTo (matrix, { cell * 25 + 12, cell * 25 + 12 }));
            view.getRowArea().changeListenerCallback (&matrix);
            view.getColumnArea().changeListenerCallback (&matrix);
            juce::Graphics g (canvas);
            view.paintEntireComponent (g, false);
        });
        const auto bareHover = medianMs (runs, [] (int) {}, [&] (int)
        {
            juce::Graphics g (canvas);
            paintBareGrid (g, 1280, 1024);
        });

        // Sorting both label areas, against sorting as many plain keys.
        std::vector<std::pair<int, int>> keys;
        const auto sort = medianMs (runs, [&] (int i)
        {
            // A reorder in the chains view: the last chain moves to the top.
            auto& chains = *rig.data->getAudioCore()->getChainManager();

            for (int c = 0; c < chains.getNumChains(); ++c)
                chains.getChain (c)->setViewOrder ((c + i + 1) % chains.getNumChains());
        }, [&] (int) { view.sortNodes(); });
        const auto bareSort = medianMs (runs, [&] (int i)
        {
            keys.clear();

            for (int n = 0; n < rows + columns; ++n)
                keys.emplace_back (n < 20 ? 0 : 1, (n + i) % (rows + columns));
        }, [&] (int) { std::stable_sort (keys.begin(), keys.end()); });

        BenchTargets targets (quick);
        std::printf ("\n==== Patch grid, %d chains x %d VST3 gain plug-ins, %d/%d hardware channels, %d connections, %d x %d cells (%s run, %d cores) ====\n",
                     numChains, pluginsPerChain, numHardwareChannels, numHardwareChannels, router.getNumConnections(),
                     rows, columns, quick ? "quick" : "full", juce::SystemStats::getNumCpus());
        targets.atMost (recapture, 5.0, "recapture after a router change, ms (reference: bare copy %.3f ms, ratio %.1f)",
                        bareCopy, recapture / juce::jmax (1.0e-6, bareCopy));
        targets.atMost (hover, 16.0, "hover step, matrix and labels painted in 1280 x 1024, ms (reference: bare grid %.3f ms, ratio %.1f)",
                        bareHover, hover / juce::jmax (1.0e-6, bareHover));
        targets.atMost (sort, 5.0, "sortNodes of both label areas, ms (reference: %d plain keys %.4f ms, ratio %.0f)",
                        rows + columns, bareSort, sort / juce::jmax (1.0e-6, bareSort));
        targets.check (matrix.getCapturedRouting().getNumSources() > 0, "the recapture saw the rig's routing");
        result = targets.finish();
    }

    return result;
}
