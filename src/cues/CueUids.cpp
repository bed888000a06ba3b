#include "cues/CueUids.h"

#include <mutex>
#include <unordered_map>

namespace cueUids
{
namespace
{
    std::mutex& guard()
    {
        static std::mutex m;
        return m;
    }

    // uid → number of cues holding it (stored uids may repeat). Never
    // destroyed, so that a cue that outlives the program's statics can still
    // give its uid back.
    std::unordered_map<juce::int32, int>& holders()
    {
        static auto* map = new std::unordered_map<juce::int32, int>();
        return *map;
    }

    // The time in milliseconds plus 100000 plus a random number below
    // 100000, in 32 bits: the form stored shows have always had.
    juce::int32 draw()
    {
        const auto sum = juce::Time::currentTimeMillis() + 100000 + juce::Random::getSystemRandom().nextInt (100000);
        return (juce::int32) (juce::uint32) (juce::uint64) sum;
    }
}

juce::int32 claimFresh()
{
    const std::lock_guard<std::mutex> hold (guard());
    auto& map = holders();
    auto uid = draw();

    // Each try shifts the range by the random draw; with at most a few
    // thousand cues a free uid comes within a few tries.
    while (uid == 0 || map.count (uid) > 0)
        uid = draw();

    ++map[uid];
    return uid;
}

void claim (juce::int32 uid)
{
    const std::lock_guard<std::mutex> hold (guard());
    ++holders()[uid];
}

void release (juce::int32 uid)
{
    const std::lock_guard<std::mutex> hold (guard());
    auto& map = holders();

    if (const auto found = map.find (uid); found != map.end() && --found->second <= 0)
        map.erase (found);
}

bool isTaken (juce::int32 uid)
{
    const std::lock_guard<std::mutex> hold (guard());
    return holders().count (uid) > 0;
}
}
