// Loading a project of 32 chains of 4 VST3 gain plug-ins and 8 cue lists of
// 50 cues, against building the same rig through the model's own calls in the
// same run: the ratio is what reading the file, the step log, the id checks
// and the recall of the last state add to the work the rig needs anyway.
// The median of several rounds of each is printed.
//
//   ProjectLoadBench [--quick]
#include "cues/Cue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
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

#include <cstdio>
#include <vector>

namespace
{
constexpr int numChains = 32;
constexpr int pluginsPerChain = 4;
constexpr int numCueLists = 8;
constexpr int cuesPerList = 50;

void buildRig (DataModule& data)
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

    for (int l = 0; l < numCueLists; ++l)
    {
        auto* list = data.getCueListManager()->addCueList();

        for (int c = 0; c < cuesPerList; ++c)
            list->insertCue (new Cue(), c, false);
    }
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const int rounds = environment.quick ? 1 : 7;
    std::vector<double> loadMs, buildMs;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        ProjectDialogs::showProgress = [] (const juce::String&) {};
        ProjectDialogs::askYesNoCancel = [] (const juce::String&, const juce::String&) { return ProjectDialogs::Answer::no; };

        DataModule::Ptr data { new DataModule (false) };
        data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Bench.rack2");

        buildRig (*data);

        if (! data->getProject()->doSaveProject (file, true, false))
            return 1;

        for (int r = 0; r < rounds; ++r)
        {
            data->getProject()->closeProject();
            auto start = juce::Time::getMillisecondCounterHiRes();
            buildRig (*data);
            buildMs.push_back (juce::Time::getMillisecondCounterHiRes() - start);

            data->getProject()->closeProject();
            start = juce::Time::getMillisecondCounterHiRes();
            data->getProject()->closeProject (file);
            loadMs.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }

        const int plugins = data->getPluginManager()->getNumPlugins();
        const int lists = data->getCueListManager()->getNumCueLists();
        std::printf ("Project load, %d chains x %d plug-ins, %d cue lists x %d cues: %.1f ms\n", numChains, pluginsPerChain,
                     numCueLists, cuesPerList, BenchEnvironment::median (loadMs));
        std::printf ("Same rig built through the model: %.1f ms\n", BenchEnvironment::median (buildMs));
        std::printf ("Ratio load / build: %.2f\n", BenchEnvironment::median (loadMs) / BenchEnvironment::median (buildMs));

        if (plugins != numChains * pluginsPerChain || lists != numCueLists)
        {
            std::printf ("The load gave %d plug-ins and %d cue lists\n", plugins, lists);
            result = 1;
        }
    }

    return result;
}
