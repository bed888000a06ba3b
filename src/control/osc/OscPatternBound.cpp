#include "control/osc/OscPatternBound.h"

#include <array>
#include <string_view>
#include <vector>

namespace oscInput
{
namespace
{
    // How many alternatives of a "{...}" set can fit at one place: those that
    // are prefixes of the longest one that fits, duplicates and empty ones
    // included. "{fader,knob}" gives 1, "{,,,}" gives 4.
    int braceFanOut (const std::vector<std::string_view>& alternatives)
    {
        int most = 0;

        for (const auto& longer : alternatives)
        {
            int fitting = 0;

            for (const auto& shorter : alternatives)
                if (longer.substr (0, shorter.size()) == shorter)
                    ++fitting;

            most = fitting > most ? fitting : most;
        }

        return most;
    }

    // How many copies of one character a "[...]" set starting at `pos` (just
    // after its "[") holds, read as the matcher reads it: ranges expanded from
    // the previous character, "-" before "]" taken literally (and the set
    // going on to the next "]"), a leading "!" negating (one way only).
    // `pos` ends after the set; 0 means the set never closes and the matcher
    // gives up there.
    int charSetFanOut (std::string_view segment, size_t& pos)
    {
        std::array<int, 128> copies {};
        int last = -1;
        bool negated = false;
        bool any = false;

        while (pos < segment.size())
        {
            const auto c = (unsigned char) segment[pos++];

            if (c == ']')
            {
                if (negated)
                    return 1;

                int most = 1;

                for (auto n : copies)
                    most = n > most ? n : most;

                return most;
            }

            if (c == '-')
            {
                const auto end = pos < segment.size() ? (unsigned char) segment[pos++] : 0;

                if (end == ']')
                {
                    ++copies['-'];
                    last = '-';
                    any = true;
                    continue;
                }

                if (end == ',' || end == '{' || end == '}' || ! any)
                    return 0;

                for (int r = last + 1; r <= (int) end && r < 128; ++r)
                    ++copies[(size_t) r];

                last = end < 128 ? (int) end : last;
                continue;
            }

            if (c == '!' && ! any && ! negated)
            {
                negated = true;
                continue;
            }

            ++copies[c & 0x7f];
            last = c & 0x7f;
            any = true;
        }

        return 0;
    }

    // The branching cost of one segment, or -1 when it is over the bound.
    long segmentCost (std::string_view segment, int& braceSets)
    {
        int stars = 0;
        long cost = 1;

        for (size_t i = 0; i < segment.size();)
        {
            const auto c = segment[i++];
            long fanOut = 1;

            if (c == '*')
            {
                if (++stars > maxStarsPerSegment)
                    return -1;

                fanOut = starCost;
            }
            else if (c == '{')
            {
                const auto close = segment.find ('}', i);

                if (close == std::string_view::npos)
                    return cost; // an unclosed set matches nothing: the matcher stops there

                if (++braceSets > maxBraceSets)
                    return -1;

                std::vector<std::string_view> alternatives;
                const auto inside = segment.substr (i, close - i);

                for (size_t start = 0;;)
                {
                    const auto comma = inside.find (',', start);
                    alternatives.push_back (inside.substr (start, comma == std::string_view::npos ? std::string_view::npos : comma - start));

                    if (comma == std::string_view::npos)
                        break;

                    if ((int) alternatives.size() >= maxAlternatives)
                        return -1;

                    start = comma + 1;
                }

                fanOut = braceFanOut (alternatives);
                i = close + 1;
            }
            else if (c == '[')
            {
                fanOut = charSetFanOut (segment, i);

                if (fanOut == 0)
                    return cost;
            }

            cost *= fanOut;

            if (cost > maxSegmentCost)
                return -1;
        }

        return cost;
    }
}

bool isBoundedPattern (const char* text, size_t length)
{
    if (text == nullptr)
        return false;

    const std::string_view address (text, length);

    for (auto c : address)
        if (c < 0x20 || c > 0x7e)
            return false; // no OSC address holds it; nothing to match

    // The matcher takes the address segment by segment, as split at "/".
    int braceSets = 0;

    for (size_t start = 0; start <= address.size();)
    {
        auto end = address.find ('/', start);
        end = end == std::string_view::npos ? address.size() : end;

        if (segmentCost (address.substr (start, end - start), braceSets) < 0)
            return false;

        start = end + 1;
    }

    return true;
}
}
