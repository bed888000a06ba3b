#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// Binary value-tree files that come from outside the program (".snp2"
// snapshot files, anything a user may have been sent) are read with these
// rules. The framework's own reader trusts the counts in the stream: a crafted
// file makes it reserve room for billions of children or recurse until the
// stack runs out. So the bytes are walked first, without allocating anything
// from what the file claims, and only a stream that is complete and within
// the limits is handed to the framework. A file that fails gives an invalid
// tree and a message, and nothing is read from it.
//
// Writing goes to a temporary file beside the target, which replaces the
// target only once the whole tree is on disk: a failed write leaves the
// previous file as it was.
namespace SafeValueTreeFile
{
struct Limits
{
    // A plug-in's state chunk is the bulk of a snapshot. Samplers and
    // convolution plug-ins keep their samples or impulse responses in it, which
    // runs to tens of megabytes; 64 MiB keeps those, while reading a file
    // holds no more than its tree, and a bad one not even that.
    juce::int64 maxBytes = 64 * 1024 * 1024;

    // Trees and arrays nested inside each other; the framework's reader
    // recurses once per level. The program's own trees are a few levels deep.
    int maxDepth = 64;

    // Trees, properties and array elements together. Each costs the framework
    // an object of its own, far more than its few bytes in the file, so the
    // byte cap alone would still let a small file take gigabytes of memory.
    int maxItems = 1000000;

    // What the tree takes in memory once built, reckoned from its items as the
    // walk meets them: each tree, property and value is an object or a slot
    // of its own (a tree of 4 bytes in the file is about 100 bytes held, a
    // tree's first property 200), so a file of many small items would take
    // fifty times its size. A file may take this much, and this many bytes
    // more for every byte of it: the program's own trees, with their long
    // names, take a few times their size, and a file shaped to take more is
    // refused before anything is built.
    juce::int64 memoryAllowance = 64 * 1024 * 1024;
    int memoryPerFileByte = 16;

    // The framework files each property of a tree by a search through the
    // tree's earlier ones, so reading a tree takes time in the square of its
    // property count (200 000 properties: seconds). The program writes one
    // property per plug-in parameter at most, so a tree may hold 32768, and
    // the squares of all trees together stay within a budget of about a
    // second's reading.
    int maxPropertiesPerTree = 32768;
    juce::uint64 maxPropertyWork = (juce::uint64) 1 << 32;

    // Every distinct name goes into the framework's sorted pool of names, one
    // insertion at a time: a million different names would take minutes. The
    // program's own names are a few dozen plus one per parameter.
    int maxDistinctNames = 65536;

    // A name is read up to its zero byte; the program's names are
    // identifiers of a few dozen bytes. A damaged name with no end in sight
    // is refused here rather than searched for to the end of the file.
    int maxNameBytes = 65536;
};

// Checks one complete binary value tree in the data, with nothing after it.
// Returns an empty string when it is sound, else what is wrong with it.
juce::String validate (const void* data, size_t numBytes, const Limits& = {});

// Validates, then reads. On failure the tree is invalid and error says why.
juce::ValueTree readFromData (const void* data, size_t numBytes, juce::String& error, const Limits& = {});
juce::ValueTree readFromData (const juce::MemoryBlock&, juce::String& error, const Limits& = {});

// A file is refused by its size before anything is read, then checked whole
// in one walk that steps over the values' bytes and holds none of them, and
// only then read, each value once, straight into the tree: a damaged file is
// refused in about the time it takes to walk it, and a sound one takes no
// more memory than its tree. onProgress is told how far the two walks are
// (0 to 1) as the file is read. The error begins with "the file is damaged"
// or, for a file refused by the items or memory its tree would take (which
// may be sound), with tooLargeToHold.
constexpr const char* tooLargeToHold = "the file is too large to hold";

juce::ValueTree read (const juce::File&, juce::String& error, const Limits& = {},
                     const std::function<void (double done)>& onProgress = {});

// Writes the tree in the framework's binary form (as `juce::ValueTree::writeToStream`
// does) beside the target first and then replaces the target. A tree that the
// reader would refuse under the same limits is not written: error then names
// the limit and the tree that exceeds it. A write that fails (a full disk, a
// file-size limit) leaves the target as it was.
bool write (const juce::ValueTree&, const juce::File&, juce::String& error, const Limits& = {});
} // namespace SafeValueTreeFile
