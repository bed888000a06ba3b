/*
 * Turns loosely typed stored values into numbers, flags and ids. readNumber and readInteger do the
 * conversion and leave result untouched when they return false; readFloat and readInt add the
 * range check of their type and return the fallback instead. readBool has its own rules, and
 * readId leaves the work to objectIds.
 */
#include "storage/StoredValues.h"
#include "storage/ObjectIds.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace storedValues
{
namespace
{
    bool parseNumberText (const juce::String& text, double& result)
    {
        const auto trimmed = text.trim().toStdString();

        if (trimmed.empty())
            return false;

        char* end = nullptr;
        const auto value = std::strtod (trimmed.c_str(), &end);

        // The whole text must be a number: " 2.5 " is read, "12px" is not. strtod also accepts
        // "inf" and "nan" and overflows on "1e999", so the result must be finite as well.
        if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
            return false;

        result = value;
        return true;
    }
}

bool readNumber (const juce::var& stored, double& result)
{
    if (stored.isInt() || stored.isInt64() || stored.isBool())
    {
        result = (double) (juce::int64) stored;
        return true;
    }

    if (stored.isDouble())
    {
        const auto value = (double) stored;

        if (! std::isfinite (value))
            return false;

        result = value;
        return true;
    }

    if (stored.isString())
        return parseNumberText (stored.toString(), result);

    return false;
}

bool readInteger (const juce::var& stored, juce::int64& result)
{
    if (stored.isInt() || stored.isInt64() || stored.isBool())
    {
        result = (juce::int64) stored;
        return true;
    }

    if (stored.isString())
    {
        const auto text = stored.toString().trim();

        // Read directly as an integer, so "9007199254740993" arrives exactly, while the double
        // path below would refuse it. "1e3" contains another character and takes that path, giving
        // 1000.
        if (text.isNotEmpty() && text.containsOnly ("+-0123456789") && text.getLastCharacter() != '-')
        {
            result = text.getLargeIntValue();
            return true;
        }
    }

    double value = 0.0;

    // Beyond this a double no longer holds whole numbers exactly, and the
    // conversion to an integer would be undefined.
    if (! readNumber (stored, value) || std::abs (value) >= 9.0e15)
        return false;

    // The fraction is cut off towards zero: 2.7 gives 2 and -2.7 gives -2.
    result = (juce::int64) value;
    return true;
}

float readFloat (const juce::ValueTree& tree, const juce::Identifier& key, float fallback)
{
    double value = 0.0;

    // Compared as a double before narrowing, so 1e39 gives the fallback. A missing property is
    // void, which readNumber refuses.
    if (! readNumber (tree.getProperty (key), value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return fallback;

    return (float) value;
}

juce::int32 readInt (const juce::ValueTree& tree, const juce::Identifier& key, juce::int32 fallback)
{
    juce::int64 value = 0;

    // Checked in 64 bits, so 3000000000 gives the fallback rather than a wrapped negative number.
    if (! readInteger (tree.getProperty (key), value)
        || value < std::numeric_limits<juce::int32>::min()
        || value > std::numeric_limits<juce::int32>::max())
        return fallback;

    return (juce::int32) value;
}

int readId (const juce::var& stored, int fallback)
{
    return objectIds::fromStored (stored, fallback);
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    const auto& stored = tree.getProperty (key);

    if (stored.isBool() || stored.isInt() || stored.isInt64())
        return (juce::int64) stored != 0;

    // NaN differs from 0.0 and would otherwise count as true.
    if (stored.isDouble() && ! std::isnan ((double) stored))
        return (double) stored != 0.0;

    // Texts are stricter than numbers: a stored 2 is true, but the text "2" gives the fallback.
    if (stored.isString())
    {
        const auto text = stored.toString().trim();

        if (text.equalsIgnoreCase ("true") || text == "1")
            return true;

        if (text.equalsIgnoreCase ("false") || text == "0")
            return false;
    }

    return fallback;
}
} // namespace storedValues
