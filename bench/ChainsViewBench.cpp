// What the chains view costs on the message thread on a large rig (64 stereo
// chains of 4 VST3 gain plug-ins: 256 plug-in boxes, 640 level meters), each
// beside a reference of the same size done bare in the same run:
//
// - the first sync, every row, header and box made and filled, against
//   making as many plain components with as many children;
// - a chain manager message that changes nothing, against visiting every
//   row and box once;
// - moveChain (the last chain to the top), against moving an entry of an
//   array of 64 plain components and laying them out;
// - one MeterUpdater tick over the view's meters, against repainting as many
//   plain components;
// - painting the view at 1280 x 1024, against filling its rows' rectangles.
//
//   ChainsViewBench [--quick]        (KESTRUM_BENCH_QUICK=1 works too)
//
// A full run exits with 1 when a target is missed.
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/toolkit/meters/MeterUpdater.h"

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
// A header and each box hold this many children (labels, buttons, meters).
constexpr int childrenPerPart = 12;

struct Rig
{
    Rig()
    {
        auto& core = *data->getAudioCore();
        core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
        error = core.initialise (2, 2, nullptr, false, "Test Device");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        if (TestAudioDevice::getLastOpened() == nullptr)
            error = "the test device did not open " + error;

        if (error.isNotEmpty())
            return;

        const auto gain = testplugins::describe (testplugins::Kind::gain);
        auto& chains = *core.getChainManager();
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());

        for (int i = 0; i < numChains && error.isEmpty(); ++i)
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
                    break;
                }

                chain->insertPlugin (plugin, -1);
            }
        }

        // The chain manager's own messages go out before the view exists.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    ~Rig()
    {
        data->getAudioCore()->getChainManager()->removeAllChains();
        data->getAudioCore()->closeAudioDevice();
    }

    MeterUpdater meters; // before any meter
    DataModule::Ptr data { new DataModule (false) };
    juce::String error;
};

// A plain stand-in of the view's parts: a component with its children.
std::unique_ptr<juce::Component> makePart()
{
    auto part = std::make_unique<juce::Component>();

    for (int c = 0; c < childrenPerPart; ++c)
    {
        auto* child = new juce::Component();
        child->setBounds (c * 10, 0, 24, 24);
        part->addAndMakeVisible (child);
    }

    return part;
}

void deleteChildren (juce::Component& part)
{
    for (int c = part.getNumChildComponents(); --c >= 0;)
        delete part.getChildComponent (c);
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const auto quick = environment.quick;
    const auto runs = quick ? 5 : 21;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        Rig rig;

        if (rig.error.isNotEmpty())
        {
            std::printf ("%s\n", rig.error.toRawUTF8());
            return 1;
        }

        auto& chains = *rig.data->getAudioCore()->getChainManager();
        std::unique_ptr<ChainViewComp> view;

        // The first sync of a new view.
        const auto firstSync = medianMs (runs, [&] (int)
        {
            view.reset();
            view = std::make_unique<ChainViewComp> (*rig.data, chains);
            view->setSize (1280, 1024);
        }, [&] (int) { view->getContainer().changeListenerCallback (&chains); });

        const auto bareFirstSync = medianMs (runs, [] (int) {}, [&] (int)
        {
            juce::Component stack;

            for (int i = 0; i < numChains * (pluginsPerChain + 1); ++i)
                stack.addAndMakeVisible (makePart().release());

            for (auto* part : stack.getChildren())
                deleteChildren (*part);

            stack.deleteAllChildren();
        });

        auto& container = view->getContainer();
        const auto numRows = container.getNumRows();
        int numBoxes = 0;

        for (int r = 0; r < numRows; ++r)
            numBoxes += container.getRow (r)->getStrip().getNumBoxes();

        // A message that changes nothing.
        const auto message = medianMs (runs, [] (int) {}, [&] (int) { container.changeListenerCallback (&chains); });
        const auto bareMessage = medianMs (runs, [] (int) {}, [&] (int)
        {
            for (int r = 0; r < numRows; ++r)
            {
                auto* row = container.getRow (r);
                row->getHeader().repaint();

                for (int b = 0; b < row->getStrip().getNumBoxes(); ++b)
                    row->getStrip().getBox (b)->repaint();
            }
        });

        // The last chain to the top.
        const auto move = medianMs (runs, [] (int) {}, [&] (int)
        {
            container.moveChain (container.getRow (numRows - 1)->getChain(), 0);
        });
        juce::OwnedArray<juce::Component> plainRows;

        for (int r = 0; r < numRows; ++r)
            plainRows.add (new juce::Component());

        const auto bareMove = medianMs (runs, [] (int) {}, [&] (int)
        {
            plainRows.move (numRows - 1, 0);

            for (int r = 0; r < numRows; ++r)
                plainRows[r]->setBounds (0, r * ChainsContainer::rowPitch, 1240, ChainsContainer::rowHeight);
        });

        // One meter tick over every meter the view shows.
        const auto numMeters = rig.meters.getNumMeters();
        const auto tick = medianMs (runs, [] (int) {}, [&] (int) { rig.meters.timerCallback(); });
        juce::OwnedArray<juce::Component> plainMeters;

        for (int m = 0; m < numMeters; ++m)
            plainMeters.add (new juce::Component())->setSize (24, 44);

        const auto bareTick = medianMs (runs, [] (int) {}, [&] (int)
        {
            for (auto* meter : plainMeters)
                meter->repaint();
        });

        // The whole view painted.
        juce::Image canvas (juce::Image::ARGB, 1280, 1024, true);
        const auto paint = medianMs (runs, [] (int) {}, [&] (int)
        {
            juce::Graphics g (canvas);
            view->paintEntireComponent (g, false);
        });
        const auto barePaint = medianMs (runs, [] (int) {}, [&] (int)
        {
            juce::Graphics g (canvas);
            g.fillAll (juce::Colour (0xff1c1c20));

            for (int r = 0; r * ChainsContainer::rowPitch < 1024; ++r)
            {
                g.setColour (juce::Colours::black);
                g.fillRect (0, r * ChainsContainer::rowPitch, 1280, ChainsContainer::rowHeight);
                g.setColour (juce::Colour (0xff363636));

                for (int b = 0; b < 6; ++b)
                    g.fillRect (136 + b * 209, r * ChainsContainer::rowPitch + 2, 188, 101);
            }
        });

        BenchTargets targets (quick);
        std::printf ("\n==== Chains view, %d chains x %d VST3 gain plug-ins: %d rows, %d boxes, %d meters (%s run, %d cores) ====\n",
                     numChains, pluginsPerChain, numRows, numBoxes, numMeters, quick ? "quick" : "full",
                     juce::SystemStats::getNumCpus());
        targets.atMost (firstSync, 250.0, "first sync, ms (reference: %d plain parts of %d children %.2f ms, ratio %.1f)",
                        numChains * (pluginsPerChain + 1), childrenPerPart, bareFirstSync,
                        firstSync / juce::jmax (1.0e-6, bareFirstSync));
        targets.atMost (message, 5.0, "a chain manager message, count unchanged, ms (reference: every part visited %.3f ms, ratio %.1f)",
                        bareMessage, message / juce::jmax (1.0e-6, bareMessage));
        targets.atMost (move, 5.0, "moveChain, ms (reference: plain rows moved and laid out %.3f ms, ratio %.1f)",
                        bareMove, move / juce::jmax (1.0e-6, bareMove));
        targets.atMost (tick, 3.0, "one meter tick over the view's meters, ms (reference: as many plain repaints %.3f ms, ratio %.1f)",
                        bareTick, tick / juce::jmax (1.0e-6, bareTick));
        targets.atMost (paint, 33.0, "the view painted in 1280 x 1024, ms (reference: its rectangles filled %.3f ms, ratio %.1f)",
                        barePaint, paint / juce::jmax (1.0e-6, barePaint));
        targets.check (numRows == numChains && numBoxes == numChains * pluginsPerChain, "every chain and plug-in has its row and box");
        targets.check (numMeters >= 640, "the view's meters are registered (%d)", numMeters);
        view.reset();
        result = targets.finish();
    }

    return result;
}
