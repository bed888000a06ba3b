/*
 * Checks what SafeValueTreeFile accepts, refuses and writes. A small builder puts raw bytes
 * together for streams the framework's own writer would not give, while makeRichTree() and
 * toBlock() give genuine ones to compare with. Both the rich tree and the crafted streams are read
 * once from memory and once through a temporary file, so the two ways of reading are held to the
 * same outcome. A refusal shows as an invalid tree or a message from validate(), and is told apart
 * by a fragment of its text.
 */
#include "storage/SafeValueTreeFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Streams built byte by byte, in the layout the framework writes.
struct Stream
{
    juce::MemoryOutputStream out;

    Stream& name (const char* text)
    {
        // The terminator goes out too, since a name in the stream ends at its zero byte; an empty
        // text is therefore that one byte and not nothing.
        out.write (text, std::strlen (text) + 1);
        return *this;
    }

    Stream& count (int value)
    {
        // A compressed int is a byte saying how many bytes follow, its top bit being the sign, and
        // then the magnitude from the low byte up: 0 is the single byte 0, 5 is 1 5, and
        // 0x7fffffff takes five bytes. The sizes in the crafted cases rest on these lengths.
        out.writeCompressedInt (value);
        return *this;
    }

    Stream& bytes (std::initializer_list<int> values)
    {
        for (auto v : values)
            out.writeByte ((char) v);

        return *this;
    }

    Stream& intValue (int value)
    {
        // The size of a value counts its type byte as well: one byte for the marker and four for
        // the int make 5. intValue (1) thus gives the bytes 1 5 1 1 0 0 0.
        count (5).bytes ({ 1 });
        out.writeInt (value);
        return *this;
    }

    // A tree header: type, the number of properties.
    Stream& tree (const char* type, int numProperties)
    {
        // The caller has to follow with that many name and value pairs and then a count of
        // children; a sound stream needs that count even when it is zero.
        return name (type).count (numProperties);
    }

    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};

juce::ValueTree makeRichTree()
{
    juce::ValueTree root ("PluginSnapshot");
    root.setProperty ("name", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn \xe2\x99\xab")), nullptr);
    root.setProperty ("uId", (juce::int64) 4000000000LL, nullptr);
    root.setProperty ("loadedPreset", 7, nullptr);
    root.setProperty ("gain", 0.25, nullptr);
    root.setProperty ("on", true, nullptr);
    root.setProperty ("off", false, nullptr);
    root.setProperty ("nothing", juce::var(), nullptr);

    juce::Array<juce::var> inner { 1, "two", 3.0 };
    juce::Array<juce::var> outer { juce::var (inner), (juce::int64) 5 };
    root.setProperty ("list", outer, nullptr);

    juce::MemoryBlock chunk;
    // Appends the first byte of i in memory, on a little-endian machine its low eight bits, so the
    // block runs from 0 to 255 over and over. The zeros in it would cut it short if it were ever
    // taken for terminated text.
    for (int i = 0; i < 3000; ++i)
        chunk.append (&i, 1);
    root.setProperty ("chunkData", chunk, nullptr);

    juce::ValueTree parameters ("parameters");
    parameters.setProperty ("P0", 0.5, nullptr);
    root.appendChild (parameters, nullptr);
    root.appendChild (juce::ValueTree ("Empty"), nullptr);
    return root;
}

juce::MemoryBlock toBlock (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock nested (int levels)
{
    // Written in one pass from the outside in, so even 100000 levels need no recursion here.
    // nested (2) gives T, 0 properties, 1 child, T, 0 properties, 0 children.
    Stream s;

    for (int i = 0; i < levels; ++i)
        s.tree ("T", 0).count (i + 1 < levels ? 1 : 0);

    return s.block();
}

juce::MemoryBlock nestedArrays (int levels)
{
    // Built from the inside out, since each array carries its size.
    juce::var value (1);

    for (int i = 0; i < levels; ++i)
        value = juce::Array<juce::var> { value };

    juce::ValueTree tree ("T");
    tree.setProperty ("a", value, nullptr);
    return toBlock (tree);
}
} // namespace

TEST (SafeValueTreeFile, EveryValueTypeTheFrameworkWritesReadsBackUnchanged)
{
    const auto tree = makeRichTree();
    juce::String error;

    const auto read = SafeValueTreeFile::readFromData (toBlock (tree), error);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_TRUE (read.isEquivalentTo (tree));

    // From a file, checked whole first and then read value by value.
    juce::TemporaryFile file;
    ASSERT_TRUE (file.getFile().replaceWithData (toBlock (tree).getData(), toBlock (tree).getSize()));
    EXPECT_TRUE (SafeValueTreeFile::read (file.getFile(), error).isEquivalentTo (tree)) << error;

    // A file is read through a small window: a text whose characters cross
    // the window's edges, and values larger than it, come back whole.
    auto large = tree.createCopy();
    juce::String longText;

    // Characters of two, three and four bytes take turns, a period of nine bytes and 149999 bytes
    // in all. Nine shares no factor with a power of two, so edges at multiples of such a size fall
    // at changing places in the pattern.
    for (int i = 0; i < 50000; ++i)
        longText << juce::String (juce::CharPointer_UTF8 (i % 3 == 0 ? "\xc3\xbc" : i % 3 == 1 ? "\xe2\x99\xab" : "\xf0\x9f\x8e\xb9"));

    juce::MemoryBlock largeChunk;
    largeChunk.setSize (9 * 1024 * 1024 + 3);

    // The marks count up with their position, as far as a char can hold, and lie an odd distance
    // apart, so a piece dropped, repeated or misplaced would shift them against the original.
    for (size_t i = 0; i < largeChunk.getSize(); i += 4093)
        largeChunk[i] = (char) (i / 4093);

    // large is a deep copy, so these changes leave tree alone; copying the ValueTree object would
    // only have shared its data.
    large.setProperty ("text", longText, nullptr);
    large.getChild (0).setProperty ("chunkData", largeChunk, nullptr);
    large.getChild (1).setProperty ("list", juce::Array<juce::var> { largeChunk, longText }, nullptr);
    ASSERT_TRUE (file.getFile().replaceWithData (toBlock (large).getData(), toBlock (large).getSize()));
    EXPECT_EQ (toBlock (SafeValueTreeFile::read (file.getFile(), error)), toBlock (large)) << error;

    // Nesting up to the limit is sound; one level more is not.
    EXPECT_TRUE (SafeValueTreeFile::validate (nested (64).getData(), nested (64).getSize()).isEmpty());
    EXPECT_TRUE (SafeValueTreeFile::validate (nested (65).getData(), nested (65).getSize()).contains ("64 levels"));
}

TEST (SafeValueTreeFile, CraftedStreamsAreRefusedBeforeTheFrameworkReadsThem)
{
    struct Case
    {
        const char* what;
        // A function rather than a block, so a stream is built only when the loop reaches its
        // case.
        std::function<juce::MemoryBlock()> make;
        const char* expected;
    };

    // Three cases worked through: the array whose size disagrees declares 5 bytes, but its marker
    // takes 1, the count of one element 2 and that element's size of zero 1, which leaves a byte
    // over. The text broken far in has 1 + 150000 + 2 + 49998 = 200001 bytes, its three-byte
    // character stopping after two. The malformed count announces five bytes where an int needs at
    // most four.
    const Case cases[] = {
        { "empty", [] { return juce::MemoryBlock(); }, "empty" },
        { "huge child count", [] { return Stream().tree ("Root", 0).count (0x7fffffff).block(); }, "number of children" },
        { "huge property count", [] { return Stream().tree ("Root", 0x7fffffff).block(); }, "number of properties" },
        { "huge text size", [] { return Stream().tree ("Root", 1).name ("p").count (0x7fffffff).bytes ({ 5, 'x', 0 }).count (0).block(); }, "larger than the data" },
        { "huge binary size", [] { return Stream().tree ("Root", 1).name ("p").count (1 << 30).bytes ({ 8, 1, 2 }).count (0).block(); }, "larger than the data" },
        { "huge array count", [] { return Stream().tree ("Root", 1).name ("p").count (6).bytes ({ 7 }).count (0x7fffffff).count (0).block(); }, "array elements" },
        { "negative child count", [] { return Stream().tree ("Root", 0).count (-3).block(); }, "negative" },
        { "malformed count", [] { return Stream().tree ("Root", 0).bytes ({ 5, 1, 1, 1, 1, 1 }).block(); }, "malformed" },
        { "count beyond int", [] { return Stream().tree ("Root", 0).bytes ({ 4, 0xff, 0xff, 0xff, 0xff }).block(); }, "out of range" },
        { "deep nesting", [] { return nested (100000); }, "64 levels" },
        { "deep array nesting", [] { return nestedArrays (70); }, "64 levels" },
        { "unterminated type", [] { return Stream().bytes ({ 'R', 'o', 'o', 't' }).block(); }, "middle of a name" },
        { "empty property name", [] { return Stream().tree ("Root", 1).name ("").intValue (1).count (0).block(); }, "name is empty" },
        { "empty child type", [] { return Stream().tree ("Root", 0).count (1).tree ("", 1).name ("p").intValue (1).count (0).block(); }, "name is empty" },
        { "unknown value type", [] { return Stream().tree ("Root", 1).name ("p").count (2).bytes ({ 42, 0 }).count (0).block(); }, "unknown type" },
        { "int of the wrong size", [] { return Stream().tree ("Root", 1).name ("p").count (3).bytes ({ 1, 0, 0 }).count (0).block(); }, "does not match its type" },
        { "array size disagrees", [] { return Stream().tree ("Root", 1).name ("p").count (5).bytes ({ 7 }).count (1).count (0).bytes ({ 0 }).count (0).block(); }, "array's size" },
        { "name not UTF-8", [] { return Stream().tree ("R\xff", 0).count (0).block(); }, "UTF-8" },
        { "text not UTF-8", [] { return Stream().tree ("Root", 1).name ("p").count (3).bytes ({ 5, 0xc3, 0 }).count (0).block(); }, "UTF-8" },
        { "long text not UTF-8 far in", [] { Stream s; s.tree ("Root", 1).name ("p").count (200001).bytes ({ 5 }); s.out.writeRepeatedByte ('x', 150000); s.bytes ({ 0xe2, 0x99 }); s.out.writeRepeatedByte ('x', 49998); return s.count (0).block(); }, "UTF-8" },
        { "long text ending inside a character", [] { Stream s; s.tree ("Root", 1).name ("p").count (65538).bytes ({ 5 }); s.out.writeRepeatedByte ('x', 65535); s.bytes ({ 0xe2, 0x99 }); return s.count (0).block(); }, "UTF-8" },
        { "data after the tree", [] { return Stream().tree ("Root", 0).count (0).bytes ({ 1 }).block(); }, "more data after" },
        { "truncated value", [] { return Stream().tree ("Root", 1).name ("p").count (5).bytes ({ 1, 0 }).block(); }, "larger than the data" },
        { "a name without its end", [] { Stream s; s.tree ("Root", 1).out.writeRepeatedByte ('x', 70000); return s.block(); }, "longer than 65536 bytes" },
        { "damaged second child", [] { return Stream().tree ("Root", 0).count (2).tree ("A", 0).count (0).tree ("B", 1).name ("p").count (3).block(); }, "larger than the data" },
    };

    // Read from memory, and from a file: the same refusal.
    juce::TemporaryFile file;

    for (const auto& c : cases)
    {
        // Starts with a text that holds none of the expected fragments, so a refusal that left the
        // message unset would fail the check below.
        juce::String error = "untouched";
        const auto data = c.make();
        const auto tree = SafeValueTreeFile::readFromData (data, error);

        EXPECT_FALSE (tree.isValid()) << c.what;
        EXPECT_TRUE (error.contains (c.expected)) << c.what << ": " << error;

        {
            // Written so that an empty stream makes an empty file, not none.
            juce::FileOutputStream out (file.getFile());
            // The file is used again for each case and the stream opens an existing file at its
            // end, so the position is set back and the old bytes are cut off first. The enclosing
            // block closes the stream, and so flushes it, before the file is read.
            ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.write (data.getData(), data.getSize()));
        }

        juce::String fileError;
        EXPECT_FALSE (SafeValueTreeFile::read (file.getFile(), fileError).isValid()) << c.what;
        // The message for a file may add to the one for memory, but has to contain it word for
        // word.
        EXPECT_TRUE (fileError.contains (error)) << c.what << ": " << fileError;
    }
}

TEST (SafeValueTreeFile, SizeAndItemLimitsHold)
{
    const auto data = toBlock (makeRichTree());

    SafeValueTreeFile::Limits small;
    // One byte below the size of the data, the tightest limit that still has to refuse it.
    small.maxBytes = (juce::int64) data.getSize() - 1;
    EXPECT_TRUE (SafeValueTreeFile::validate (data.getData(), data.getSize(), small).contains ("larger than"));

    SafeValueTreeFile::Limits few;
    few.maxItems = 5;
    EXPECT_TRUE (SafeValueTreeFile::validate (data.getData(), data.getSize(), few).contains ("more than 5 items"));
}

// The framework reads the properties of one tree in time that grows with the
// square of their number, and pools every distinct name one sorted insertion
// at a time: files that stay within the byte and item limits could still
// take minutes. Trees as large as the program writes (one property per
// plug-in parameter) still read.
TEST (SafeValueTreeFile, TreesHoldAtMostWhatTheProgramWrites)
{
    // Written straight as the framework's stream: building such trees through
    // the framework would itself take the time in question.
    auto snapshotWith = [] (int numTrees, int propertiesEach, bool distinctNames)
    {
        // snapshotWith (2, 2, true) names its properties T0P0, T0P1, T1P0 and T1P1. Without
        // distinct names both trees use P0 and P1, so the number of different names does not grow
        // with the number of trees.
        Stream stream;
        stream.tree ("PluginSnapshotList", 0).count (numTrees);

        for (int t = 0; t < numTrees; ++t)
        {
            stream.tree ("parameters", propertiesEach);

            for (int i = 0; i < propertiesEach; ++i)
                stream.name (((distinctNames ? "T" + juce::String (t) + "P" : juce::String ("P")) + juce::String (i)).toRawUTF8())
                    .intValue (i);

            stream.count (0);
        }

        return stream.block();
    };

    // 32768 properties are the most one tree may have and still read. 16 x 4096 = 65536 properties
    // in all read as well, while 30 x 20000 = 600000 are refused although each tree is within its
    // own limit. 7 x 10000 = 70000 different names go over 65536, again with no single tree too
    // large.
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        const char* refusal; // nullptr: it reads
    } cases[] = {
        { "one tree of 200 000 properties", snapshotWith (1, 200000, false), "more than 32768 properties" },
        { "one tree of 32768 properties", snapshotWith (1, 32768, false), nullptr },
        { "sixteen plug-ins of 4096 parameters", snapshotWith (16, 4096, false), nullptr },
        { "thirty trees of 20 000 properties", snapshotWith (30, 20000, false), "more properties than the program writes" },
        { "70 000 different names", snapshotWith (7, 10000, true), "more than 65536 different names" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto tree = SafeValueTreeFile::readFromData (c.data, error);

        if (c.refusal == nullptr)
        {
            EXPECT_TRUE (tree.isValid()) << c.what << ": " << error;
        }
        else
        {
            EXPECT_FALSE (tree.isValid()) << c.what;
            EXPECT_TRUE (error.contains (c.refusal)) << c.what << ": " << error;
        }
    }
}

TEST (SafeValueTreeFile, WritingReplacesTheFileWholeOrNotAtAll)
{
    // Only the unique path is wanted: a folder is created there, so counting its files sees this
    // test's alone.
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    const auto target = folder.getChildFile ("a.snp2");
    // 40000 bytes of old text, far more than the new stream of a little over 3000, so a tail of
    // the old content would show if the file were overwritten without being cut.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old ", 10000)));

    juce::String error;
    const auto tree = makeRichTree();
    ASSERT_TRUE (SafeValueTreeFile::write (tree, target, error)) << error;

    // The file is exactly the framework's stream, and nothing is left beside it.
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, toBlock (tree));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_TRUE (SafeValueTreeFile::read (target, error).isEquivalentTo (tree));

    // A folder that does not exist, and a target that is a folder (which the
    // framework's rename would delete when empty): both fail with a message,
    // and the folder stays as it was.
    EXPECT_FALSE (SafeValueTreeFile::write (tree, folder.getChildFile ("missing/b.snp2"), error));
    EXPECT_TRUE (error.contains ("could not write")) << error;

    const auto blocking = folder.getChildFile ("c.snp2");
    ASSERT_TRUE (blocking.createDirectory());
    EXPECT_FALSE (SafeValueTreeFile::write (tree, blocking, error));
    EXPECT_TRUE (error.contains ("is a folder")) << error;
    EXPECT_TRUE (blocking.isDirectory());
    // Still only a.snp2: findFiles does not count the folder c.snp2, and a temporary file left
    // here by a failed write would make it two.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    EXPECT_FALSE (SafeValueTreeFile::write ({}, folder.getChildFile ("d.snp2"), error));
    EXPECT_FALSE (SafeValueTreeFile::read (folder.getChildFile ("none.snp2"), error).isValid());
    EXPECT_TRUE (error.contains ("does not exist"));
}
