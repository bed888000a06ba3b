#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// What every benchmark's main sets up first: the settings the engine writes go
// to a throw-away folder (deleted again at the end), never to the user's own;
// "--quick" (or KESTRUM_BENCH_QUICK other than "0") asks for a short run and
// is taken out of the arguments handed on to Google Benchmark.
class BenchEnvironment
{
public:
    BenchEnvironment (int argc, char** argv)
    {
        char pattern[] = "/tmp/kestrum-bench-XXXXXX";

        if (mkdtemp (pattern) != nullptr)
        {
            folder = juce::File (pattern);
            setenv ("XDG_CONFIG_HOME", pattern, 1);
            setenv ("HOME", pattern, 1);
        }

        quick = isSet ("KESTRUM_BENCH_QUICK");

        for (int i = 0; i < argc; ++i)
        {
            if (std::strcmp (argv[i], "--quick") == 0)
                quick = true;
            else
                args.push_back (argv[i]);
        }
    }

    ~BenchEnvironment()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    // False when the throw-away folder could not be made: the benchmark must
    // not run then, or it would write into the user's settings.
    bool isReady() const { return folder != juce::File(); }

    // An environment flag: unset or empty gives the default, "0" is off.
    static bool isSet (const char* name, bool defaultValue = false)
    {
        const auto* value = std::getenv (name);

        if (value == nullptr || *value == 0)
            return defaultValue;

        return std::strcmp (value, "0") != 0;
    }

    // The median of a run's per-round figures (the upper middle of an even count).
    static double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;

        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    bool quick = false;
    std::vector<char*> args; // argv without "--quick", for benchmark::Initialize

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (BenchEnvironment)
};
