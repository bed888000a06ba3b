// The plug-in menu asks, for every known type, whether the user hid it. With
// a thousand known types that is a thousand questions per menu: here the
// manager's answer (the hidden list kept, checked against the file's identity
// at each call) against a plain scan of the same hidden list held in memory,
// in the same run. The manager's answers must match the file's.
//
//   PluginManagerBench [--quick] [google-benchmark flags]
//
// A full run exits with 1 when a target is missed; any run when the answers
// disagree.
#include "storage/AppSettings.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "storage/SafeXmlFile.h"

#include "BenchEnvironment.h"
#include "BenchTargets.h"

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

// The manager's answer may cost at most half again the plain scan: the
// file's identity, looked at for every question, must stay a small part.
constexpr double keptLimit = 1.5;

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

// What the file says, read anew: the answers the manager must give.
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

        for (int i = 0; i < types.size(); i += everyNthHidden)
            hiddenIds.add (types[i].fileOrIdentifier);
    }

    juce::Array<juce::PluginDescription> types = makeKnownTypes();
    juce::StringArray hiddenIds; // the same list, in memory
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

// The reference: the hidden list scanned in memory, no file looked at.
void BM_MenuHiddenChecksPlainScan (benchmark::State& state)
{
    const auto& hiddenIds = fixture->hiddenIds;
    int hidden = 0;

    for (auto _ : state)
        for (const auto& type : fixture->types)
            hidden += hiddenIds.contains (type.fileOrIdentifier) ? 1 : 0;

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

        const char* keptName = "isPluginHidden x1000 (kept, stat per call)";
        const char* scanName = "reference: plain scan of the list x1000";
        benchmark::RegisterBenchmark (keptName, BM_MenuHiddenChecksCached)->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark (scanName, BM_MenuHiddenChecksPlainScan)->Unit (benchmark::kMicrosecond);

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

            const auto cached = nanosPerMenu[keptName];
            const auto scanned = nanosPerMenu[scanName];
            double load[3] = {};
            getloadavg (load, 3);

            std::printf ("\n==== Hidden-plug-in checks for a menu of %d known types, %d hidden (%s run, %d cores, load average %.1f) ====\n",
                         numKnownTypes, numKnownTypes / everyNthHidden, quick ? "quick" : "full", juce::SystemStats::getNumCpus(), load[0]);
            // The manager must agree with the file, or the speed means nothing.
            int agreeing = 0;

            for (const auto& type : made.types)
                agreeing += made.data->getPluginManager()->isPluginHidden (type) == isHiddenByReparsing (type) ? 1 : 0;

            BenchTargets targets (quick);

            if (cached > 0 && scanned > 0)
                targets.atMost (cached / scanned, keptLimit, "kept list / plain scan of the same list, per menu (%.1f / %.1f us)",
                                cached / 1000.0, scanned / 1000.0);
            else
                targets.notRun ("kept list against a plain scan", "its cases did not run (left out by a filter)");

            targets.require (agreeing == numKnownTypes, "the kept list agrees with the file for every type (%d of %d)",
                             agreeing, numKnownTypes);
            result = targets.finish();
        }

        benchmark::Shutdown();
        fixture = nullptr;
    }

    return result;
}
