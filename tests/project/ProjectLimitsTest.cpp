#include "ProjectRig.h"
#include "project/files/ProjectStream.h"

#include <gtest/gtest.h>

#include <functional>

using namespace projecttest;

namespace
{
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// The smallest value of one limit under which the reader still takes the
// bytes: the project stands exactly at that limit.
template <typename Value>
Value smallestAccepted (const juce::MemoryBlock& bytes, Value SafeValueTreeFile::Limits::*limit, Value largest,
                        const SafeValueTreeFile::Limits& others = ProjectStream::limits())
{
    Value low = 0, high = largest;

    while (low < high)
    {
        const auto middle = low + (high - low) / 2;
        auto limits = others;
        limits.*limit = middle;

        if (SafeValueTreeFile::validate (bytes.getData(), bytes.getSize(), limits).isEmpty())
            high = middle;
        else
            low = middle + 1;
    }

    return low;
}
} // namespace

// A large show used to save and then fail to open: the writer never asked
// what the reader takes. Now each limit of the reader is checked before
// anything is written. A project exactly at a limit saves and opens again;
// one step beyond, the save is refused with a message naming the limit, and
// the file on disk stays as it was.
TEST (ProjectLimits, ASaveTheReaderWouldRefuseIsNotWritten)
{
    using Limits = SafeValueTreeFile::Limits;

    const struct
    {
        const char* what;
        std::function<void (Limits&, const juce::MemoryBlock&, int step)> set;
        const char* named;
    } cases[] = {
        { "size", [] (Limits& l, const juce::MemoryBlock& b, int step) { l.maxBytes = smallestAccepted (b, &Limits::maxBytes, (juce::int64) b.getSize() * 2) - step; }, "larger than" },
        { "items", [] (Limits& l, const juce::MemoryBlock& b, int step) { l.maxItems = smallestAccepted (b, &Limits::maxItems, 1 << 24) - step; }, "items" },
        { "depth", [] (Limits& l, const juce::MemoryBlock& b, int step) { l.maxDepth = smallestAccepted (b, &Limits::maxDepth, 64) - step; }, "levels deep" },
        { "properties of one tree", [] (Limits& l, const juce::MemoryBlock& b, int step) { l.maxPropertiesPerTree = smallestAccepted (b, &Limits::maxPropertiesPerTree, 1 << 16) - step; }, "properties" },
        { "property work", [] (Limits& l, const juce::MemoryBlock& b, int step) { l.maxPropertyWork = smallestAccepted (b, &Limits::maxPropertyWork, (juce::uint64) 1 << 32) - (juce::uint64) step; }, "properties" },
        { "memory", [] (Limits& l, const juce::MemoryBlock& b, int step)
          {
              l.memoryPerFileByte = 0;
              l.memoryAllowance = smallestAccepted (b, &Limits::memoryAllowance, (juce::int64) b.getSize() * 64, l) - step;
          }, "of memory to hold" },
        { "different names", [] (Limits& l, const juce::MemoryBlock& b, int step) { l.maxDistinctNames = smallestAccepted (b, &Limits::maxDistinctNames, 1 << 16) - step; }, "different names" },
    };

    for (const auto& c : cases)
    {
        ProjectRig rig;
        AlertRecorder alerts;
        rig.addFreeGain();
        rig.addGainInChain();
        const auto file = rig.file ("Show.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (file, true, false));
        const auto bytes = contentOf (file);

        // Beyond the limit: refused, told, nothing written.
        auto limits = ProjectStream::limits();
        c.set (limits, bytes, 1);
        rig.project().setFileLimits (limits);
        rig.project().setChanged();
        ASSERT_TRUE (file.replaceWithText ("the previous file"));

        EXPECT_FALSE (rig.project().saveProject()) << c.what;
        ASSERT_EQ (alerts.titles, juce::StringArray ("Can't save project")) << c.what;
        EXPECT_TRUE (alerts.messages[0].contains (c.named)) << c.what << ": " << alerts.messages[0];
        EXPECT_EQ (file.loadFileAsString(), "the previous file") << c.what;
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << c.what;

        // At the limit: saved, and it opens again under the same limits.
        c.set (limits, bytes, 0);
        rig.project().setFileLimits (limits);
        EXPECT_TRUE (rig.project().saveProject()) << c.what;
        ASSERT_TRUE (rig.project().closeProject());
        ASSERT_TRUE (rig.project().closeProject (file)) << c.what;
        EXPECT_EQ (rig.numPlugins(), 2) << c.what;
        EXPECT_EQ (rig.numChains(), 1) << c.what;
    }
}
