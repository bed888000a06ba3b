// A project of 1, 16, 64 and 256 chains of 4 VST3 gain plug-ins: its load,
// against building the same rig through the model's own calls in the same
// run, and its save, its close and opening it again over itself, each against
// the load. A close used to cost 54 ms per plug-in, fourteen times its load,
// and later still 3 ms, one and a half times, while each plug-in's teardown
// waited for its own message thread: closing, or opening a project over an
// open one, should cost no more than the load the user waits for anyway. The growth exponent over the rig sizes
// shows whether a step grows faster than the rig. The median of several
// rounds of each is printed beside its reference and target; a figure beyond
// its target is reported "missed" and fails the run.
//
//   ProjectLoadBench [--quick]     (quick: 1 and 16 chains, one round, for the test suite)
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "support/TestPlugins.h"

#include "BenchEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr int pluginsPerChain = 4;

void buildRig (DataModule& data, int numChains)
{
    const auto gain = testplugins::describe (testplugins::Kind::gain);

    for (int c = 0; c < numChains; ++c)
    {
        auto chain = data.getAudioCore()->getChainManager()->createChain ("Chain " + juce::String (c + 1));

        for (int p = 0; p < pluginsPerChain; ++p)
        {
            std::shared_ptr<PluginContainer> plugin;
            data.addPlugin (plugin, gain, 0, false, chain.get());
            chain->insertPlugin (plugin, -1);
        }
    }
}

double timeMs (const std::function<void()>& step)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    step();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// The medians of one rig size.
struct Figures
{
    int chains = 0;
    double build = 0, load = 0, save = 0, close = 0, reopen = 0;
};

// One step's figure against its reference: the ratio and whether it is
// within the target.
struct Check
{
    const char* what;
    double Figures::*figure;
    double Figures::*reference;
    const char* referenceName;
    double target;
};

// The slope of log(time) over log(chains), by least squares over the sizes
// from 16 chains on (1 chain is mostly the fixed cost of a close or load).
double growthExponent (const std::vector<Figures>& all, double Figures::*figure)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;

    for (const auto& f : all)
    {
        if (f.chains < 16 || f.*figure <= 0)
            continue;

        const auto x = std::log ((double) f.chains), y = std::log (f.*figure);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }

    return n < 2 ? std::nan ("") : (n * sxy - sx * sy) / (n * sxx - sx * sx);
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const std::vector<int> sizes = environment.quick ? std::vector<int> { 1, 16 } : std::vector<int> { 1, 16, 64, 256 };
    std::vector<Figures> all;
    bool structureFailed = false;

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        ProjectDialogs::showProgress = [] (const juce::String&) {};
        ProjectDialogs::askYesNoCancel = [] (const juce::String&, const juce::String&) { return ProjectDialogs::Answer::no; };

        DataModule::Ptr data { new DataModule (false) };
        data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
        auto& project = *data->getProject();

        for (const auto chains : sizes)
        {
            const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getChildFile ("Bench" + juce::String (chains) + ".rack2");
            const int rounds = environment.quick ? 1 : (chains >= 256 ? 3 : 5);
            std::vector<double> build, save, load, reopen, close;

            for (int r = 0; r < rounds; ++r)
            {
                project.closeProject();
                build.push_back (timeMs ([&] { buildRig (*data, chains); }));
                save.push_back (timeMs ([&] { structureFailed |= ! project.doSaveProject (file, true, false); }));
                project.closeProject();

                load.push_back (timeMs ([&] { project.closeProject (file); }));
                reopen.push_back (timeMs ([&] { project.closeProject (file); }));

                if (data->getPluginManager()->getNumPlugins() != chains * pluginsPerChain)
                {
                    std::printf ("The load of %d chains gave %d plug-ins\n", chains, data->getPluginManager()->getNumPlugins());
                    structureFailed = true;
                }

                close.push_back (timeMs ([&] { project.closeProject(); }));
            }

            Figures f;
            f.chains = chains;
            f.build = BenchEnvironment::median (build);
            f.save = BenchEnvironment::median (save);
            f.load = BenchEnvironment::median (load);
            f.reopen = BenchEnvironment::median (reopen);
            f.close = BenchEnvironment::median (close);
            all.push_back (f);
            file.deleteFile();
        }
    }

    // Opening over an open project is a close and a load: the close in it
    // costs no more than a load, so the whole no more than two.
    const Check checks[] = {
        { "load", &Figures::load, &Figures::build, "build", 0.0 }, // what the file, the step log and the recall add: no target
        { "close", &Figures::close, &Figures::load, "load", 1.0 },
        { "open over open", &Figures::reopen, &Figures::load, "load", 2.0 },
        { "save", &Figures::save, &Figures::load, "load", 1.0 },
    };

    std::printf ("Project of N chains x %d VST3 gain plug-ins, %d cores, median ms (%s)\n", pluginsPerChain,
                 juce::SystemStats::getNumCpus(), environment.quick ? "quick: one round" : "several rounds");
    bool missed = false;

    for (const auto& f : all)
    {
        std::printf ("%4d chains: build %.1f, load %.1f, save %.1f, close %.1f, open over open %.1f\n", f.chains, f.build, f.load,
                     f.save, f.close, f.reopen);

        for (const auto& c : checks)
        {
            const auto ratio = f.*c.figure / f.*c.reference;
            std::printf ("      %-15s %9.1f ms  / %-5s %9.1f ms = %5.2f", c.what, f.*c.figure, c.referenceName, f.*c.reference, ratio);

            if (c.target > 0)
            {
                const bool within = ratio <= c.target;
                missed |= ! within;
                std::printf ("  target <= %.1f  %s", c.target, within ? "met" : "missed");
            }

            std::printf ("\n");
        }
    }

    if (all.size() > 2)
    {
        std::printf ("Growth exponent over %d to %d chains (1 = in proportion to the rig):", 16, all.back().chains);

        for (const auto& c : checks)
            std::printf (" %s %.2f", c.what, growthExponent (all, c.figure));

        std::printf (", build %.2f\n", growthExponent (all, &Figures::build));

        // The close used to grow with the plug-ins at 54 ms each while the
        // load's share per plug-in fell: it must not grow faster than the load.
        const auto closeGrowth = growthExponent (all, &Figures::close), loadGrowth = growthExponent (all, &Figures::load);
        const bool within = closeGrowth <= loadGrowth + 0.2;
        missed |= ! within;
        std::printf ("Close exponent %.2f against load exponent %.2f: target <= load + 0.2  %s\n", closeGrowth, loadGrowth,
                     within ? "met" : "missed");
    }

    if (structureFailed)
        return 1;

    // One round on a machine busy with the test suite is no verdict: the
    // quick run keeps the benchmark working, the full run judges it.
    if (missed && ! environment.quick)
    {
        std::printf ("A target was missed\n");
        return 1;
    }

    return 0;
}
