/*
 * Draws new ids from the clock and a random number, and converts ids to and from their stored form
 * by casts that keep the 32-bit pattern.
 */
#include "storage/ObjectIds.h"
#include "storage/StoredValues.h"

#include <limits>

namespace objectIds
{
namespace
{
    juce::uint32 counterPlusRandom()
    {
        return juce::Time::getMillisecondCounter() + (juce::uint32) juce::Random::getSystemRandom().nextInt (300000);
    }
}

juce::int32 newControlId()
{
    auto sum = counterPlusRandom();

    // For example, 3000000000 is above 2147483647 and becomes 1500000000.
    if (sum > (juce::uint32) std::numeric_limits<juce::int32>::max())
        sum >>= 1;

    return (juce::int32) sum;
}

juce::int32 newMapId()
{
    return (juce::int32) counterPlusRandom();
}

juce::int64 toStored (juce::int32 id) noexcept
{
    // The unsigned step prevents sign extension: -1 becomes 4294967295.
    return (juce::int64) (juce::uint32) id;
}

juce::int32 fromStored (const juce::var& stored, juce::int32 fallback)
{
    juce::int64 value = 0;

    if (! storedValues::readInteger (stored, value))
        return fallback;

    // 4294967295 comes back as -1, and so does a plain -1.
    return (juce::int32) (juce::uint32) (juce::uint64) value;
}
} // namespace objectIds
