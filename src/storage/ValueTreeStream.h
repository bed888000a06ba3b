#pragma once

#include "storage/RegularFile.h"
#include "storage/SafeValueTreeFile.h"

#include <functional>
#include <vector>

// The walk over the framework's binary value-tree form that SafeValueTreeFile
// reads with. It consumes the stream exactly as the framework's reader would,
// checking every count and length against the bytes that are really there and
// against the limits, and either only checks or builds the tree as it goes.
namespace ValueTreeStream
{
// The bytes of one stream: all of it in memory, or a file read forward as the
// walk asks for it. Of a file only a small window is held at a time, and
// what the walk steps over is never read, so walking a file of any size takes
// the same memory.
class Bytes
{
public:
    Bytes (const juce::uint8* wholeStream, size_t size) : whole (wholeStream), total (size) {}
    explicit Bytes (RegularFile::Stream&);

    size_t size() const noexcept { return total; }

    // Bytes [position, position + count), or null when they cannot be read
    // (past the end, or the disk failed). Held until the next call; positions
    // only go forward. Meant for small items: a large value is copied.
    const juce::uint8* get (size_t position, size_t count);

    // Bytes [position, position + count) into the destination, of any size.
    bool copy (size_t position, void* destination, size_t count);

    // The first zero byte from position on, within maxLength bytes: false when
    // there is none there (or the disk failed). The bytes before it stay
    // where get() finds them.
    bool findZero (size_t position, size_t maxLength, size_t& zeroAt);

    // Told, as a file is read, how far into it the reading is.
    std::function<void (size_t position)> onRead;

private:
    bool fillWindow (size_t position, size_t count);
    bool readFile (void* destination, size_t position, size_t count);

    const juce::uint8* whole = nullptr;
    RegularFile::Stream* file = nullptr;
    size_t total = 0;
    size_t filePosition = 0;
    std::vector<juce::uint8> window;
    size_t windowStart = 0, windowLength = 0;
};

// What is wrong with the stream (one complete tree, nothing after it), or
// an empty string when it is sound. Values are stepped over, not held.
// tooLargeToHold, when given, tells whether the refusal was for holding more
// items or memory than the limits allow, which a sound stream may.
juce::String check (Bytes&, const SafeValueTreeFile::Limits&, bool* tooLargeToHold = nullptr);

// The same walk, building the tree: each value is read once, straight into
// the tree that keeps it. An invalid tree, and error says why, when the
// stream is not sound or too large to hold.
juce::ValueTree build (Bytes&, const SafeValueTreeFile::Limits&, juce::String& error, bool* tooLargeToHold = nullptr);
} // namespace ValueTreeStream
