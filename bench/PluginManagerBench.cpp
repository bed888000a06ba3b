// The plug-in menu asks, for every known type, whether the user hid it. With
// a thousand known types that is a thousand questions per menu: here the
// manager's answer (the hidden list kept, checked against the file's identity
// at each call) against reading and parsing "HiddenPlugins.xml" for each
// question, in the same run.
//
//   PluginManagerBench [--quick] [google-benchmark flags]
#include "storage/AppSettings.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "storage/SafeXmlFile.h"

#include "BenchEnvironment.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
constexpr int numKnownTypes = 1000;
constexpr int everyNthHidden = 10;

std::map<std::string, double> nanosPerMenu;

juce::Array<juce::PluginDescription> makeKnownTypes()
{
    juce::Array<juce::PluginDescription> types;

    for (int i = 0; i < numKnownTypes; ++i)
    {
        juce::PluginDescription type;
        type.name = type.descriptiveName = "Plugin " + juce::String (i);
        type.pluginFormatName = "VST3";
        type.manufacturerName = "Maker " + juce::String (i % 40);
        type.fileOrIdentifier = "/usr/lib/vst3/Maker " + juce::String (i % 40) + "/Plugin " + juce::String (i) + ".vst3";
        type.uniqueId = type.deprecatedUid = 0x10000 + i;
        types.add (type);
    }

    return types;
}

void writeHiddenFile (const juce::Array<juce::PluginDescription>& types)
{
    juce::ValueTree tree ("HiddenPlugins");

    for (int i = 0; i < types.size(); i += everyNthHidden)
        tree.appendChild (juce::ValueTree ("plugin", { { "plugid", types[i].fileOrIdentifier } }), nullptr);

    juce::String error;
    SafeXmlFile::write (*tree.createXml(), getSettingsFolderFile (PluginManager::hiddenPluginsFileName), error);
}

// The reference: the file read and parsed again for every question.
bool isHiddenByReparsing (const juce::PluginDescription& type)
{
    juce::String error;
    auto xml = SafeXmlFile::read (getSettingsFolderFile (PluginManager::hiddenPluginsFileName), error);

    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);

    for (const auto& child : tree)
        if (child["plugid"].toString() == type.fileOrIdentifier)
            return true;

    return false;
}

struct Fixture
{
    Fixture()
    {
        writeHiddenFile (types);
    }

    juce::Array<juce::PluginDescription> types = makeKnownTypes();
    DataModule::Ptr data { new DataModule (false) };
};

Fixture* fixture = nullptr;

void BM_MenuHiddenChecksCached (benchmark::State& state)
{
    auto& manager = *fixture->data->getPluginManager();
    int hidden = 0;

    for (auto _ : state)
        for (const auto& type : fixture->types)
            hidden += manager.isPluginHidden (type) ? 1 : 0;

    benchmark::DoNotOptimize (hidden);
    state.SetItemsProcessed (state.iterations());
    state.counters["hidden"] = (double) hidden / (double) state.iterations();
}

void BM_MenuHiddenChecksReparsed (benchmark::State& state)
{
    int hidden = 0;

    for (auto _ : state)
        for (const auto& type : fixture->types)
            hidden += isHiddenByReparsing (type) ? 1 : 0;

    benchmark::DoNotOptimize (hidden);
    state.SetItemsProcessed (state.iterations());
    state.counters["hidden"] = (double) hidden / (double) state.iterations();
}

class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto items = run.counters.find ("items_per_second");

            if (items != run.counters.end() && items->second.value > 0)
                nanosPerMenu[run.benchmark_name()] = 1.0e9 / items->second.value;
        }

        ConsoleReporter::ReportRuns (runs);
    }
};
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const bool quick = environment.quick;
    auto& args = environment.args;

    std::string minTime = quick ? "--benchmark_min_time=0.01" : "--benchmark_min_time=0.5";
    args.insert (args.begin() + 1, minTime.data());

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        Fixture made;
        fixture = &made;

        benchmark::RegisterBenchmark ("isPluginHidden x1000 (kept, stat per call)", BM_MenuHiddenChecksCached)->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark ("reference: re-read and parse per call x1000", BM_MenuHiddenChecksReparsed)->Unit (benchmark::kMicrosecond);

        int numArgs = (int) args.size();
        benchmark::Initialize (&numArgs, args.data());

        if (benchmark::ReportUnrecognizedArguments (numArgs, args.data()))
        {
            result = 1;
        }
        else
        {
            SummaryReporter reporter;
            benchmark::RunSpecifiedBenchmarks (&reporter);

            const auto cached = nanosPerMenu["isPluginHidden x1000 (kept, stat per call)"];
            const auto reparsed = nanosPerMenu["reference: re-read and parse per call x1000"];
            double load[3] = {};
            getloadavg (load, 3);

            std::printf ("\n==== Hidden-plug-in checks for a menu of %d known types, %d hidden (%s run, %d cores, load average %.1f) ====\n",
                         numKnownTypes, numKnownTypes / everyNthHidden, quick ? "quick" : "full", juce::SystemStats::getNumCpus(), load[0]);
            std::printf ("kept list %.1f us per menu vs re-parse per call %.1f us per menu: %.0fx faster\n",
                         cached / 1000.0, reparsed / 1000.0, cached > 0 ? reparsed / cached : 0.0);

            // Both must agree on what is hidden, or the speed means nothing.
            int agreeing = 0;

            for (const auto& type : made.types)
                agreeing += made.data->getPluginManager()->isPluginHidden (type) == isHiddenByReparsing (type) ? 1 : 0;

            if (agreeing != numKnownTypes)
            {
                std::printf ("the kept list disagrees with the file for %d types\n", numKnownTypes - agreeing);
                result = 1;
            }
        }

        benchmark::Shutdown();
        fixture = nullptr;
    }

    return result;
}
