// A project of 1, 16, 64 and 256 chains of 4 VST3 gain plug-ins: its load,
// against building the same rig through the model's own calls in the same
// run, and its save, its close and opening it again over itself, each against
// the load. A close used to cost 54 ms per plug-in, fourteen times its load,
// and later still 3 ms, one and a half times, while each plug-in's teardown
// waited for its own message thread: closing, or opening a project over an
// open one, should cost no more than the load the user waits for anyway. The growth exponent over the rig sizes
// shows whether a step grows faster than the rig. The median of several
// rounds of each is printed beside its reference and target; a figure beyond
// its target is reported "MISSED" and fails a full run.
//
// The model's load is not what the user waits for: the application opens the
// same file with its main window, chains view, panels and progress window
// built, and the screen is up to date only once the messages the load left
// behind are handled and the window is painted. That open is timed too, on
// a window of the program's own (on a virtual display of its own when none is
// set), and judged against the model's load.
//
//   ProjectLoadBench [--quick]     (quick: 1 and 16 chains, one round, for the test suite)
#include "app/main/AppServices.h"
#include "app/main/ApplicationLooks.h"
#include "app/main/MainWindow.h"
#include "app/main/UiComponent.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "support/PrivateDisplay.h"
#include "support/TestPlugins.h"
#include "ui/project/ProjectWindows.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/toolkit/meters/MeterUpdater.h"

#include "BenchEnvironment.h"
#include "BenchTargets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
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
    double build = 0, load = 0, save = 0, close = 0, reopen = 0, appOpen = 0;
};

// Handles every message posted so far, and those they post in turn, until a
// marker posted behind them comes back within 5 ms: what the load left queued
// for the interface is then done.
void handlePendingMessages()
{
    for (int round = 0; round < 100; ++round)
    {
        const auto posted = juce::Time::getMillisecondCounterHiRes();
        auto handled = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });

        while (! *handled)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        if (juce::Time::getMillisecondCounterHiRes() - posted < 5.0)
            return;
    }
}

// The application's main window as the program builds it at start: its looks,
// meter updater, command manager and the program's own windows behind the
// model's hooks (the progress window among them). Its questions are answered
// "no", as a user would who only opens the show.
struct AppWindow
{
    AppWindow()
    {
        ProjectWindows::install();
        ProjectDialogs::askYesNoCancel = [] (const juce::String&, const juce::String&) { return ProjectDialogs::Answer::no; };
        ProjectDialogs::askYesNo = [] (const juce::String&, const juce::String&) { return false; };
        commandManager = &commands;
        window = std::make_unique<ApplicationWindow>();
        window->toFront (true);
        window->getDataModule()->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
        handlePendingMessages();
    }

    ~AppWindow()
    {
        window.reset();
        commandManager = nullptr;
        ProjectDialogs::showProgress = [] (const juce::String&) {};
    }

    // From the user's open until the chains view shows every chain and the
    // window is painted.
    double open (const juce::File& file, int numChains)
    {
        auto& project = *window->getDataModule()->getProject();
        project.closeProject();
        handlePendingMessages();
        paintNow();

        bool shown = false;
        const auto ms = timeMs ([&]
        {
            project.openProject (file);
            auto& rows = window->getUiComponent()->getChainView()->getContainer();
            const auto limit = juce::Time::getMillisecondCounterHiRes() + 60000.0;

            do
                handlePendingMessages();
            while (! (shown = rows.getNumRows() == numChains) && juce::Time::getMillisecondCounterHiRes() < limit);

            paintNow();
        });

        return shown ? ms : -1.0;
    }

    void paintNow()
    {
        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    ApplicationLooks looks;
    MeterUpdater meters;
    juce::ApplicationCommandManager commands;
    std::unique_ptr<ApplicationWindow> window;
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

    // The application's window needs a screen: without one a virtual display
    // of the benchmark's own, which also keeps its windows off a user's desktop.
    if (std::getenv ("DISPLAY") == nullptr)
        setenv ("KESTRUM_PRIVATE_DISPLAY", "1", 1);

    const PrivateDisplay display;

    if (! display.getProblem().empty())
    {
        std::printf ("%s\n", display.getProblem().c_str());
        return 1;
    }

    // The framework installs its tolerant X error handler only for an
    // application; a display without a window manager needs it. No JACK
    // server is started for the window's audio device: the model's load runs
    // without a device too.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    setenv ("JACK_NO_START_SERVER", "1", 1);

    const std::vector<int> sizes = environment.quick ? std::vector<int> { 1, 16 } : std::vector<int> { 1, 16, 64, 256 };
    std::vector<Figures> all;
    BenchTargets targets (environment.quick);

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        ProjectDialogs::showProgress = [] (const juce::String&) {};
        ProjectDialogs::askYesNoCancel = [] (const juce::String&, const juce::String&) { return ProjectDialogs::Answer::no; };

        DataModule::Ptr data { new DataModule (false) };
        data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
        auto& project = *data->getProject();
        AppWindow app;
        // The program's own progress window, for the application's open only.
        const auto appProgress = std::exchange (ProjectDialogs::showProgress, [] (const juce::String&) {});

        for (const auto chains : sizes)
        {
            const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getChildFile ("Bench" + juce::String (chains) + ".rack2");
            const int rounds = environment.quick ? 1 : (chains >= 256 ? 3 : 5);
            std::vector<double> build, save, load, reopen, close, appOpen;
            int notSaved = 0, wrongLoads = 0, wrongOpens = 0;

            for (int r = 0; r < rounds; ++r)
            {
                project.closeProject();
                build.push_back (timeMs ([&] { buildRig (*data, chains); }));
                bool saved = false;
                save.push_back (timeMs ([&] { saved = project.doSaveProject (file, true, false); }));
                notSaved += saved ? 0 : 1;
                project.closeProject();
                load.push_back (timeMs ([&] { project.closeProject (file); }));
                reopen.push_back (timeMs ([&] { project.closeProject (file); }));
                wrongLoads += data->getPluginManager()->getNumPlugins() == chains * pluginsPerChain ? 0 : 1;
                close.push_back (timeMs ([&] { project.closeProject(); }));

                ProjectDialogs::showProgress = appProgress;
                appOpen.push_back (app.open (file, chains));
                wrongOpens += appOpen.back() >= 0
                                      && app.window->getDataModule()->getPluginManager()->getNumPlugins() == chains * pluginsPerChain
                                  ? 0
                                  : 1;
                app.window->getDataModule()->getProject()->closeProject();
                ProjectDialogs::showProgress = [] (const juce::String&) {};
            }

            targets.require (notSaved == 0, "%d chains saved in every round (%d failed)", chains, notSaved);
            targets.require (wrongLoads == 0, "the model's load gave %d chains' plug-ins in every round (%d did not)", chains, wrongLoads);
            targets.require (wrongOpens == 0, "the application's open showed %d chains and their plug-ins in every round (%d did not)",
                             chains, wrongOpens);

            Figures f;
            f.chains = chains;
            f.build = BenchEnvironment::median (build);
            f.save = BenchEnvironment::median (save);
            f.load = BenchEnvironment::median (load);
            f.reopen = BenchEnvironment::median (reopen);
            f.close = BenchEnvironment::median (close);
            f.appOpen = BenchEnvironment::median (appOpen);
            all.push_back (f);
            file.deleteFile();
        }
    }

    // Opening over an open project is a close and a load: the close in it
    // costs no more than a load, so the whole no more than two. The
    // application's open is the load with the interface following it: the
    // interface may take as long again as the model.
    const Check checks[] = {
        { "load", &Figures::load, &Figures::build, "build", 0.0 }, // what the file, the step log and the recall add: no target
        { "close", &Figures::close, &Figures::load, "load", 1.0 },
        { "open over open", &Figures::reopen, &Figures::load, "load", 2.0 },
        { "save", &Figures::save, &Figures::load, "load", 1.0 },
        { "application's open", &Figures::appOpen, &Figures::load, "load", 2.0 },
    };

    std::printf ("Project of N chains x %d VST3 gain plug-ins, %d cores, median ms (%s)\n", pluginsPerChain,
                 juce::SystemStats::getNumCpus(), environment.quick ? "quick: one round" : "several rounds");

    for (const auto& f : all)
    {
        std::printf ("%4d chains: build %.1f, load %.1f, save %.1f, close %.1f, open over open %.1f, application's open %.1f\n",
                     f.chains, f.build, f.load, f.save, f.close, f.reopen, f.appOpen);

        for (const auto& c : checks)
        {
            const auto ratio = f.*c.figure / f.*c.reference;

            if (c.target > 0)
                targets.atMost (ratio, c.target, "%4d chains, %s %.1f ms / %s %.1f ms", f.chains, c.what, f.*c.figure, c.referenceName,
                                f.*c.reference);
            else
                std::printf ("           %4d chains, %s %.1f ms / %s %.1f ms: %.3f\n", f.chains, c.what, f.*c.figure,
                             c.referenceName, f.*c.reference, ratio);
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
        targets.atMost (closeGrowth, loadGrowth + 0.2, "close exponent %.2f against load exponent %.2f + 0.2", closeGrowth, loadGrowth);
    }

    // One round on a machine busy with the test suite is no verdict: the
    // quick run keeps the benchmark working, the full run judges it.
    return targets.finish();
}
