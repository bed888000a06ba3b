/*
 * Reads a controller tree from a file and turns it away unless its root type and its numbers fit.
 * The tree passes SafeValueTreeFile::read, then the type test, then checkRanges, which walks all
 * nodes against one table; the first failure ends the walk and its message lands in error.
 */
#include "control/maps/ControllerFile.h"
#include "storage/StoredValues.h"
#include "storage/SafeValueTreeFile.h"

#include <limits>

namespace ControllerFile
{
namespace
{
    // Ids are stored as their 32-bit pattern read as unsigned; older trees
    // hold them as plain signed 32-bit numbers. Either fits this range.
    constexpr juce::int64 lowestId = std::numeric_limits<juce::int32>::min();
    constexpr juce::int64 highestId = std::numeric_limits<juce::uint32>::max();

    struct Range
    {
        const char* key;
        juce::int64 lowest, highest;
    };

    // The names are looked for on every node whatever its type, so another id or port property
    // needs just one more row.
    const Range ranges[] = {
        { "uID", lowestId, highestId },
        { "id", lowestId, highestId },
        { "ControllerId", lowestId, highestId },
        { "ParentControllerId", lowestId, highestId },
        { "MidiInputId", lowestId, highestId },
        { "MidiOutputId", lowestId, highestId },
        { "OSCInPort", 0, 65535 },
        { "OSCOutPort", 0, 65535 },
    };

    juce::String checkNode (const juce::ValueTree& node)
    {
        for (auto& range : ranges)
        {
            if (! node.hasProperty (range.key))
                continue;

            juce::int64 value = 0;

            // A value that readInteger cannot take is reported like one beyond the limits.
            // "OSCInPort" passes with 65535 and fails with 70000.
            if (! storedValues::readInteger (node.getProperty (range.key), value)
                || value < range.lowest || value > range.highest)
                return "\"" + juce::String (range.key) + "\" of a \"" + node.getType().toString()
                       + "\" is out of range (" + node.getProperty (range.key).toString() + ")";
        }

        // Goes depth first and hands the first error up unchanged.
        for (const auto& child : node)
            if (auto error = checkNode (child); error.isNotEmpty())
                return error;

        return {};
    }
}

juce::String checkRanges (const juce::ValueTree& tree)
{
    return checkNode (tree);
}

juce::ValueTree read (const juce::File& file, juce::String& error)
{
    auto tree = SafeValueTreeFile::read (file, error);

    if (! tree.isValid())
        return {};

    if (! tree.hasType ("KSController"))
    {
        error = "it holds a \"" + tree.getType().toString() + "\", not a controller";
        return {};
    }

    // This also empties error when all the numbers fit.
    error = checkRanges (tree);
    return error.isEmpty() ? tree : juce::ValueTree();
}
} // namespace ControllerFile
