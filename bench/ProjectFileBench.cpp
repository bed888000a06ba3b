// Reading a project file through the program's bounded reader (a walk that
// checks the whole file first, then a second walk that builds the tree)
// against the framework's own reader, which trusts every count, on the same
// sound file: many small trees (wire view nodes of three properties), and one
// large value. And refusing a file of many small trees damaged at its end
// against the framework reading its sound twin: a refusal must cost a small
// part of a read. The reader once paid a read() and a 64 KiB move per name,
// and took 40 s to refuse 40 MB of empty trees.
//
//   ProjectFileBench [--quick]     (quick: files a tenth the size, for the test suite)
//
// A full run exits with 1 when a target is missed.
#include "project/files/ProjectStream.h"
#include "storage/SafeValueTreeFile.h"

#include "BenchEnvironment.h"
#include "BenchTargets.h"
#include "BenchTiming.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
// The bounded reader's two walks may cost at most half again the
// framework's single unchecked one; a refusal a quarter of a read.
constexpr double readLimit = 1.5;
constexpr double refusalLimit = 0.25;

void writeName (juce::OutputStream& out, const char* name)
{
    out.write (name, std::strlen (name) + 1);
}

// The start of a project file of that many sections, up to the number of
// properties of the first one, "WireView".
void writeStart (juce::OutputStream& out, int numSections, int numProperties)
{
    writeName (out, ProjectStream::rootType);
    out.writeCompressedInt (0);
    out.writeCompressedInt (numSections);
    writeName (out, "WireView");
    out.writeCompressedInt (numProperties);
}

// A project file whose "WireView" section holds one tree "Nodes" of trees
// written by `writeTree`, then a second, empty section ("" makes it damaged).
juce::File writeProject (const juce::File& file, int numTrees, const std::function<void (juce::OutputStream&, int)>& writeTree,
                         const char* secondSection)
{
    file.deleteFile();
    juce::FileOutputStream out (file, 1 << 20);
    writeStart (out, 2, 0);
    out.writeCompressedInt (1);
    writeName (out, "Nodes");
    out.writeCompressedInt (0);
    out.writeCompressedInt (numTrees);

    for (int i = 0; i < numTrees; ++i)
        writeTree (out, i);

    writeName (out, secondSection);
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return file;
}

// A node of the wire view as the program saves it.
void writeNode (juce::OutputStream& out, int i)
{
    writeName (out, "WireViewNode");
    out.writeCompressedInt (3);
    writeName (out, "NodeId");
    out.writeCompressedInt (9);
    out.writeByte (6); // a 64-bit integer
    out.writeInt64 (i);
    for (const auto* position : { "XPos", "YPos" })
    {
        writeName (out, position);
        out.writeCompressedInt (5);
        out.writeByte (1); // an integer
        out.writeInt (i % 1000);
    }
    out.writeCompressedInt (0);
}

void writeEmptyTree (juce::OutputStream& out, int)
{
    writeName (out, "Node");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
}

// One binary value of that many bytes in the "WireView" section.
juce::File writeLargeValue (const juce::File& file, int numBytes)
{
    file.deleteFile();
    juce::FileOutputStream out (file, 1 << 20);
    writeStart (out, 1, 1);
    writeName (out, "recording");
    out.writeCompressedInt (numBytes + 1);
    out.writeByte (8); // a binary value
    juce::MemoryBlock piece (1 << 20, true);

    for (int written = 0; written < numBytes; written += (int) piece.getSize())
        out.write (piece.getData(), (size_t) juce::jmin ((int) piece.getSize(), numBytes - written));

    out.writeCompressedInt (0);
    return file;
}

bool readBounded (const juce::File& file)
{
    juce::String error;
    return ProjectStream::read (file, error).isValid();
}

// The framework's reader, as a plain program would use it.
bool readByFramework (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::BufferedInputStream buffered (in, 1 << 16);
    return juce::ValueTree::readFromStream (buffered).isValid();
}

// The two steps in turn, round by round, so that a busy moment of the
// machine falls on both: the median of each one's times and of the ratios.
struct Pair
{
    double first = 0, second = 0, ratio = 0;
    bool bothAsExpected = true;
};

Pair timeInTurn (int rounds, const std::function<bool()>& first, const std::function<bool()>& second)
{
    Pair pair;
    std::vector<double> firsts, seconds, ratios;

    for (int i = 0; i < rounds; ++i)
    {
        bool ok = true;
        firsts.push_back (medianMs (1, [] (int) {}, [&] (int) { ok = first() && ok; }));
        seconds.push_back (medianMs (1, [] (int) {}, [&] (int) { ok = second() && ok; }));
        ratios.push_back (firsts.back() / seconds.back());
        pair.bothAsExpected = pair.bothAsExpected && ok;
    }

    pair.first = BenchEnvironment::median (firsts);
    pair.second = BenchEnvironment::median (seconds);
    pair.ratio = BenchEnvironment::median (ratios);
    return pair;
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const bool quick = environment.quick;
    const int scale = quick ? 10 : 1;
    const int rounds = quick ? 1 : 5;
    const auto folder = juce::File (std::getenv ("HOME"));

    const auto nodes = writeProject (folder.getChildFile ("Nodes.rack2"), 750000 / scale, writeNode, "uiComp");
    const auto large = writeLargeValue (folder.getChildFile ("Large.rack2"), 200 * 1024 * 1024 / scale);
    const auto damaged = writeProject (folder.getChildFile ("Damaged.rack2"), 5000000 / scale, writeEmptyTree, "");
    const auto damagedTwin = writeProject (folder.getChildFile ("Sound.rack2"), 5000000 / scale, writeEmptyTree, "uiComp");

    BenchTargets targets (quick);
    double load[3] = {};
    getloadavg (load, 3);
    std::printf ("==== Project files read by the bounded reader and by the framework's (%s run, %d cores, load average %.1f) ====\n",
                 quick ? "quick" : "full", juce::SystemStats::getNumCpus(), load[0]);

    const struct
    {
        const char* what;
        juce::File file;
    } soundFiles[] = {
        { "wire view nodes", nodes },
        { "one large value", large },
    };

    for (const auto& f : soundFiles)
    {
        const auto read = timeInTurn (rounds, [&] { return readBounded (f.file); }, [&] { return readByFramework (f.file); });
        targets.require (read.bothAsExpected, "%s (%.1f MB): both readers read it", f.what, (double) f.file.getSize() / 1.0e6);
        targets.atMost (read.ratio, readLimit, "%s: bounded reader / framework's (%.0f / %.0f ms)", f.what, read.first, read.second);
    }

    const auto refusal = timeInTurn (rounds, [&] { return ! readBounded (damaged); }, [&] { return readByFramework (damagedTwin); });
    targets.require (refusal.bothAsExpected, "%d empty trees (%.1f MB): the damaged file refused, its sound twin read",
                     5000000 / scale, (double) damaged.getSize() / 1.0e6);
    targets.atMost (refusal.ratio, refusalLimit, "empty trees: refusing the damaged file / the framework reading the sound one (%.0f / %.0f ms)",
                    refusal.first, refusal.second);

    return targets.finish();
}
