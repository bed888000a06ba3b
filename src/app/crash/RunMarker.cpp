#include "app/crash/RunMarker.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace RunMarker
{
namespace
{
    std::string readSmallFile (const std::string& path)
    {
        std::ifstream in (path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    juce::String bootId() { return juce::String (readSmallFile ("/proc/sys/kernel/random/boot_id")).trim(); }

    // The start time of the process in clock ticks after the boot (the 22nd
    // field of its stat line, counted after the name, which may hold spaces
    // and brackets); empty when there is no such process.
    juce::String startTimeOf (int pid)
    {
        const juce::String stat (readSmallFile ("/proc/" + std::to_string (pid) + "/stat"));
        // Trimmed first: the space after the bracket would otherwise count
        // as an empty field and shift every index by one.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
        return fields.size() > 19 ? fields[19] : juce::String();
    }

    juce::String describe (int pid, const juce::String& startTime, const juce::String& boot)
    {
        return juce::String (pid) + " " + startTime + " " + boot;
    }
} // namespace

juce::String thisRun()
{
    const auto pid = (int) ::getpid();
    return describe (pid, startTimeOf (pid), bootId());
}

bool isRunning (const juce::String& run)
{
    const auto parts = juce::StringArray::fromTokens (run, " ", {});

    if (parts.size() != 3 || ! parts[0].containsOnly ("0123456789") || parts[1].isEmpty() || parts[2].isEmpty())
        return false;

    const auto pid = parts[0].getIntValue();
    return pid > 0 && parts[2] == bootId() && parts[1] == startTimeOf (pid);
}
} // namespace RunMarker
