#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stdlib.h>

// What every benchmark program does before it measures anything.
namespace benchsupport
{
// An environment switch: unset or empty gives the default, "0" is off,
// anything else on.
inline bool envFlag (const char* name, bool defaultValue = false)
{
    const char* value = std::getenv (name);

    if (value == nullptr || *value == 0)
        return defaultValue;

    return std::strcmp (value, "0") != 0;
}

// Points the home and settings folders at a fresh temporary folder, so that a
// benchmark never reads or writes the user's own settings. Empty when no
// folder could be made; otherwise the folder, for the caller to remove.
inline std::string useTemporaryHome()
{
    char folder[] = "/tmp/kestrum-bench-XXXXXX";

    if (mkdtemp (folder) == nullptr)
        return {};

    setenv ("XDG_CONFIG_HOME", folder, 1);
    setenv ("HOME", folder, 1);
    return folder;
}

// Takes "--quick" out of the arguments (Google Benchmark would refuse it) and
// tells whether a brief run was asked for, by that flag or by
// KESTRUM_BENCH_QUICK. The remaining arguments, program name first, go into
// `remaining`.
inline bool takeQuickFlag (int argc, char** argv, std::vector<char*>& remaining)
{
    bool quick = envFlag ("KESTRUM_BENCH_QUICK");

    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--quick") == 0)
            quick = true;
        else
            remaining.push_back (argv[i]);
    }

    return quick;
}
} // namespace benchsupport
