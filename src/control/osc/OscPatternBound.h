#pragma once

#include <cstddef>

// Whether an OSC address pattern is cheap enough to match. JUCE's matcher
// tries every way a pattern can fit: each "*" tries every length, each
// "{...}" every alternative that fits, each "[...]" every copy of the
// character in its set, and each tried way matches the rest of the segment
// again. A few repeated sets of empty alternatives ("{,,,,,,,,,}") or a row
// of stars make that take seconds to hours. Patterns from the network are
// therefore bounded before anything matches them: per segment at most two
// stars and a small product of the ways each wildcard can branch, per address
// a few brace sets of a few alternatives. Plain addresses and the patterns
// people write ("/mixer/*/fader{1,2}", "/strip[1-8]/mute") pass.
namespace oscInput
{
    constexpr int maxStarsPerSegment = 2;
    constexpr int maxBraceSets = 4;
    constexpr int maxAlternatives = 16;
    // Branching budget of one segment: a star counts as starCost, a set as
    // the number of its entries that can fit at the same place.
    constexpr int maxSegmentCost = 256;
    constexpr int starCost = 16;

    bool isBoundedPattern (const char* text, size_t length);
}
