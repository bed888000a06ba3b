/*
 * Feeds broken input to the two loaders that read files from disk: the snapshot list's binary
 * loader and SafeXmlFile's XML reader. Helpers build the contents in memory as labelled byte
 * blocks, and the fixture writes each block into a temporary folder. Both tests first prove that
 * an intact file loads, so that a later refusal can be put down to the damage. The snapshot test
 * then compares the list with a copy taken beforehand, while the XML test looks at the returned
 * tree and the error text.
 */
#include "processors/TestSnapshots.h"
#include "processors/FadingProcessor.h"

#include "project/DataModule.h"
#include "storage/SafeXmlFile.h"
#include "support/TemporarySettings.h"

#include <gtest/gtest.h>

// Files that come from outside may be cut short, crafted or simply something
// else. Each one here must be answered with a message, without a crash, and
// must leave what is already loaded exactly as it was.
namespace
{
// One bad input: the label is printed when a check fails, as the loops otherwise give no hint
// which case it was.
struct DamagedFile
{
    juce::String what;
    juce::MemoryBlock content;
};

// Takes ints so that values such as 0xff can stand in a braced list without a narrowing error;
// each is cut down to one byte.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryOutputStream out;

    for (auto v : values)
        out.writeByte ((char) v);

    return out.getMemoryBlock();
}

juce::MemoryBlock textOf (const juce::String& text)
{
    // The size leaves out the terminating zero, so the block holds the characters alone.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Gives the binary form that ValueTree::readFromStream understands, not XML.
juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

std::vector<DamagedFile> damagedSnapshotFiles (const juce::MemoryBlock& good)
{
    std::vector<DamagedFile> files;

    // Cuts at each length below the full size, so the number of cases grows with the size of the
    // good snapshot.
    for (size_t length = 0; length < good.getSize(); ++length)
        files.push_back ({ "cut at " + juce::String ((int) length), juce::MemoryBlock (good.getData(), length) });

    // "TestSnapshot", then counts that claim far more than there is.
    const auto header = textOf (juce::String ("TestSnapshot") + juce::String::charToString (0));
    auto withTail = [&header] (std::initializer_list<int> tail)
    {
        auto block = header;
        block.append (bytesOf (tail).getData(), bytesOf (tail).getSize());
        return block;
    };

    files.push_back ({ "huge property count", withTail ({ 4, 0xff, 0xff, 0xff, 0x7f }) });
    files.push_back ({ "huge child count", withTail ({ 0, 4, 0xff, 0xff, 0xff, 0x7f }) });
    files.push_back ({ "huge value size", withTail ({ 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 0, 0 }) });

    // Each level takes 16 bytes: the 12 letters of the type name with their terminating zero, a
    // property count of 0, and a child count of 1 stored as "one byte follows" and the value 1.
    // 200000 levels thus make 3.2 million bytes, and the innermost still announces a child that
    // never comes.
    juce::MemoryOutputStream deep;
    for (int i = 0; i < 200000; ++i)
    {
        deep.write ("TestSnapshot", 13);
        deep.writeByte (0);
        deep.writeByte (1);
        deep.writeByte (1);
    }
    files.push_back ({ "deep nesting", deep.getMemoryBlock() });

    // Well-formed, within the byte limit, but with more properties in one
    // tree than the program writes: the framework would take seconds on it.
    juce::MemoryOutputStream wide;
    wide.write ("TestSnapshot", 13);
    wide.writeCompressedInt (200000);
    for (int i = 0; i < 200000; ++i)
    {
        const auto key = "P" + juce::String (i);
        // The extra byte is the terminating zero, which ends a name in the stream.
        wide.write (key.toRawUTF8(), key.getNumBytesAsUTF8() + 1);
        // The value size is 5: one type marker, 1 for an int, and the four bytes of the int
        // itself.
        wide.writeCompressedInt (5);
        wide.writeByte (1);
        wide.writeInt (i);
    }
    // A child count of 0 completes the tree; without it the stream would be cut short rather than
    // well-formed.
    wide.writeCompressedInt (0);
    files.push_back ({ "200 000 properties", wide.getMemoryBlock() });

    // The stream itself is valid and even holds a TestSnapshot, but one level down, so the root's
    // type is what gives it away.
    juce::ValueTree otherRoot ("PluginSnapshotList");
    otherRoot.appendChild (juce::ValueTree ("TestSnapshot"), nullptr);
    files.push_back ({ "wrong root", streamOf (otherRoot) });

    files.push_back ({ "an XML document", textOf ("<?xml version=\"1.0\"?><TestSnapshot name=\"x\"/>") });

    // The fixed seed gives the same noise on each run, so a failing case can be repeated by its
    // label.
    juce::Random random (20220202);
    for (int i = 0; i < 40; ++i)
    {
        // The upper end is exclusive: sizes run from 1 to 4095.
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 4096 }));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        files.push_back ({ "random bytes " + juce::String (i), noise });
    }

    return files;
}

// Members are built in the order they are declared: data must come before processor, which is
// constructed from it. The folder is only a path until the constructor's body creates it.
struct DamagedFilesFixture : ::testing::Test
{
    DamagedFilesFixture() { EXPECT_TRUE (folder.createDirectory()); }
    ~DamagedFilesFixture() override { folder.deleteRecursively(); }

    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& content)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        return file;
    }

    TemporarySettings settingsStore;
    ScriptedSnapshotDialogs dialogs;
    DataModule::Ptr data { new DataModule (false) };
    FadingProcessor processor { *data };
    juce::File folder { juce::File::createTempFile ("damaged") };
};
} // namespace

TEST_F (DamagedFilesFixture, DamagedSnapshotFilesAreToldAndChangeNothing)
{
    TestSnapshotList list (processor);
    list.createSnapshot ("first");
    list.createSnapshot ("second");
    const auto before = list.writeToValueTree();
    // Kept as a pointer, to check that the very same snapshot object stays current and not merely
    // an equal one.
    auto* current = list.getCurrentSnapshot();

    // The sound file loads; every damaged form of it is refused.
    const auto good = streamOf (list.getSnapshot (0)->writeToValueTree());
    list.loadSnapshotFile (writeFile ("good.snp2", good));
    ASSERT_EQ (list.getNumSnapshots(), 3);
    ASSERT_TRUE (dialogs.alerts.isEmpty());
    // The good file was added as the third snapshot, at index 2. Removing it restores the state
    // that each damaged file is compared with.
    list.deleteSnapshot (2);
    ASSERT_TRUE (list.writeToValueTree().isEquivalentTo (before));

    int fileNumber = 0;

    for (const auto& damaged : damagedSnapshotFiles (good))
    {
        // Emptied for each file, so the count of one below covers this load alone.
        dialogs.alerts.clear();
        const auto file = writeFile ("damaged" + juce::String (fileNumber++) + ".snp2", damaged.content);

        list.loadSnapshotFile (file);

        // Must stop the test on failure, because the next check reads the first alert.
        ASSERT_EQ (dialogs.alerts.size(), 1) << damaged.what;
        EXPECT_TRUE (dialogs.alerts[0].startsWith ("Load Snapshot From File: " + file.getFileName() + " could not be loaded: "))
            << damaged.what << ": " << dialogs.alerts[0];
        EXPECT_TRUE (list.writeToValueTree().isEquivalentTo (before)) << damaged.what;
        EXPECT_EQ (list.getCurrentSnapshot(), current) << damaged.what;
    }

    dialogs.alerts.clear();
    list.loadSnapshotFile (folder.getChildFile ("missing.snp2"));
    EXPECT_EQ (dialogs.alerts.size(), 1);
    EXPECT_TRUE (list.writeToValueTree().isEquivalentTo (before));
}

TEST_F (DamagedFilesFixture, DamagedXmlFilesAreRefusedWithAMessage)
{
    // An external entity would pull this file into the tree.
    const auto secret = writeFile ("secret.txt", textOf ("the secret"));

    juce::ValueTree chain ("KestrumChain");
    chain.setProperty ("ChainViewOrder", 3, nullptr);
    chain.appendChild (juce::ValueTree ("ChainSettings"), nullptr);
    const auto good = textOf (chain.toXmlString());

    const std::vector<DamagedFile> files {
        { "empty", {} },
        { "cut short", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "not XML", textOf ("just some words") },
        { "external entity", textOf ("<?xml version=\"1.0\"?>\n<!DOCTYPE KestrumChain [<!ENTITY leak SYSTEM \"file://"
                                     + secret.getFullPathName() + "\">]>\n<KestrumChain name=\"&leak;\">&leak;</KestrumChain>") },
        { "deep nesting", textOf (juce::String::repeatedString ("<a>", 300000)) },
        { "deep nesting, stray quote", textOf ("<a \"" + juce::String::repeatedString ("<b>", 300000)) },
        { "random bytes", [] {
              juce::MemoryBlock noise (2000);
              juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
              return noise;
          }() },
    };

    juce::String goodError;
    EXPECT_TRUE (SafeXmlFile::readValueTree (writeFile ("good.chain", good), goodError).isEquivalentTo (chain)) << goodError;

    // Nesting up to the limit reads, also with markup characters in the
    // attributes (the writer escapes them); one level more does not.
    auto nestedChain = [] (int levels)
    {
        juce::ValueTree root ("KestrumChain");
        auto tip = root;

        for (int i = 1; i < levels; ++i)
        {
            juce::ValueTree child ("Level");
            child.setProperty ("name", "<a> \"quoted\" />", nullptr);
            tip.appendChild (child, nullptr);
            tip = child;
        }

        return root;
    };

    const auto deepest = nestedChain (SafeXmlFile::maxDepth);
    EXPECT_TRUE (SafeXmlFile::writeValueTree (deepest, folder.getChildFile ("deep.chain"), goodError)) << goodError;
    EXPECT_TRUE (SafeXmlFile::readValueTree (folder.getChildFile ("deep.chain"), goodError).isEquivalentTo (deepest)) << goodError;
    // Writing has no depth limit of its own here: the file one level too deep is written
    // successfully, and only reading it back fails.
    EXPECT_TRUE (SafeXmlFile::writeValueTree (nestedChain (SafeXmlFile::maxDepth + 1), folder.getChildFile ("deeper.chain"), goodError));
    EXPECT_FALSE (SafeXmlFile::readValueTree (folder.getChildFile ("deeper.chain"), goodError).isValid());

    for (const auto& damaged : files)
    {
        // Fresh for each file, so a message left by an earlier case cannot satisfy the check.
        juce::String error;
        const auto tree = SafeXmlFile::readValueTree (writeFile ("damaged.chain", damaged.content), error);

        EXPECT_FALSE (tree.isValid()) << damaged.what;
        EXPECT_TRUE (error.isNotEmpty()) << damaged.what;
        EXPECT_FALSE (error.contains ("the secret")) << damaged.what;
    }
}
